// TMemoHeader: block 0 of a memo file from its bytes.
#include "dbase/memo_header.h"

#include "platform/little_endian.h"

#include <algorithm>
#include <array>

namespace merk {

namespace {

// Offset in block 0 (both layouts).
constexpr std::size_t kHeadNextFree = 0;

} // namespace

TMemoHeader ParseMemoHeader(const std::uint8_t* bytes, std::size_t got) {
    std::array<std::uint8_t, kMemoHeadSize> b{};
    std::copy_n(bytes, std::min(got, b.size()), b.begin());
    TMemoHeader h;
    h.Whole = got >= kMemoHeadSize;
    h.NextFree = GetLE32(&b[kHeadNextFree]);
    return h;
}

std::int64_t MemoFileBlocks(std::int64_t size) {
    return (size + kMemoBlockSize - 1) / kMemoBlockSize;
}

} // namespace merk
