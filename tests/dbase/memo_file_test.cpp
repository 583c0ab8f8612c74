// Memo files of both layouts: reading, damaged input, placement of written memos, the lock.
#include "damaged_tables.h"
#include "dbase/dbf_table.h"
#include "dbase/memo_file.h"
#include "platform/little_endian.h"
#include "run_outcome.h"
#include "tablegen/memo_gen.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace merk {

// Prints a line on failure (defined with the wrap tests).
void PrintTo(const TMemoLine& line, std::ostream* os);

namespace {

constexpr std::uint8_t H = kHardLineEnd;
constexpr std::uint8_t S = kSoftLineEnd;
constexpr std::size_t B = kMemoBlockSize;

using TBytes = std::vector<std::uint8_t>;
using TErrors = std::vector<std::pair<int, int>>;

// A memo file image assembled block by block.
struct TImage {
    TBytes Bytes;

    TImage& Put(std::size_t block, std::size_t offset, std::string_view data) {
        const std::size_t at = block * B + offset;
        if (Bytes.size() < at + data.size()) Bytes.resize(at + data.size(), 0);
        std::copy(data.begin(), data.end(), Bytes.begin() + std::ptrdiff_t(at));
        return *this;
    }
    TImage& Le32(std::size_t block, std::size_t offset, std::uint32_t v) {
        std::uint8_t raw[4];
        PutLE32(raw, v);
        return Put(block, offset, std::string_view(reinterpret_cast<const char*>(raw), 4));
    }
    TImage& Blocks(std::size_t n) {
        Bytes.resize(n * B, 0);
        return *this;
    }
    // A dBASE IV memo header: signature, text offset, length with the header.
    TImage& Memo4(std::size_t block, std::string_view text) {
        Put(block, 0, std::string_view("\xFF\xFF\x08\x00", 4));
        Le32(block, 4, std::uint32_t(text.size() + 8));
        return Put(block, 8, text);
    }
};

std::uint32_t Le32At(const TBytes& bytes, std::size_t at) {
    return GetLE32(&bytes[at]);
}

std::string BlockText(const TBytes& bytes, std::size_t block, std::size_t offset,
                      std::size_t size) {
    return std::string(bytes.begin() + std::ptrdiff_t(block * B + offset),
                       bytes.begin() + std::ptrdiff_t(block * B + offset + size));
}

// Memo text of about `size` bytes: words, hard line ends and now and then a soft return.
std::string SampleText(std::size_t size, unsigned seed) {
    static const char* const words[] = {"chair",  "oak", "table-top", "with",     "a",
                                        "drawer", "and", "brass",     "handles,", "varnished"};
    std::string text;
    unsigned state = seed;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += words[(state >> 16) % 10];
        const unsigned r = (state >> 8) % 16;
        text += r == 0 ? "\r\n" : r == 1 ? "\x8D\n" : " ";
    }
    text.resize(size);
    return text;
}

template <class TBase> class TRecording : public TBase {
  public:
    using TBase::TBase;
    void Error(std::uint16_t code, std::uint16_t where) override {
        Errors.emplace_back(code, where);
    }
    TErrors Errors;
};

std::vector<TMemoLine> LinesOf(TMemoFile& memo) {
    std::vector<TMemoLine> lines;
    for (std::int16_t i = 0; i < memo.LineCount(); ++i) {
        std::string text = memo.GetLine(i);
        lines.push_back({memo.LineTag, std::move(text)});
    }
    return lines;
}

class MemoFileTest : public ::testing::Test {
  protected:
    MemoFileTest() { Name = Tmp / "MEMO"; }

    std::string Path() const { return Name + ".DBT"; }

    void Write(const TImage& image) {
        std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.Bytes.data()),
                  std::streamsize(image.Bytes.size()));
        ASSERT_TRUE(out.good());
    }

    TBytes FileBytes() const {
        const std::string bytes = test::ReadFile(Path());
        return TBytes(bytes.begin(), bytes.end());
    }

    template <class T> std::unique_ptr<T> Open(const TImage& image) {
        Write(image);
        auto memo = std::make_unique<T>(Name, std::is_base_of_v<TMemoFile4, T> ? 0x8B : 0x83);
        memo->OpenMemo();
        return memo;
    }

    test::TTempDir Tmp{"memo"};
    std::string Name;
};

// --- Reading ---------------------------------------------------------------------------

// A dBASE III memo gives the wrapped lines of its text up to the end mark, over as many
// blocks as it takes; the memo after it is not read.
TEST_F(MemoFileTest, Dbase3MemoOfAnyLengthGivesItsWrappedText) {
    for (const std::size_t size : {0u, 5u, 511u, 512u, 1500u, 5000u, 40000u}) {
        const std::string text = SampleText(size, unsigned(size));
        TImage image;
        image.Put(1, 0, text + "\x1A\x1A");
        const std::size_t next = (B + text.size() + 2 + B - 1) / B;
        image.Put(next, 0, "next memo\x1A");
        auto memo = Open<TMemoFile>(image);
        memo->ReadMemo(1);
        EXPECT_EQ(LinesOf(*memo), WrapMemoText(text, kDefaultMemoWidth)) << "size " << size;
        EXPECT_EQ(memo->BlockCount, text.size() / B + 1) << "size " << size;
        EXPECT_EQ(memo->MemoBlock, 1);
    }
}

// A dBASE IV memo ends at its length, also when text follows in the same block.
TEST_F(MemoFileTest, Dbase4MemoEndsAtItsLength) {
    for (const std::size_t size : {5u, 504u, 505u, 1500u, 40000u}) {
        const std::string text = SampleText(size, unsigned(size) + 7);
        TImage image;
        image.Memo4(1, text).Put(1, 8 + text.size(), std::string(2 * B, 'Z'));
        auto memo = Open<TMemoFile4>(image);
        memo->ReadMemo(1);
        EXPECT_EQ(LinesOf(*memo), WrapMemoText(text, kDefaultMemoWidth)) << "size " << size;
        EXPECT_EQ(memo->BlockCount, (text.size() + 8 - 1) / B + 1) << "size " << size;
    }
}

TEST_F(MemoFileTest, Dbase4HelloAndItsEdges) {
    TImage image;
    image.Memo4(1, "Hello")
        .Memo4(2, "")
        .Memo4(3, "stop\x1Ahere")
        .Put(4, 0, std::string_view("\xFF\xFF\x10\x00", 4))
        .Le32(4, 4, 16 + 5)
        .Put(4, 16, "Later");
    auto memo = Open<TMemoFile4>(image);
    memo->ReadMemo(1);
    EXPECT_EQ(LinesOf(*memo), (std::vector<TMemoLine>{{H, "Hello"}}));
    EXPECT_EQ(memo->BlockCount, 1);
    memo->ReadMemo(2);
    EXPECT_EQ(memo->LineCount(), 0);
    memo->ReadMemo(3);
    EXPECT_EQ(LinesOf(*memo), (std::vector<TMemoLine>{{H, "stop"}}));
    memo->ReadMemo(4);
    EXPECT_EQ(LinesOf(*memo), (std::vector<TMemoLine>{{H, "Later"}}));
}

// Block 0 and negative numbers are no memo; a block past the end of the file reads as an
// empty memo, never as what the buffer held before.
TEST_F(MemoFileTest, NoMemoAtBlockZeroNegativeOrPastTheEnd) {
    TImage image;
    image.Put(1, 0, std::string(3 * B, 'x') + "\x1A").Blocks(5);
    auto memo = Open<TMemoFile>(image);
    for (const std::int32_t block : {0, -1, -5, 5, 1000, 0x7FFFFFFF}) {
        memo->ReadMemo(1);
        ASSERT_GT(memo->LineCount(), 0);
        memo->ReadMemo(block);
        EXPECT_EQ(memo->LineCount(), 0) << "block " << block;
        EXPECT_EQ(memo->BlockCount, 0) << "block " << block;
        EXPECT_EQ(memo->MemoBlock, block);
    }
}

// Text that runs into the end of the file ends there with what was read; a partial last
// block gives the bytes it has. The buffer is first filled by a longer memo.
TEST_F(MemoFileTest, TextCutOffByTheEndOfTheFileEndsThere) {
    TImage image;
    image.Put(1, 0, std::string(4 * B, 'A') + "\x1A").Blocks(6);
    image.Put(6, 0, "tail text\r\nmore");
    auto memo = Open<TMemoFile>(image);
    memo->ReadMemo(1);
    memo->ReadMemo(6);
    EXPECT_EQ(LinesOf(*memo), (std::vector<TMemoLine>{{H, "tail text"}, {H, "more"}}));
    EXPECT_EQ(memo->BlockCount, 1);
    EXPECT_EQ(memo->CountBlocks(6), 1);
    EXPECT_EQ(memo->CountBlocks(1), 5);
}

TEST_F(MemoFileTest, Dbase3CountBlocksStopsAtTheEndOfTheFile) {
    TImage image;
    image.Put(1, 0, std::string(2 * B + 100, 'A'));
    auto memo = Open<TMemoFile>(image);
    EXPECT_EQ(memo->CountBlocks(1), 3);
    memo->ReadMemo(1);
    EXPECT_EQ(memo->LineCount(), (2 * B + 100 + 69) / 70);
    EXPECT_EQ(memo->BlockCount, 3);
}

TEST_F(MemoFileTest, Dbase4LengthBeyondTheFileStopsAtItsEnd) {
    TImage image;
    image.Memo4(1, "Hello world\r\nsecond").Le32(1, 4, 100000);
    auto memo = Open<TMemoFile4>(image);
    memo->ReadMemo(1);
    EXPECT_EQ(LinesOf(*memo), (std::vector<TMemoLine>{{H, "Hello world"}, {H, "second"}}));
}

// With read-ahead the window may hold more than the run asked for; a memo cut off by the end
// of the file inside a block, past the first run, still ends there: its partial last block
// is not read a second time.
TEST_F(MemoFileTest, ReadAheadEndsACutMemoWhereTheFileEnds) {
    const std::string text = SampleText(9 * B + 100, 3);
    for (const bool dBase4 : {false, true}) {
        TImage image;
        if (dBase4) {
            image.Memo4(1, text).Le32(1, 4, 100000);
        } else {
            image.Put(1, 0, text);
        }
        Write(image);
        std::unique_ptr<TMemoFile> memo = dBase4 ? std::make_unique<TMemoFile4>(Name, 0x8B)
                                                 : std::make_unique<TMemoFile>(Name, 0x83);
        memo->OpenMemo();
        memo->SetReadAhead(true);
        memo->ReadMemo(1);
        EXPECT_EQ(LinesOf(*memo), WrapMemoText(text, kDefaultMemoWidth))
            << (dBase4 ? "dBASE IV" : "dBASE III");
    }
}

// With read-ahead every memo reads as without it, memo after memo, out of order, one longer
// than the window and across the window's end; handed to a sink the lines come in the same
// order and the memo file keeps none.
TEST_F(MemoFileTest, ReadAheadAndLinesToASinkGiveTheSameMemos) {
    using tablegen::TDbtLayout;
    struct TCollect final : TMemoLineSink {
        void AddLine(std::uint8_t tag, std::string_view text) override {
            Lines.push_back({tag, std::string(text)});
        }
        std::vector<TMemoLine> Lines;
    };
    for (const TDbtLayout layout : {TDbtLayout::Dbase3, TDbtLayout::Dbase4}) {
        SCOPED_TRACE(layout == TDbtLayout::Dbase4 ? "dBASE IV" : "dBASE III");
        std::vector<std::string> texts;
        for (unsigned i = 0; i < 400; ++i)
            texts.push_back(SampleText(i == 150 ? kReadAheadBlocks * B + 700 : 37 * i % 4000, i));
        std::vector<std::uint32_t> blocks;
        const TBytes bytes = tablegen::BuildDbt(layout, texts, &blocks);
        Write(TImage{bytes});
        const std::uint8_t version = layout == TDbtLayout::Dbase4 ? 0x8B : 0x83;
        const auto open = [&] {
            std::unique_ptr<TMemoFile> memo = layout == TDbtLayout::Dbase4
                                                  ? std::make_unique<TMemoFile4>(Name, version)
                                                  : std::make_unique<TMemoFile>(Name, version);
            memo->OpenMemo();
            return memo;
        };
        auto plain = open();
        auto ahead = open();
        ahead->SetReadAhead(true);
        std::vector<std::size_t> order(texts.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i < 300 ? i : (i * 7919) % order.size();
        for (const std::size_t i : order) {
            plain->ReadMemo(std::int32_t(blocks[i]));
            ahead->ReadMemo(std::int32_t(blocks[i]));
            const std::vector<TMemoLine> expected = LinesOf(*plain);
            ASSERT_EQ(LinesOf(*ahead), expected) << "memo " << i;
            EXPECT_EQ(ahead->BlockCount, plain->BlockCount) << "memo " << i;
            TCollect sink;
            ahead->ReadMemoLines(std::int32_t(blocks[i]), sink);
            ASSERT_EQ(sink.Lines, expected) << "memo " << i;
            EXPECT_EQ(ahead->LineCount(), 0);
        }
    }
}

// A memo written through the object is read back as written while the window held its
// blocks before.
TEST_F(MemoFileTest, ReadAheadSeesWhatTheFileWrote) {
    TImage image;
    image.Le32(0, 0, 40).Put(1, 0, "old text\x1A").Put(2, 0, "next\x1A").Blocks(40);
    auto memo = Open<TMemoFile>(image);
    memo->SetReadAhead(true);
    memo->ReadMemo(1);
    memo->ClearLines();
    memo->PutLine(-1, "new text");
    EXPECT_EQ(memo->WriteMemo(1), 1);
    memo->ReadMemo(2);
    memo->ReadMemo(1);
    EXPECT_EQ(LinesOf(*memo), (std::vector<TMemoLine>{{H, "new text"}}));
}

// Memos past the first 16 MiB and past block 65535 of a (sparse) file.
TEST_F(MemoFileTest, BlockNumbersKeepTheirWholeValue) {
    TImage image;
    image.Put(1, 0, "first\x1A").Blocks(2);
    Write(image);
    {
        std::fstream out(Path(), std::ios::binary | std::ios::in | std::ios::out);
        for (const std::uint32_t block : {32768u, 65537u, 70000u}) {
            out.seekp(std::streamoff(block) * std::streamoff(B));
            out << "memo at " << block << "\x1A";
        }
        ASSERT_TRUE(out.good());
    }
    TMemoFile memo(Name, 0x83);
    memo.OpenMemo();
    for (const std::int32_t block : {32768, 65537, 70000}) {
        memo.ReadMemo(block);
        EXPECT_EQ(LinesOf(memo), (std::vector<TMemoLine>{{H, "memo at " + std::to_string(block)}}));
    }
    memo.ReadMemo(1);
    EXPECT_EQ(LinesOf(memo), (std::vector<TMemoLine>{{H, "first"}}));
}

class MemoHeaderTest : public MemoFileTest,
                       public ::testing::WithParamInterface<test::TMemoHeaderCase> {};

TEST_P(MemoHeaderTest, ChecksTheBlockHeader) {
    const test::TMemoHeaderCase& c = GetParam();
    TImage image;
    image.Put(0, 0, test::MemoHeaderImage(c));
    auto memo = Open<TRecording<TMemoFile4>>(image);
    memo->ReadMemo(1);
    EXPECT_EQ(memo->Errors, (c.Fails ? TErrors{{1005, 6199}} : TErrors{}));
    EXPECT_EQ(LinesOf(*memo), c.Lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoHeaderTest, ::testing::ValuesIn(test::kMemoHeaderCases));

// A block cut short by the end of the file is checked on the bytes it has: any of them that
// is not the signature is a damaged header; a header cut after a whole or partial signature
// holds nothing.
TEST_F(MemoFileTest, Dbase4BlockCutShortIsCheckedOnItsBytes) {
    for (const auto& [bytes, fails] : test::kCutBlockCases) {
        SCOPED_TRACE(bytes);
        TImage image;
        image.Blocks(1).Put(1, 0, bytes);
        auto memo = Open<TRecording<TMemoFile4>>(image);
        memo->ReadMemo(1);
        EXPECT_EQ(memo->Errors, (fails ? TErrors{{1005, 6199}} : TErrors{}));
        EXPECT_EQ(memo->LineCount(), 0);
    }
}

// A break is seen while one long memo is read, not only between records.
TEST_F(MemoFileTest, BreakEndsTheReadingOfALongMemo) {
    TImage image;
    image.Put(1, 0, SampleText(4 << 20, 3) + "\x1A");
    auto memo = Open<TMemoFile>(image);
    struct TBreakAtFirst final : TMemoLineSink {
        void AddLine(std::uint8_t, std::string_view) override {
            if (Lines++ == 0) RequestBreak();
        }
        int Lines = 0;
    } sink;
    const auto out = test::RunAsProgram([&] { memo->ReadMemoLines(1, sink); });
    EXPECT_EQ(out.Code, 255);
    EXPECT_GT(sink.Lines, 0);
    EXPECT_LT(sink.Lines, 2000); // of about 60,000
}

TEST_F(MemoFileTest, DamagedDbase4HeaderEndsTheProgramByDefault) {
    TImage image;
    image.Put(1, 0, "no header here");
    auto memo = Open<TMemoFile4>(image);
    EXPECT_RUN_ERROR(memo->ReadMemo(1), 1005);
}

TEST_F(MemoFileTest, WidthIsKeptWithinTheLineBuffer) {
    TImage image;
    image.Put(1, 0, std::string(600, 'w') + "\x1A");
    auto memo = Open<TMemoFile>(image);
    memo->SetWidth(0);
    EXPECT_EQ(memo->Width, kMinMemoWidth);
    memo->ReadMemo(1);
    EXPECT_EQ(memo->LineCount(), 600);
    memo->SetWidth(1000);
    EXPECT_EQ(memo->Width, kMaxMemoWidth);
    memo->Width = 0xFFFF; // as the owning table may store it
    memo->ReadMemo(1);
    EXPECT_EQ(LinesOf(*memo), (std::vector<TMemoLine>{{S, std::string(254, 'w')},
                                                      {S, std::string(254, 'w')},
                                                      {H, std::string(92, 'w')}}));
}

TEST_F(MemoFileTest, LinesAreFetchedAndStoredByNumber) {
    TImage image;
    image.Put(1, 0, "The quick brown fox\r\n\x1A");
    auto memo = Open<TMemoFile>(image);
    memo->SetWidth(10);
    memo->ReadMemo(1);
    EXPECT_EQ(memo->GetLine(0), "The quick ");
    EXPECT_EQ(memo->LineTag, S);
    EXPECT_EQ(memo->GetLine(1), "brown fox");
    EXPECT_EQ(memo->LineTag, H);
    EXPECT_RUN_ERROR(memo->GetLine(2), 213);
    EXPECT_RUN_ERROR(memo->GetLine(-1), 213);

    memo->PutLine(-1, "last");
    memo->PutLine(0, "first");
    memo->PutLine(memo->LineCount(), "nowhere");
    memo->PutLine(2, "third");
    EXPECT_EQ(LinesOf(*memo),
              (std::vector<TMemoLine>{
                  {H, "first"}, {S, "The quick "}, {H, "third"}, {H, "brown fox"}, {H, "last"}}));
    memo->ClearLines();
    EXPECT_EQ(memo->LineCount(), 0);
}

TEST_F(MemoFileTest, MissingFileAndStates) {
    EXPECT_RUN_ERROR(TMemoFile(Name, 0x83), 2);

    TImage image;
    image.Put(1, 0, "text\x1A");
    Write(image);
    TMemoFile memo(Name, 0x83);
    EXPECT_EQ(memo.MemoState, msClosed);
    EXPECT_EQ(memo.Width, kDefaultMemoWidth);
    EXPECT_EQ(memo.TableVersion, 0x83);
    memo.OpenMemo();
    EXPECT_EQ(memo.MemoState, msOpen);
    memo.ReadMemo(1);
    memo.Close();
    EXPECT_EQ(memo.MemoState, msClosed);
    EXPECT_EQ(memo.LineCount(), 0);
    memo.OpenMemo();
    memo.ReadMemo(1);
    EXPECT_EQ(LinesOf(memo), (std::vector<TMemoLine>{{H, "text"}}));
}

// --- Writing, dBASE III ------------------------------------------------------------------

TEST_F(MemoFileTest, WritingNoLinesWritesNothing) {
    TImage image;
    image.Le32(0, 0, 2).Put(1, 0, "old\x1A").Blocks(2);
    auto memo = Open<TMemoFile>(image);
    EXPECT_EQ(memo->WriteMemo(1), 0);
    EXPECT_EQ(memo->WriteMemo(0), 0);
    EXPECT_EQ(FileBytes(), image.Bytes);
    EXPECT_FALSE(memo->Locked);
}

TEST_F(MemoFileTest, Dbase3NewMemoGoesToTheNextFreeBlock) {
    TImage image;
    image.Le32(0, 0, 3).Put(0, 4, std::string(508, 'H')).Blocks(3);
    auto memo = Open<TMemoFile>(image);
    memo->PutLine(-1, "ab");
    memo->PutLine(-1, "");
    EXPECT_EQ(memo->WriteMemo(0), 3);
    EXPECT_EQ(memo->BlockCount, 1);
    const TBytes bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 4 * B);
    EXPECT_EQ(Le32At(bytes, 0), 4u);
    EXPECT_EQ(BlockText(bytes, 0, 4, 508), std::string(508, 'H'));
    EXPECT_EQ(BlockText(bytes, 3, 0, B), "ab\r\n\r\n\x1A\x1A" + std::string(B - 8, '\0'));
    EXPECT_FALSE(memo->Locked);
}

TEST_F(MemoFileTest, Dbase3RewriteStaysWhenItFitsAndMovesWhenLonger) {
    TImage image;
    image.Le32(0, 0, 4).Put(1, 0, std::string(600, 'a') + "\x1A").Put(3, 0, "x\x1A").Blocks(4);
    auto memo = Open<TMemoFile>(image);
    memo->ReadMemo(1);
    memo->PutLine(-1, "one more line");
    EXPECT_EQ(memo->WriteMemo(1), 1);
    EXPECT_EQ(Le32At(FileBytes(), 0), 4u);
    memo->ReadMemo(1);
    EXPECT_EQ(memo->LineCount(), 10);
    EXPECT_EQ(memo->GetLine(9), "one more line");

    memo->ReadMemo(3);
    memo->PutLine(-1, std::string(200, 'b'));
    memo->PutLine(-1, std::string(200, 'c'));
    memo->PutLine(-1, std::string(200, 'd'));
    EXPECT_EQ(memo->WriteMemo(3), 4);
    EXPECT_EQ(memo->BlockCount, 2);
    const TBytes bytes = FileBytes();
    EXPECT_EQ(Le32At(bytes, 0), 6u);
    EXPECT_EQ(BlockText(bytes, 3, 0, 2), "x\x1A");
    memo->ReadMemo(4);
    EXPECT_EQ(memo->LineCount(), 1 + 3 * 3);
}

// Where the end marks fall at the end of a block: a text of 511 bytes keeps one of them,
// one of 512 bytes puts both into a block of their own.
TEST_F(MemoFileTest, Dbase3EndMarksAtTheBlockEnd) {
    struct TCase {
        std::size_t LastLine; // after four lines of 100 characters (408 bytes)
        std::size_t Blocks;
        std::string EndBytes; // from byte 508 of the first block on
    };
    for (const TCase& c :
         {TCase{100, 1, std::string("\r\n\x1A\x1A", 4)}, TCase{101, 1, std::string("0\r\n\x1A", 4)},
          TCase{102, 2, std::string("00\r\n", 4)}}) {
        TImage image;
        image.Le32(0, 0, 1).Blocks(1);
        auto memo = Open<TMemoFile>(image);
        for (int i = 0; i < 4; ++i)
            memo->PutLine(-1, std::string(100, 'a' + char(i)));
        memo->PutLine(-1, std::string(c.LastLine, '0'));
        EXPECT_EQ(memo->WriteMemo(0), 1);
        EXPECT_EQ(memo->BlockCount, c.Blocks);
        const TBytes bytes = FileBytes();
        ASSERT_EQ(bytes.size(), (1 + c.Blocks) * B);
        EXPECT_EQ(BlockText(bytes, 1, 508, 4), c.EndBytes) << c.LastLine;
        if (c.Blocks == 2) {
            EXPECT_EQ(BlockText(bytes, 2, 0, 3), std::string("\x1A\x1A\0", 3));
        }
        memo->ReadMemo(1);
        EXPECT_EQ(memo->LineCount(), 4 * 2 + 2) << c.LastLine;
    }
}

// Wrapped lines are written with soft returns and read back as the same lines.
TEST_F(MemoFileTest, WrittenMemoReadsBackAsTheSameLines) {
    const std::string text = SampleText(3000, 11);
    TImage image;
    image.Le32(0, 0, 10).Put(1, 0, text + "\x1A").Blocks(10);
    auto memo = Open<TMemoFile>(image);
    memo->ReadMemo(1);
    const std::vector<TMemoLine> lines = LinesOf(*memo);
    ASSERT_GT(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.Tag == S; }), 0);
    const std::int32_t block = memo->WriteMemo(0);
    EXPECT_EQ(block, 10);
    EXPECT_NE(BlockText(FileBytes(), 10, 0, B).find("\x8D\n"), std::string::npos);
    memo->ReadMemo(block);
    EXPECT_EQ(LinesOf(*memo), lines);
}

// A header whose next free block is 0 would put the memo over the header itself.
TEST_F(MemoFileTest, Dbase3NextFreeBlockZeroDoesNotOverwriteTheHeader) {
    for (const std::size_t blocks : {0u, 1u, 3u}) {
        TImage image;
        image.Blocks(blocks);
        if (blocks == 3) image.Put(1, 0, "kept\x1A");
        auto memo = Open<TMemoFile>(image);
        memo->PutLine(-1, "new");
        const std::int32_t expected = std::max<std::int32_t>(1, std::int32_t(blocks));
        EXPECT_EQ(memo->WriteMemo(0), expected) << blocks;
        const TBytes bytes = FileBytes();
        EXPECT_EQ(Le32At(bytes, 0), std::uint32_t(expected + 1));
        memo->ReadMemo(expected);
        EXPECT_EQ(LinesOf(*memo), (std::vector<TMemoLine>{{H, "new"}}));
        if (blocks == 3) {
            EXPECT_EQ(BlockText(bytes, 1, 0, 5), "kept\x1A");
        }
    }
}

// --- Writing, dBASE IV -------------------------------------------------------------------

TEST_F(MemoFileTest, Dbase4NewMemoWithoutFreeRunsGoesAtTheEnd) {
    TImage image;
    image.Le32(0, 0, 2).Put(0, 8, std::string(504, 'H')).Memo4(1, "old").Blocks(2);
    auto memo = Open<TMemoFile4>(image);
    memo->PutLine(-1, "Hello");
    EXPECT_EQ(memo->WriteMemo(0), 2);
    const TBytes bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 3 * B);
    EXPECT_EQ(Le32At(bytes, 0), 3u);
    EXPECT_EQ(BlockText(bytes, 0, 8, 504), std::string(504, 'H'));
    EXPECT_EQ(BlockText(bytes, 2, 0, B),
              std::string("\xFF\xFF\x08\x00\x0F\x00\x00\x00Hello\r\n", 15) +
                  std::string(B - 15, '\0'));
    memo->ReadMemo(2);
    EXPECT_EQ(LinesOf(*memo), (std::vector<TMemoLine>{{H, "Hello"}}));
    EXPECT_EQ(memo->BlockCount, 1);
}

// Free list: head 2 -> run at 2 of 1 block -> run at 5 of `count` blocks -> end (12).
struct TFitCase {
    std::uint32_t Count;   // blocks of the second run
    std::int32_t Placed;   // where a memo of 2 blocks goes
    std::uint32_t Link2;   // next of the run at 2 afterwards
    std::uint32_t FileEnd; // file size in blocks afterwards
    std::uint32_t Link5;   // next of the run at 5 afterwards, when it is still free
};

class MemoFitTest : public MemoFileTest, public ::testing::WithParamInterface<TFitCase> {};

TEST_P(MemoFitTest, FirstFitInTheFreeList) {
    const TFitCase& c = GetParam();
    TImage image;
    image.Le32(0, 0, 2).Le32(2, 0, 5).Le32(2, 4, 1).Le32(5, 0, 12).Le32(5, 4, c.Count);
    image.Blocks(12);
    auto memo = Open<TMemoFile4>(image);
    memo->PutLine(-1, std::string(250, 'm'));
    memo->PutLine(-1, std::string(250, 'n'));
    EXPECT_EQ(memo->WriteMemo(0), c.Placed);
    EXPECT_EQ(memo->BlockCount, 2);
    const TBytes bytes = FileBytes();
    EXPECT_EQ(bytes.size(), c.FileEnd * B);
    EXPECT_EQ(Le32At(bytes, 0), 2u);
    EXPECT_EQ(Le32At(bytes, 2 * B), c.Link2);
    if (c.Link5 != 0) {
        EXPECT_EQ(Le32At(bytes, 5 * B), c.Link5);
    }
    if (c.Count > 2) {
        // The rest of the run stays free after the memo, with the run's old next.
        EXPECT_EQ(Le32At(bytes, 7 * B), 12u);
        EXPECT_EQ(Le32At(bytes, 7 * B + 4), c.Count - 2);
    }
    memo->ReadMemo(c.Placed);
    EXPECT_EQ(memo->LineCount(), 2 * 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoFitTest,
                         ::testing::Values(TFitCase{4, 5, 7, 12, 0}, TFitCase{2, 5, 12, 12, 0},
                                           TFitCase{1, 12, 5, 14, 14}));

TEST_F(MemoFileTest, Dbase4RewriteReleasesAndReusesTheBlocks) {
    TImage image;
    image.Le32(0, 0, 4).Le32(0, 4, 0x12345678).Memo4(1, std::string(600, 'a')).Memo4(3, "b");
    image.Blocks(4);
    auto memo = Open<TMemoFile4>(image);
    memo->PutLine(-1, "short now");
    EXPECT_EQ(memo->WriteMemo(1), 1);
    TBytes bytes = FileBytes();
    // Released as a run of 2 at the head, the memo took its first block.
    EXPECT_EQ(Le32At(bytes, 0), 2u);
    EXPECT_EQ(Le32At(bytes, 4), 0u);
    EXPECT_EQ(Le32At(bytes, 2 * B), 4u);
    EXPECT_EQ(Le32At(bytes, 2 * B + 4), 1u);
    memo->ReadMemo(1);
    EXPECT_EQ(LinesOf(*memo), (std::vector<TMemoLine>{{H, "short now"}}));

    // The memo at 3 grows to 2 blocks: the run of 1 does not fit, the end does.
    memo->ReadMemo(3);
    memo->PutLine(-1, std::string(255, 'c'));
    memo->PutLine(-1, std::string(255, 'd'));
    EXPECT_EQ(memo->WriteMemo(3), 4);
    bytes = FileBytes();
    EXPECT_EQ(bytes.size(), 6 * B);
    EXPECT_EQ(Le32At(bytes, 0), 3u);
    EXPECT_EQ(Le32At(bytes, 3 * B), 2u);
    EXPECT_EQ(Le32At(bytes, 3 * B + 4), 1u);
    EXPECT_EQ(Le32At(bytes, 2 * B), 6u);
}

// Releasing a block that holds no memo (twice released, or a wrong number) lists nothing:
// it would overwrite the block and could link the free list into a cycle.
TEST_F(MemoFileTest, Dbase4ReleaseOfANonMemoChangesNothing) {
    TImage image;
    image.Le32(0, 0, 3).Put(2, 0, "not a memo").Blocks(3);
    auto memo = Open<TMemoFile4>(image);
    memo->PutLine(-1, "new");
    EXPECT_EQ(memo->WriteMemo(2), 3);
    const TBytes bytes = FileBytes();
    EXPECT_EQ(BlockText(bytes, 2, 0, 10), "not a memo");
    EXPECT_EQ(Le32At(bytes, 0), 4u);
}

// A free list that leaves the file or runs in a cycle ends where it breaks.
TEST_F(MemoFileTest, Dbase4DamagedFreeListEndsWhereItBreaks) {
    struct TCase {
        const char* Name;
        std::uint32_t Head, Next1, Count1;
    };
    for (const TCase& c : {TCase{"head past the end", 9, 0, 0}, TCase{"head 0", 0, 0, 0},
                           TCase{"cycle", 1, 1, 1}, TCase{"link past the end", 1, 50, 1}}) {
        TImage image;
        image.Le32(0, 0, c.Head).Le32(1, 0, c.Next1).Le32(1, 4, c.Count1).Blocks(3);
        auto memo = Open<TMemoFile4>(image);
        memo->PutLine(-1, std::string(250, 'x'));
        memo->PutLine(-1, std::string(250, 'y'));
        EXPECT_EQ(memo->WriteMemo(0), 3) << c.Name;
        const TBytes bytes = FileBytes();
        EXPECT_EQ(bytes.size(), 5 * B) << c.Name;
        const bool viaRun = c.Head == 1;
        EXPECT_EQ(Le32At(bytes, viaRun ? B : 0), 5u) << c.Name;
    }
}

TEST_F(MemoFileTest, Dbase4FileWithoutHeaderGetsOne) {
    auto memo = Open<TMemoFile4>(TImage{});
    memo->PutLine(-1, "first");
    EXPECT_EQ(memo->WriteMemo(0), 1);
    const TBytes bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 2 * B);
    EXPECT_EQ(Le32At(bytes, 0), 2u);
    EXPECT_EQ(BlockText(bytes, 0, 4, B - 4), std::string(B - 4, '\0'));
    memo->ReadMemo(1);
    EXPECT_EQ(LinesOf(*memo), (std::vector<TMemoLine>{{H, "first"}}));
}

// --- The write lock ----------------------------------------------------------------------

TEST_F(MemoFileTest, WriteLockRefusedTenTimesIsAnError) {
    TImage image;
    image.Le32(0, 0, 1).Blocks(1);
    auto memo = Open<TRecording<TMemoFile>>(image);
    ASSERT_TRUE(memo->Shared);
    TDiskFile other(Path(), kMemoOpenMode);
    other.Reset(kMemoBlockSize);
    ASSERT_EQ(other.Lock(0, 1), 0);

    memo->PutLine(-1, "written anyway");
    EXPECT_EQ(memo->WriteMemo(0), 1);
    EXPECT_EQ(memo->Errors, (TErrors{{5, 6102}}));
    memo->ReadMemo(1);
    EXPECT_EQ(memo->LineCount(), 1);

    TMemoFile plain(Name, 0x83);
    plain.OpenMemo();
    plain.PutLine(-1, "x");
    EXPECT_RUN_ERROR(plain.WriteMemo(0), 5);

    other.Unlock();
    memo->Errors.clear();
    EXPECT_EQ(memo->WriteMemo(0), 2);
    EXPECT_EQ(memo->Errors, TErrors{});
    EXPECT_FALSE(memo->Locked);
}

// --- Generated memo files ----------------------------------------------------------------

// The generator lays memos out byte for byte as WriteMemo does, and the reader gives its
// texts back; memo lengths around the block boundaries of both layouts.
TEST_F(MemoFileTest, GeneratedMemoFilesMatchTheWriterAndRead) {
    using tablegen::TDbtLayout;
    for (const TDbtLayout layout : {TDbtLayout::Dbase3, TDbtLayout::Dbase4}) {
        const bool four = layout == TDbtLayout::Dbase4;
        for (const std::size_t lines : {1u, 2u, 3u, 4u, 5u, 9u}) {
            // Lines of 100 characters and one that brings the text near a block boundary
            // (4 lines: 510 to 512 bytes for dBASE III, 503 to 505 for dBASE IV's header).
            for (const std::size_t rest : {0u, 93u, 94u, 95u, 100u, 101u, 102u, 103u, 104u}) {
                std::vector<std::string> texts(lines, std::string(100, 'q'));
                texts.push_back(std::string(rest, 'r'));
                std::string text;
                for (const std::string& t : texts)
                    text += t + "\r\n";

                std::vector<std::uint32_t> blocks;
                const TBytes generated = tablegen::BuildDbt(layout, {text}, &blocks);
                ASSERT_EQ(blocks, std::vector<std::uint32_t>{1});

                TImage empty;
                empty.Le32(0, 0, 1).Blocks(1);
                Write(empty);
                std::unique_ptr<TMemoFile> memo;
                if (four) {
                    memo = std::make_unique<TMemoFile4>(Name, 0x8B);
                } else {
                    memo = std::make_unique<TMemoFile>(Name, 0x83);
                }
                memo->OpenMemo();
                memo->SetWidth(kMaxMemoWidth);
                for (const std::string& t : texts)
                    memo->PutLine(-1, t);
                EXPECT_EQ(memo->WriteMemo(0), 1);
                EXPECT_EQ(FileBytes(), generated) << (four ? "IV " : "III ") << text.size();

                memo->ReadMemo(1);
                std::vector<TMemoLine> expected;
                for (const std::string& t : texts)
                    expected.push_back({H, t});
                EXPECT_EQ(LinesOf(*memo), expected) << text.size();
            }
        }
    }
}

TEST_F(MemoFileTest, StreamedMemoFileEqualsTheOneBuiltInMemory) {
    using tablegen::TDbtLayout;
    for (const TDbtLayout layout : {TDbtLayout::Dbase3, TDbtLayout::Dbase4}) {
        std::vector<std::string> texts;
        for (unsigned i = 0; i < 3000; ++i)
            texts.push_back(SampleText(i % 7 == 0 ? 0 : i, i));
        std::vector<std::uint32_t> blocks;
        const TBytes built = tablegen::BuildDbt(layout, texts, &blocks);
        tablegen::TDbtWriter writer(Path(), layout);
        std::vector<std::uint32_t> streamed;
        for (const std::string& t : texts)
            streamed.push_back(writer.Add(t));
        ASSERT_TRUE(writer.Finish());
        EXPECT_EQ(streamed, blocks);
        EXPECT_EQ(FileBytes(), built);
    }
}

// A generated product table of each layout: every record's memo field names its memo, which
// reads as the generated text.
TEST_F(MemoFileTest, GeneratedProductTableWithMemos) {
    using tablegen::TDbtLayout;
    for (const TDbtLayout layout : {TDbtLayout::Dbase3, TDbtLayout::Dbase4}) {
        const bool four = layout == TDbtLayout::Dbase4;
        ASSERT_TRUE(tablegen::WriteProductTableWithMemos(Name, 40, 5, layout, 1500));
        TDbfTable table(Name);
        table.Open();
        EXPECT_EQ(table.Version, four ? 0x8B : 0x83);
        ASSERT_EQ(table.RecCount, 40);
        std::unique_ptr<TMemoFile> memo;
        if (four) {
            memo = std::make_unique<TMemoFile4>(Name, table.Version);
        } else {
            memo = std::make_unique<TMemoFile>(Name, table.Version);
        }
        memo->OpenMemo();
        for (std::int32_t r = 1; r <= table.RecCount; ++r) {
            table.GoTo(r);
            const std::string text = tablegen::ProductMemoText(5, std::uint64_t(r - 1), 1500);
            ASSERT_GE(text.size(), 1500u);
            ASSERT_NE(text.find("\x8D\n"), std::string::npos);
            memo->ReadMemo(std::stoi(table.GetString("ARTICLE")));
            EXPECT_EQ(LinesOf(*memo), WrapMemoText(text, kDefaultMemoWidth)) << r;
        }
        memo->Close();
        table.Close();
    }
}

} // namespace
} // namespace merk
