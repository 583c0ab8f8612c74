// SHA-256, the digest of the executable's integrity check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace merk {

constexpr std::size_t kSha256Size = 32;
using TSha256Digest = std::array<std::uint8_t, kSha256Size>;

// A running SHA-256 over bytes fed in pieces of any size. It reads no configuration and
// needs nothing set up first, so hashing at start costs the hash alone.
class TSha256 {
  public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    void Update(std::span<const std::uint8_t> bytes);
    // The digest of everything fed so far; the hash starts again empty.
    TSha256Digest Final();

  private:
    struct TState;
    std::unique_ptr<TState> State_;
};

} // namespace merk
