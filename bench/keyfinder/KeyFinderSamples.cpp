// Runs the key search on code lists read from standard input, one per line (comma-separated),
// and prints per line the first candidate's equation, its text in hex and the search time in
// microseconds; bench/keyfinder/accuracy drives it.
#include "core/keyfinder/KeySearch.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<keyfinder::Element> elements;
        std::istringstream in(line);
        std::string item;
        int64_t index = 0;
        while (std::getline(in, item, ',')) {
            if (!item.empty())
                elements.push_back({index, std::stoll(item)});
            ++index;
        }
        const auto start = std::chrono::steady_clock::now();
        keyfinder::SearchOptions options;
        options.count = 1;
        const keyfinder::SearchResult result = keyfinder::searchKeys(elements, options);
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start)
                                .count();
        std::string equation = "-";
        std::string hex = "-";
        if (!result.candidates.empty()) {
            const std::u16string text = result.candidates.front().equation.text();
            equation.assign(text.begin(), text.end());
            hex.clear();
            for (const char c : result.candidates.front().text) {
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02x", unsigned(uint8_t(c)));
                hex += pair;
            }
        }
        std::printf("%s\t%s\t%lld\n", equation.c_str(), hex.c_str(), (long long)micros);
        std::fflush(stdout);
    }
}
