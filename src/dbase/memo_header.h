// TMemoHeader: what block 0 of a memo file states, parsed once for the memo file and for the
// description of a table (--info).
#pragma once

#include <cstddef>
#include <cstdint>

namespace merk {

// The file counts in blocks of this size; block 0 is the header.
constexpr std::uint16_t kMemoBlockSize = 512;
// The bytes of block 0 the header uses.
constexpr std::size_t kMemoHeadSize = 4;

// Block 0 of a memo file as its bytes state it, unchecked.
struct TMemoHeader {
    // dBASE III: the next free block, where a new memo goes; dBASE IV: the first run of the
    // list of free blocks.
    std::uint32_t NextFree = 0;
    // All kMemoHeadSize bytes were there; what was missing reads as 0.
    bool Whole = false;
};

// The header from the `got` bytes at the start of the file.
TMemoHeader ParseMemoHeader(const std::uint8_t* bytes, std::size_t got);

// The blocks of kMemoBlockSize bytes a memo file of `size` bytes counts, a partial last block
// counted.
std::int64_t MemoFileBlocks(std::int64_t size);

} // namespace merk
