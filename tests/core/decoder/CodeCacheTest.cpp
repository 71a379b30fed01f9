// The outcome cache once full: what it holds stays found and right, and new keys are not kept.
#include "core/decoder/CodeCache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Cache = decoder::CodeCache<uint32_t>;

// Distinct numbers give distinct keys: 42 becomes "k42". The digits are plain ASCII, so widening
// each one to char16_t keeps its code.
std::u16string key(uint32_t n)
{
    std::u16string k = u"k";
    for (char c : std::to_string(n))
        k.push_back(char16_t(c));
    return k;
}

TEST(CodeCache, OnceFullKeepsWhatItHoldsAndNothingNew)
{
    Cache cache;
    for (uint32_t n = 0; n < Cache::kMaxEntries; ++n)
        cache.insert(key(n), Cache::hash(key(n)), n);
    ASSERT_EQ(cache.size(), Cache::kMaxEntries);

    // The filling loop stopped one below the limit, so this key is new to the cache.
    const std::u16string late = key(uint32_t(Cache::kMaxEntries));
    cache.insert(late, Cache::hash(late), 1);
    EXPECT_EQ(cache.size(), Cache::kMaxEntries);
    EXPECT_EQ(cache.find(late, Cache::hash(late)), nullptr) << "a key past the limit is not kept";

    // A sample of the held keys, 0, 997, 1994 and so on. Each value equals its key's number, so an
    // entry that answers with another's value shows up.
    for (uint32_t n = 0; n < Cache::kMaxEntries; n += 997) {
        const uint32_t* found = cache.find(key(n), Cache::hash(key(n)));
        ASSERT_NE(found, nullptr) << n;
        EXPECT_EQ(*found, n);
    }
    EXPECT_EQ(cache.find(u"never", Cache::hash(u"never")), nullptr) << "a miss still ends";
}

TEST(CodeCache, KeepsNoKeyLongerThanItsLimit)
{
    Cache cache;
    // Both keys repeat one character and differ only in length, at the limit and one past it, so
    // length alone decides which is kept.
    const std::u16string longest(Cache::kMaxKeyLength, u'1');
    const std::u16string tooLong(Cache::kMaxKeyLength + 1, u'1');
    cache.insert(longest, Cache::hash(longest), 7);
    cache.insert(tooLong, Cache::hash(tooLong), 8);
    EXPECT_EQ(cache.size(), 1u);
    ASSERT_NE(cache.find(longest, Cache::hash(longest)), nullptr);
    EXPECT_EQ(*cache.find(longest, Cache::hash(longest)), 7u);
    EXPECT_EQ(cache.find(tooLong, Cache::hash(tooLong)), nullptr);
}

} // namespace
