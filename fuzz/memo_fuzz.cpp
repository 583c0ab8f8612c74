// Fuzz target of the memo file alone: every block of a damaged .DBT read as a memo and
// counted, then memos written into it and read back, each as a program run of its own.
//
// Input: byte 0 options (bit 0: dBASE IV layout, else dBASE III; bits 1-3: the width; bit 4:
// write memos), bytes 1-4 a block number read besides the blocks of the file and used as the
// memo a write replaces (little-endian, signed), the rest the .DBT file.
#include "fuzz_support.h"

#include "dbase/memo_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace merk;

// Set on the object as they are, without clamping: the object must clamp them itself.
constexpr std::array<std::uint16_t, 8> Widths = {70, 56, 72, 78, 1, 254, 0, 65535};

// Blocks of the file read one by one at most; the rest is left to the block number.
constexpr std::int64_t MaxBlocks = 64;

const std::vector<std::string> WrittenLines = {"first line", "", std::string(200, 'x'),
                                               "last - line"};

void CheckLines(TMemoFile& memo) {
    const std::size_t width = ClampMemoWidth(memo.Width);
    for (std::int16_t n = 0; n < memo.LineCount(); ++n) {
        // A wrapped line may keep the blank after its last word beyond the width.
        if (memo.GetLine(n).size() > width + 1) fuzz::Fail("memo line wider than the width");
    }
}

// Writes the fixed lines as the memo at `Block` (0: a new memo) and reads them back: a memo
// just written must read as it was written, however damaged the rest of the file is.
void WriteAndReadBack(TMemoFile& memo, std::int32_t Block) {
    memo.ClearLines();
    for (const std::string& line : WrittenLines)
        memo.PutLine(-1, line);
    const std::int32_t at = memo.WriteMemo(Block);
    if (at <= 0) fuzz::Fail("a memo of text was written as no memo");
    const std::uint16_t width = memo.Width;
    memo.Width = MaxMemoWidth;
    memo.ReadMemo(at);
    memo.Width = width;
    if (memo.LineCount() != std::int16_t(WrittenLines.size()))
        fuzz::Fail("memo read back with other lines");
    for (std::int16_t n = 0; n < memo.LineCount(); ++n) {
        if (memo.GetLine(n) != WrittenLines[std::size_t(n)])
            fuzz::Fail("memo read back with another text");
    }
}

// Opens the memo file as its table would and runs `Use` on it as a program of its own, so
// that a run-time error (a damaged dBASE IV block header) ends only that use.
void WithMemo(bool dBase4, std::uint16_t width, const std::function<void(TMemoFile&)>& Use) {
    fuzz::RunInput([&] {
        const std::string name = fuzz::TFuzzDir::Get().Path("M");
        std::unique_ptr<TMemoFile> memo = dBase4 ? std::make_unique<TMemoFile4>(name, 0x8B)
                                                 : std::make_unique<TMemoFile>(name, 0x83);
        memo->OpenMemo();
        memo->Width = width;
        Use(*memo);
        memo->Close();
    });
}

void ReadAndCount(TMemoFile& memo, std::int32_t block) {
    memo.ReadMemo(block);
    CheckLines(memo);
    memo.CountBlocks(block);
}

void Exercise(bool dBase4, std::uint16_t width, bool write, std::int32_t extra, std::size_t size) {
    const std::int64_t blocks = std::min<std::int64_t>(
        (static_cast<std::int64_t>(size) + MemoBlockSize - 1) / MemoBlockSize, MaxBlocks);
    // One block past the end of the file as well: that is no memo.
    for (std::int64_t b = 0; b <= blocks; ++b) {
        WithMemo(dBase4, width,
                 [b](TMemoFile& memo) { ReadAndCount(memo, static_cast<std::int32_t>(b)); });
    }
    WithMemo(dBase4, width, [extra](TMemoFile& memo) { ReadAndCount(memo, extra); });
    if (!write) return;
    WithMemo(dBase4, width,
             [extra](TMemoFile& memo) { WriteAndReadBack(memo, extra > 0 ? extra : 1); });
    WithMemo(dBase4, width, [](TMemoFile& memo) { WriteAndReadBack(memo, 0); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInputReader input(data, size);
    const std::uint8_t options = input.Byte();
    const auto extra = static_cast<std::int32_t>(input.Le32());
    const auto dbt = input.Rest();
    fuzz::TFuzzDir::Get().Put("M.DBT", dbt);
    const bool dBase4 = options & 1;
    const std::uint16_t width = Widths[(options >> 1) & 7];
    const bool write = options & 0x10;
    Exercise(dBase4, width, write, extra, dbt.size());
    return 0;
}
