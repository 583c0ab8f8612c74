// XXH3-128 against digests of the reference tool (xxhsum -H2), fed whole and in pieces of
// awkward sizes.
#include "platform/image_hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace merk {
namespace {

// Hashes four messages, once in a single Update and once cut into growing pieces, and compares
// both with the same known digest. Bytes turns text into the input form and Hex turns the result
// into lower-case text. A last test reuses one hash object after Final.
std::string Hex(const TImageHashDigest& d) {
    std::string s;
    char two[3];
    for (std::uint8_t b : d) {
        std::snprintf(two, sizeof two, "%02x", b);
        s += two;
    }
    return s;
}

// Only a view: the text must outlive the span.
std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(ImageHash, KnownDigestsWholeAndInPieces) {
    const std::string million(1'000'000, 'a');
    // The filler starts 3, 10, 17 and includes zero bytes, such as at index 219, so the length
    // must come from the string's size.
    std::string pattern(2500, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    struct TCase {
        std::string_view Message, Digest;
    } cases[] = {
        {"", "99aa06d3014798d86001c324468d497f"},
        {"abc", "06b05ab6733a618578af5f94892f3950"},
        {pattern, "c1eb3ddf718508e73911477e37ac3c0f"},
        {million, "a545df8e384a9579b1fd6fae5285c4eb"},
    };
    for (const TCase& c : cases) {
        TImageHash whole;
        whole.Update(Bytes(c.Message));
        EXPECT_EQ(Hex(whole.Final()), c.Digest) << "length " << c.Message.size();

        // Pieces of 0, 1, 2, ... bytes cross every block boundary at another place.
        TImageHash pieces;
        std::size_t at = 0;
        for (std::size_t n = 0; at < c.Message.size(); n = (n + 1) % 131) {
            // Trims the last piece to what is left: "abc" is fed as "", "a" and "bc". The empty
            // message skips the loop, so Final runs without an Update.
            const std::size_t take = std::min(n, c.Message.size() - at);
            pieces.Update(Bytes(c.Message.substr(at, take)));
            at += take;
        }
        EXPECT_EQ(Hex(pieces.Final()), c.Digest) << "in pieces, length " << c.Message.size();
    }
}

TEST(ImageHash, FinalStartsAgainEmpty) {
    TImageHash hash;
    hash.Update(Bytes("something else first"));
    (void)hash.Final();
    hash.Update(Bytes("abc"));
    EXPECT_EQ(Hex(hash.Final()), "06b05ab6733a618578af5f94892f3950");
}

} // namespace
} // namespace merk
