// Generator of .DBT memo files in both layouts.
#include "tablegen/memo_gen.h"

#include "tablegen/table_gen.h"

#include "platform/little_endian.h"
#include "platform/ascii.h"

#include <algorithm>
#include <array>

namespace merk::tablegen {

namespace {

constexpr std::size_t BlockSize = 512;
constexpr std::size_t HeaderSize = 8; // dBASE IV block header of a memo
constexpr std::uint8_t EndMark = 0x1A;
// Memos are gathered to about this many bytes before they are written.
constexpr std::size_t WriteChunk = 1 << 20;

std::array<std::uint8_t, BlockSize> HeaderBlock(std::uint32_t Blocks) {
    // Both layouts keep the block after the last memo at offset 0: the next free block, or
    // the head of a free list without runs.
    std::array<std::uint8_t, BlockSize> block{};
    PutLE32(block.data(), Blocks);
    return block;
}

// SplitMix64, as the table generator draws its values.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

constexpr std::size_t EditorLine = 65;
constexpr const char* SoftReturn = "\x8D\n";

} // namespace

TDbtLayout DbtLayoutOf(std::uint8_t Version) {
    return Version == 0x8B ? TDbtLayout::Dbase4 : TDbtLayout::Dbase3;
}

std::uint32_t DbtBlocksFor(TDbtLayout Layout, std::size_t Text) {
    const std::size_t length = Layout == TDbtLayout::Dbase4 ? Text + HeaderSize : Text;
    return static_cast<std::uint32_t>(length / BlockSize + 1);
}

void AppendMemoBlocks(std::vector<std::uint8_t>& Out, TDbtLayout Layout, std::string_view Text) {
    const std::size_t start = Out.size();
    const std::size_t end = start + std::size_t(DbtBlocksFor(Layout, Text.size())) * BlockSize;
    if (Layout == TDbtLayout::Dbase4) {
        Out.insert(Out.end(), {0xFF, 0xFF, 0x08, 0x00, 0, 0, 0, 0});
        PutLE32(&Out[start + 4], static_cast<std::uint32_t>(Text.size() + HeaderSize));
    }
    Out.insert(Out.end(), Text.begin(), Text.end());
    if (Layout == TDbtLayout::Dbase3) {
        for (int i = 0; i < 2 && Out.size() < end; ++i)
            Out.push_back(EndMark);
    }
    Out.resize(end, 0);
}

std::vector<std::uint8_t> BuildDbt(TDbtLayout Layout, const std::vector<std::string>& Texts,
                                   std::vector<std::uint32_t>* Blocks) {
    std::vector<std::uint8_t> out(BlockSize, 0);
    for (const std::string& text : Texts) {
        std::uint32_t block = 0;
        if (!text.empty()) {
            block = static_cast<std::uint32_t>(out.size() / BlockSize);
            AppendMemoBlocks(out, Layout, text);
        }
        if (Blocks != nullptr) Blocks->push_back(block);
    }
    const auto header = HeaderBlock(static_cast<std::uint32_t>(out.size() / BlockSize));
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

TDbtWriter::TDbtWriter(const std::string& Path, TDbtLayout Layout)
    : Layout_(Layout), Out_(Path, std::ios::binary | std::ios::trunc) {
    Buf_.reserve(WriteChunk + BlockSize * 8);
    Buf_.resize(BlockSize, 0);
}

std::uint32_t TDbtWriter::Add(std::string_view Text) {
    if (Text.empty()) return 0;
    const std::uint32_t block = Blocks_;
    AppendMemoBlocks(Buf_, Layout_, Text);
    Blocks_ += DbtBlocksFor(Layout_, Text.size());
    if (Buf_.size() >= WriteChunk) FlushBuffer();
    return block;
}

void TDbtWriter::FlushBuffer() {
    Out_.write(reinterpret_cast<const char*>(Buf_.data()),
               static_cast<std::streamsize>(Buf_.size()));
    Buf_.clear();
}

bool TDbtWriter::Finish() {
    FlushBuffer();
    const auto header = HeaderBlock(Blocks_);
    Out_.seekp(0);
    Out_.write(reinterpret_cast<const char*>(header.data()), header.size());
    Out_.close();
    return static_cast<bool>(Out_);
}

std::string ProductMemoText(std::uint64_t Seed, std::uint64_t Index, std::size_t Bytes) {
    static constexpr std::array<const char*, 24> Words = {"solid",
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
    std::uint64_t state = Mix(Seed) ^ Mix(Index + 0x5EED);
    auto next = [&state](std::uint64_t range) { return (state = Mix(state)) % range; };
    std::string text;
    text.reserve(Bytes + 80);
    std::size_t lineStart = 0;
    std::size_t sentence = 0;
    while (text.size() < Bytes) {
        std::string word = Words[next(Words.size())];
        if (sentence == 0) word[0] = AsciiUpper(word[0]);
        const bool ends = ++sentence > 6 + next(10);
        if (ends) word += '.';
        if (text.size() > lineStart) {
            if (text.size() - lineStart + 1 + word.size() > EditorLine) {
                text += SoftReturn;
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

bool WriteProductTableWithMemos(const std::string& Base, std::uint32_t Records, std::uint64_t Seed,
                                TDbtLayout Layout, std::size_t MemoBytes) {
    TGenTable table = ProductTable();
    table.Version = Layout == TDbtLayout::Dbase4 ? 0x8B : 0x83;
    std::size_t memoField = 0;
    while (memoField < table.Fields.size() && table.Fields[memoField].Type != 'M')
        ++memoField;
    TDbfWriter dbf(Base + ".DBF", table);
    TDbtWriter dbt(Base + ".DBT", Layout);
    for (std::uint32_t i = 0; i < Records; ++i) {
        TGenRecord record = ProductRecord(Seed, i);
        const std::uint32_t block = dbt.Add(ProductMemoText(Seed, i, MemoBytes));
        if (memoField < record.size()) record[memoField] = std::to_string(block);
        dbf.Add(record);
    }
    const bool memosWritten = dbt.Finish();
    return dbf.Finish() && memosWritten;
}

} // namespace merk::tablegen
