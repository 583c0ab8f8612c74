// Generator of .DBT memo files in both layouts.
#include "tablegen/memo_gen.h"

#include "tablegen/table_gen.h"

#include "platform/ascii.h"
#include "platform/little_endian.h"

#include <algorithm>
#include <array>

namespace merk::tablegen {

namespace {

// Memos are addressed in units of this size. Block 0 holds the file header, so the first memo
// starts at block 1 and 0 stays free to mean "no memo".
constexpr std::size_t kBlockSize = 512;
constexpr std::size_t kHeaderSize = 8; // dBASE IV block header of a memo
constexpr std::uint8_t kEndMark = 0x1A;
// Memos are gathered to about this many bytes before they are written.
constexpr std::size_t kWriteChunk = 1 << 20;

std::array<std::uint8_t, kBlockSize> HeaderBlock(std::uint32_t blocks) {
    // Both layouts keep the block after the last memo at offset 0: the next free block, or
    // the head of a free list without runs.
    std::array<std::uint8_t, kBlockSize> block{};
    PutLE32(block.data(), blocks);
    return block;
}

// SplitMix64, as the table generator draws its values.
std::uint64_t Mix(std::uint64_t x) {
    // The added constant matters for x = 0: the shifts and multiplications below would turn 0 into
    // 0 again.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Counted without the soft return: a line of 58 characters still takes a blank and a word of 6
// (65), while a word of 7 goes to the next line.
constexpr std::size_t kEditorLine = 65;
constexpr const char* kSoftReturn = "\x8D\n";

} // namespace

TDbtLayout DbtLayoutOf(std::uint8_t version) {
    return version == 0x8B ? TDbtLayout::Dbase4 : TDbtLayout::Dbase3;
}

std::uint32_t DbtBlocksFor(TDbtLayout layout, std::size_t text) {
    const std::size_t length = layout == TDbtLayout::Dbase4 ? text + kHeaderSize : text;
    // The + 1 holds even for an exact multiple, so at least one byte stays free behind the text.
    // In dBASE III a text of 511 bytes takes one block and one of 512 takes two; in dBASE IV the
    // step comes at 504, because of the 8 header bytes.
    return static_cast<std::uint32_t>(length / kBlockSize + 1);
}

void AppendMemoBlocks(std::vector<std::uint8_t>& out, TDbtLayout layout, std::string_view text) {
    const std::size_t start = out.size();
    // The end is fixed before anything is appended, relative to what `out` already holds. Callers
    // number blocks by dividing the size by 512, so `out` must come in, and goes out, as a whole
    // number of blocks.
    const std::size_t end = start + std::size_t(DbtBlocksFor(layout, text.size())) * kBlockSize;
    if (layout == TDbtLayout::Dbase4) {
        out.insert(out.end(), {0xFF, 0xFF, 0x08, 0x00, 0, 0, 0, 0});
        // The address is taken after the insert, which may have moved the vector's storage. A text
        // of 100 bytes stores 108 here.
        PutLE32(&out[start + 4], static_cast<std::uint32_t>(text.size() + kHeaderSize));
    }
    out.insert(out.end(), text.begin(), text.end());
    if (layout == TDbtLayout::Dbase3) {
        // With 510 bytes of text both marks fit in the block; with 511 the loop stops after one,
        // at the block's end.
        for (int i = 0; i < 2 && out.size() < end; ++i)
            out.push_back(kEndMark);
    }
    // This can only grow the vector: the block count leaves room behind the text, and the marks
    // stop at `end`.
    out.resize(end, 0);
}

std::vector<std::uint8_t> BuildDbt(TDbtLayout layout, const std::vector<std::string>& texts,
                                   std::vector<std::uint32_t>* blocks) {
    // Block 0 is reserved first so that block numbers come out right; its content waits until the
    // total is known.
    std::vector<std::uint8_t> out(kBlockSize, 0);
    for (const std::string& text : texts) {
        std::uint32_t block = 0;
        if (!text.empty()) {
            block = static_cast<std::uint32_t>(out.size() / kBlockSize);
            AppendMemoBlocks(out, layout, text);
        }
        // Empty texts get an entry too, so entry i belongs to text i when the vector came in
        // empty. Entries are appended and earlier ones kept.
        if (blocks != nullptr) blocks->push_back(block);
    }
    const auto header = HeaderBlock(static_cast<std::uint32_t>(out.size() / kBlockSize));
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

TDbtWriter::TDbtWriter(const std::string& path, TDbtLayout layout)
    : Layout_(layout), Out_(path, std::ios::binary | std::ios::trunc) {
    // The spare 8 blocks let a memo of up to 4095 bytes cross the flush limit without a
    // reallocation.
    Buf_.reserve(kWriteChunk + kBlockSize * 8);
    // These zero bytes go out with the first flush and hold the place of block 0 until Finish
    // overwrites it.
    Buf_.resize(kBlockSize, 0);
}

std::uint32_t TDbtWriter::Add(std::string_view text) {
    if (text.empty()) return 0;
    const std::uint32_t block = Blocks_;
    AppendMemoBlocks(Buf_, Layout_, text);
    // The count is kept apart from the buffer, whose size says nothing about the file position
    // once a flush has emptied it.
    Blocks_ += DbtBlocksFor(Layout_, text.size());
    // The test comes after a whole memo has been appended, so a memo is not split between two
    // writes.
    if (Buf_.size() >= kWriteChunk) FlushBuffer();
    return block;
}

void TDbtWriter::FlushBuffer() {
    Out_.write(reinterpret_cast<const char*>(Buf_.data()),
               static_cast<std::streamsize>(Buf_.size()));
    Buf_.clear();
}

bool TDbtWriter::Finish() {
    // The remaining memos must go out before the seek; afterwards they would land behind the new
    // header, over the first memos.
    FlushBuffer();
    const auto header = HeaderBlock(Blocks_);
    Out_.seekp(0);
    Out_.write(reinterpret_cast<const char*>(header.data()), header.size());
    Out_.close();
    // Stream errors stay set, so this one test after close also covers a failed open and the
    // earlier writes.
    return static_cast<bool>(Out_);
}

std::string ProductMemoText(std::uint64_t seed, std::uint64_t index, std::size_t bytes) {
    static constexpr std::array<const char*, 24> kWords = {"solid",
                                                           "oak",
                                                           "frame",
                                                           "with",
                                                           "brass",
                                                           "handles",
                                                           "and",
                                                           "two",
                                                           "drawers",
                                                           "finished",
                                                           "in",
                                                           "clear",
                                                           "lacquer",
                                                           "the",
                                                           "top",
                                                           "is",
                                                           "scratch-resistant",
                                                           "delivered",
                                                           "fully",
                                                           "assembled",
                                                           "within",
                                                           "a",
                                                           "week",
                                                           "warranty"};
    // Without the offset, an equal seed and index would cancel to state 0 whatever their value.
    std::uint64_t state = Mix(seed) ^ Mix(index + 0x5EED);
    auto next = [&state](std::uint64_t range) { return (state = Mix(state)) % range; };
    std::string text;
    text.reserve(bytes + 80);
    std::size_t lineStart = 0;
    std::size_t sentence = 0;
    // The length is tested between words, so the text can overshoot `bytes` and stop in
    // mid-sentence; 0 bytes gives an empty text.
    while (text.size() < bytes) {
        std::string word = kWords[next(kWords.size())];
        if (sentence == 0) word[0] = AsciiUpper(word[0]);
        // The limit is drawn anew for each word and lies between 6 and 15, so a full sentence has
        // 7 to 16 words.
        const bool ends = ++sentence > 6 + next(10);
        if (ends) word += '.';
        if (text.size() > lineStart) {
            if (text.size() - lineStart + 1 + word.size() > kEditorLine) {
                text += kSoftReturn;
                lineStart = text.size();
            } else {
                text += ' ';
            }
        }
        text += word;
        if (ends) {
            sentence = 0;
            if (next(3) == 0) {
                text += "\r\n";
                lineStart = text.size();
            }
        }
    }
    return text;
}

bool WriteProductTableWithMemos(const std::string& base, std::uint32_t records, std::uint64_t seed,
                                TDbtLayout layout, std::size_t memoBytes) {
    TGenTable table = ProductTable();
    table.Version = layout == TDbtLayout::Dbase4 ? 0x8B : 0x83;
    std::size_t memoField = 0;
    // Without a memo field the index ends at Fields.size(), and the check in the loop below then
    // leaves the record alone.
    while (memoField < table.Fields.size() && table.Fields[memoField].Type != 'M')
        ++memoField;
    TDbfWriter dbf(base + ".DBF", table);
    TDbtWriter dbt(base + ".DBT", layout);
    for (std::uint32_t i = 0; i < records; ++i) {
        TGenRecord record = ProductRecord(seed, i);
        // The memo goes first because the record has to carry its block number.
        const std::uint32_t block = dbt.Add(ProductMemoText(seed, i, memoBytes));
        if (memoField < record.size()) record[memoField] = std::to_string(block);
        dbf.Add(record);
    }
    // The result is kept in a variable so that both files are finished even when one of them
    // fails.
    const bool memosWritten = dbt.Finish();
    return dbf.Finish() && memosWritten;
}

} // namespace merk::tablegen
