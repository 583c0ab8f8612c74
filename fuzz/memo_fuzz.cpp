// Fuzz target of the memo file alone: every block of a damaged .DBT read as a memo, checked
// against what its bytes say, and counted; then memos written into it and read back. Each
// use is a program run of its own.
//
// Input: byte 0 options (bit 0: dBASE IV layout, else dBASE III; bits 1-3: the width; bit 4:
// write memos; bit 5: read-ahead on), bytes 1-4 a block number read besides the blocks of the file
// and used as the memo a write replaces (little-endian, signed), the rest the .DBT file.
#include "fuzz_support.h"
#include "memo_model.h"

#include "dbase/memo_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace merk;

// Set on the object as they are, without clamping: the object must clamp them itself.
constexpr std::array<std::uint16_t, 8> kWidths = {70, 56, 72, 78, 1, 254, 0, 65535};

// Blocks of the file read one by one at most; the rest is left to the block number.
constexpr std::int64_t kMaxBlocks = 16;

struct TOptions {
    bool DBase4 = false;
    std::uint16_t Width = kDefaultMemoWidth;
    bool Write = false;
    bool ReadAhead = false;
};

// Over two blocks, so that writing it takes a run of blocks in either layout.
const std::vector<std::string> kWrittenLines = {"first line",          "",
                                                std::string(250, 'x'), "a - line",
                                                std::string(250, 'y'), std::string(250, 'z'),
                                                std::string(250, 'w'), "last line"};

// The lines of the memo just read into the memo file's own list.
std::vector<TMemoLine> LinesOf(TMemoFile& memo) {
    fuzz::TLineCollector lines(memo.Width);
    for (std::int16_t n = 0; n < memo.LineCount(); ++n) {
        std::string text = memo.GetLine(n);
        lines.AddLine(memo.LineTag, text);
    }
    return std::move(lines.Lines);
}

// Writes the fixed lines as the memo at `block` (0: a new memo) and reads them back: a memo
// just written must read as it was written, however damaged the rest of the file is.
void WriteAndReadBack(TMemoFile& memo, std::int32_t block) {
    memo.ClearLines();
    for (const std::string& line : kWrittenLines)
        memo.PutLine(-1, line);
    const std::int32_t at = memo.WriteMemo(block);
    if (at <= 0) fuzz::Fail("a memo of text was written as no memo");
    const std::uint16_t width = memo.Width;
    memo.Width = kMaxMemoWidth;
    memo.ReadMemo(at);
    memo.Width = width;
    if (memo.LineCount() != std::int16_t(kWrittenLines.size()))
        fuzz::Fail("memo read back with other lines");
    for (std::int16_t n = 0; n < memo.LineCount(); ++n) {
        if (memo.GetLine(n) != kWrittenLines[std::size_t(n)])
            fuzz::Fail("memo read back with another text");
    }
}

// Opens the memo file as its table would and runs `use` on it as a program of its own, so
// that a run-time error (a damaged dBASE IV block header) ends only that use; returns the
// exit code it ended with.
int WithMemo(const TOptions& options, const std::function<void(TMemoFile&)>& use) {
    return fuzz::RunInput([&] {
        const std::string name = fuzz::TFuzzDir::Get().Path("M");
        std::unique_ptr<TMemoFile> memo = options.DBase4 ? std::make_unique<TMemoFile4>(name, 0x8B)
                                                         : std::make_unique<TMemoFile>(name, 0x83);
        memo->OpenMemo();
        memo->Width = options.Width;
        memo->SetReadAhead(options.ReadAhead);
        use(*memo);
        memo->Close();
    });
}

void Exercise(std::span<const std::uint8_t> dbt, const TOptions& options, std::int32_t extra) {
    const std::int64_t blocks = std::min<std::int64_t>(
        (static_cast<std::int64_t>(dbt.size()) + kMemoBlockSize - 1) / kMemoBlockSize, kMaxBlocks);
    // Every block of the file, one past its end (no memo) and the input's block number, each
    // read by a memo file of its own.
    std::vector<std::int32_t> reads;
    for (std::int64_t b = 0; b <= blocks; ++b)
        reads.push_back(static_cast<std::int32_t>(b));
    reads.push_back(extra);
    std::vector<fuzz::TExpectedMemo> expected;
    for (const std::int32_t block : reads) {
        expected.push_back(fuzz::ExpectedMemo(dbt, options.DBase4, block, options.Width));
        const fuzz::TExpectedMemo& memo = expected.back();
        const int code = WithMemo(options, [&](TMemoFile& file) {
            // Handed on as wrapped, as the converters take them; then kept in the list.
            fuzz::TLineCollector handed(file.Width);
            file.ReadMemoLines(block, handed);
            if (file.LineCount() != 0) fuzz::Fail("lines handed on were also kept");
            fuzz::CheckMemo(memo, handed.Lines);
            file.ReadMemo(block);
            fuzz::CheckMemo(memo, LinesOf(file));
            // Its callers count only the blocks of memos, never below block 1.
            if (block > 0) file.CountBlocks(block);
        });
        if (code != fuzz::KeptCode(memo)) {
            std::fprintf(stderr, "block %d: exit code %d, expected %d\n", block, code,
                         fuzz::KeptCode(memo));
            fuzz::Fail("memo read ended otherwise than expected");
        }
        // A damaged header names the memo file and the block.
        if (code == 1005 &&
            !fuzz::LastDetail().starts_with("M.DBT: block " + std::to_string(block) + ": "))
            fuzz::Fail("a damaged memo header without its memo file and block");
    }
    // The same memos again by one memo file, last first: nothing of one memo may stay behind
    // in the next.
    WithMemo(options, [&](TMemoFile& memo) {
        for (std::size_t i = reads.size(); i-- > 0;) {
            if (fuzz::KeptCode(expected[i]) != 0) continue;
            memo.ReadMemo(reads[i]);
            fuzz::CheckMemo(expected[i], LinesOf(memo));
        }
    });
    if (!options.Write) return;
    WithMemo(options, [extra](TMemoFile& memo) { WriteAndReadBack(memo, extra > 0 ? extra : 1); });
    WithMemo(options, [](TMemoFile& memo) { WriteAndReadBack(memo, 0); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInputReader input(data, size);
    const std::uint8_t flags = input.Byte();
    const auto extra = static_cast<std::int32_t>(input.Le32());
    const auto dbt = input.Rest();
    fuzz::TFuzzDir::Get().Put("M.DBT", dbt);
    TOptions options;
    options.DBase4 = flags & 1;
    options.Width = kWidths[(flags >> 1) & 7];
    options.Write = flags & 0x10;
    options.ReadAhead = flags & 0x20;
    Exercise(dbt, options, extra);
    return 0;
}
