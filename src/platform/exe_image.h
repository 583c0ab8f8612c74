// The executable's integrity stamp: a digest over the bytes the system loads read-only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace merk {

constexpr std::size_t kImageDigestSize = 16;
using TImageDigest = std::array<std::uint8_t, kImageDigestSize>;

// The stamp object's layout: a marker, a state word and the digest, in a writable section of
// its own (so outside the digested bytes), which the build fills in after linking.
inline constexpr char kStampSection[] = ".merk_stamp";
inline constexpr std::array<std::uint8_t, 16> kStampMarker = {
    'm', 'e', 'r', 'k', 'e', 'x', 't', '-', 's', 't', 'a', 'm', 'p', '-', 'v', '2'};
constexpr std::size_t kStampStateOffset = 16;  // 32-bit little-endian
constexpr std::size_t kStampDigestOffset = 20; // kImageDigestSize bytes
constexpr std::size_t kStampSize = 64;
constexpr std::uint32_t kStampUnstamped = 0;
constexpr std::uint32_t kStampStamped = 1;

// XXH3-128 over what the system loads: the ELF header (its section-table fields, which strip
// rewrites, taken as zero), the program headers, every loadable segment without the write
// flag, and then the file's bytes of every writable loadable segment (initial data, the
// dynamic table, the ranges sealed after relocation), the kStampSize bytes at `stampAt` (the
// stamp, which holds the digest) taken as zero. False, with `problem` in words, for a file
// that is no 64-bit little-endian ELF file or whose program headers are damaged or cut short.
bool DigestLoadedImage(std::span<const std::uint8_t> file, std::size_t stampAt,
                       TImageDigest& digest, std::string& problem);

// The file offset and size of the section called `name`, from the section headers.
bool FindSection(std::span<const std::uint8_t> file, std::string_view name, std::uint64_t& offset,
                 std::uint64_t& size, std::string& problem);

// The file offset of the stamp object in an executable's bytes: the section named
// kStampSection, which must start with the marker and lie in a writable loadable segment,
// outside the sealed ranges.
bool FindStamp(std::span<const std::uint8_t> file, std::size_t& offset, std::string& problem);

// Compares the executable at `path` with `stamp` (kStampSize bytes). False, with `problem`
// as one sentence naming the file, when it cannot be read, is unstamped or differs.
bool CheckExecutable(const std::string& path, std::span<const std::uint8_t> stamp,
                     std::string& problem);

// The same for `path` as the running program's own file: refused also when it is not the file
// the program was mapped from (same device and inode), as when the name was given another
// file after the program was loaded from it.
bool CheckStartedExecutable(const std::string& path, std::span<const std::uint8_t> stamp,
                            std::string& problem);

// The same for the running program, against the stamp the build wrote into it.
bool CheckOwnExecutable(std::string& problem);

} // namespace merk
