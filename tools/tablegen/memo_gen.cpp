// Generator of .DBT memo files in both layouts.
#include "tablegen/memo_gen.h"

#include <algorithm>
#include <array>

namespace merk::tablegen {

namespace {

constexpr std::size_t BlockSize = 512;
constexpr std::size_t HeaderSize = 8; // dBASE IV block header of a memo
constexpr std::uint8_t EndMark = 0x1A;
// Memos are gathered to about this many bytes before they are written.
constexpr std::size_t WriteChunk = 1 << 20;

void PutLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::array<std::uint8_t, BlockSize> HeaderBlock(std::uint32_t Blocks) {
    // Both layouts keep the block after the last memo at offset 0: the next free block, or
    // the head of a free list without runs.
    std::array<std::uint8_t, BlockSize> block{};
    PutLE32(block.data(), Blocks);
    return block;
}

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

} // namespace merk::tablegen
