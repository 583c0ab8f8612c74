// SHA-256 against the published test vectors, fed whole and in pieces of awkward sizes.
#include "platform/sha256.h"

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
std::string Hex(const TSha256Digest& d) {
    std::string s;
    char two[3];
    for (std::uint8_t b : d) {
        std::snprintf(two, sizeof two, "%02x", b);
        s += two;
    }
    return s;
}

// No copy is made, so the text must outlive the span.
std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Sha256, KnownDigestsWholeAndInPieces) {
    const std::string million(1'000'000, 'a');
    // The third message has 56 bytes: with the padding byte and the 8-byte length it no longer
    // fits one 64-byte block, so Final must process a second.
    struct TCase {
        std::string_view Message, Digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const TCase& c : cases) {
        TSha256 whole;
        whole.Update(Bytes(c.Message));
        EXPECT_EQ(Hex(whole.Final()), c.Digest) << "length " << c.Message.size();

        // Pieces of 0, 1, 2, ... bytes cross every block boundary at another place.
        TSha256 pieces;
        std::size_t at = 0;
        // Sizes run from 0 to 130 and start over, so some pieces span more than two blocks.
        for (std::size_t n = 0; at < c.Message.size(); n = (n + 1) % 131) {
            const std::size_t take = std::min(n, c.Message.size() - at);
            pieces.Update(Bytes(c.Message.substr(at, take)));
            at += take;
        }
        EXPECT_EQ(Hex(pieces.Final()), c.Digest) << "in pieces, length " << c.Message.size();
    }
}

TEST(Sha256, FinalStartsAgainEmpty) {
    TSha256 hash;
    hash.Update(Bytes("something else first"));
    (void)hash.Final();
    // If Final left the old state, this digest would cover both texts.
    hash.Update(Bytes("abc"));
    EXPECT_EQ(Hex(hash.Final()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
} // namespace merk
