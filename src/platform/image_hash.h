// The digest of the executable's integrity check: XXH3 with 128 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace merk {

constexpr std::size_t kImageHashSize = 16;
using TImageHashDigest = std::array<std::uint8_t, kImageHashSize>;

// A running XXH3-128 over bytes fed in pieces of any size; the digest in its canonical,
// big-endian form. The stamp sits unkeyed in the file it describes, so the check catches
// damage and alteration, not a forger who stamps again: what it needs of a hash is that a
// change of any bytes changes the digest, at the speed of memory, for every start pays it.
class TImageHash {
  public:
    TImageHash();
    ~TImageHash();
    TImageHash(const TImageHash&) = delete;
    TImageHash& operator=(const TImageHash&) = delete;

    void Update(std::span<const std::uint8_t> bytes);
    // The digest of everything fed so far; the hash starts again empty.
    TImageHashDigest Final();

  private:
    struct TState;
    std::unique_ptr<TState> State_;
};

} // namespace merk
