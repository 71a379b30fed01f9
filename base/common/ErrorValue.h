// An error value: number, source and description, handed back by a component instead of thrown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace common {

struct Error {
    int32_t number = 0;
    std::u16string source;
    std::u16string description;
};

// Either a T or the Error raised instead; nothing is thrown across a library's boundary.
template <class T>
class Result {
public:
    Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_v(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_v); }
    T& value() & { return std::get<0>(m_v); }
    T&& value() && { return std::get<0>(std::move(m_v)); }
    const Error& error() const { return std::get<1>(m_v); }

private:
    std::variant<T, Error> m_v;
};

// The outcome of an operation that yields nothing but may fail: ok, or the Error raised.
template <>
class Result<void> {
public:
    // Provided, not defaulted: `return {}` would otherwise zero the whole Error's room first, a
    // cost that shows in the evaluator's every step.
    Result() noexcept {}
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

} // namespace common
