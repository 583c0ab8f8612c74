// Generator of .DBT memo files for tests and benchmarks, in the dBASE III and IV layouts.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace merk::tablegen {

enum class TDbtLayout {
    Dbase3, // text up to the end marks 0x1A 0x1A; block 0 holds the next free block
    Dbase4, // 8-byte block header with the length; block 0 holds the free-list head
};

// The layout a table's version byte announces: 0x8B dBASE IV, any other dBASE III.
TDbtLayout DbtLayoutOf(std::uint8_t version);

// Blocks of 512 bytes a memo of `text` takes in `layout`.
std::uint32_t DbtBlocksFor(TDbtLayout layout, std::size_t text);

// Appends the blocks of one memo to `out`, as the memo file's own writer lays them out:
// dBASE III the text, two end marks (the second dropped when it would start a block of its
// own) and bytes 0; dBASE IV the block header (0xFF 0xFF, text offset 8, length with the
// header), the text and bytes 0.
void AppendMemoBlocks(std::vector<std::uint8_t>& out, TDbtLayout layout, std::string_view text);

// A whole memo file in memory. `blocks`, when given, receives each memo's first block (0
// for an empty text, which is stored as no memo).
std::vector<std::uint8_t> BuildDbt(TDbtLayout layout, const std::vector<std::string>& texts,
                                   std::vector<std::uint32_t>* blocks = nullptr);

// Writes a memo file memo by memo, for tables too large to build in memory. Block 0 is
// written by Finish: the next free block (dBASE III), or a free-list head equal to the
// file's size in blocks, that is no free run (dBASE IV).
class TDbtWriter {
  public:
    TDbtWriter(const std::string& path, TDbtLayout layout);
    // Writes one memo and returns its first block, the value of the record's memo field;
    // an empty text writes nothing and returns 0.
    std::uint32_t Add(std::string_view text);
    // Completes the file; false when any write failed.
    bool Finish();
    // Blocks of the file so far, block 0 included.
    std::uint32_t Blocks() const { return Blocks_; }

  private:
    void FlushBuffer();

    TDbtLayout Layout_;
    std::ofstream Out_;
    std::vector<std::uint8_t> Buf_;
    std::uint32_t Blocks_ = 1;
};

// Memo text of about `bytes` bytes for record `index`: sentences in paragraphs ended by
// CR LF, their lines broken as a memo editor stores them, with soft returns (0x8D 0x0A)
// after at most 65 characters. The same seed and index give the same text.
std::string ProductMemoText(std::uint64_t seed, std::uint64_t index, std::size_t bytes = 1500);

// Writes the product table (ProductTable, with the version byte of `layout`: 0x83 or 0x8B)
// and its memo file: `base` + ".DBF" and `base` + ".DBT", every record with a memo of about
// `memoBytes` bytes in ARTICLE. False when a file could not be written.
bool WriteProductTableWithMemos(const std::string& base, std::uint32_t records, std::uint64_t seed,
                                TDbtLayout layout, std::size_t memoBytes = 1500);

} // namespace merk::tablegen
