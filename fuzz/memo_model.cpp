// The expected result of reading a memo, from the bytes of the whole file.
#include "memo_model.h"

#include "dbase/memo_file.h"
#include "dbase/ptr_list.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace merk::fuzz {

namespace {

constexpr std::int64_t BlockHeader = 8;

std::string_view Text(std::span<const std::uint8_t> Dbt, std::int64_t From, std::int64_t To) {
    const auto size = static_cast<std::int64_t>(Dbt.size());
    From = std::clamp<std::int64_t>(From, 0, size);
    To = std::clamp<std::int64_t>(To, From, size);
    return {reinterpret_cast<const char*>(Dbt.data()) + From, std::size_t(To - From)};
}

bool IsBreak(std::uint8_t c) {
    return c == ' ' || c == '-';
}

// The wrap rule taken one byte at a time, kept apart from the memo file's own wrapping so
// that the two check each other: a carriage return ends a line, an end mark the memo, a soft
// return joins two lines with one blank (none after a blank or hyphen, none at the start of a
// line), a line feed is nothing; a line that grows past the width is broken after its last
// blank or hyphen, or after `Width` characters.
std::vector<TMemoLine> Wrapped(std::string_view Text, std::uint16_t Width) {
    const std::size_t width = ClampMemoWidth(Width);
    std::vector<TMemoLine> lines;
    std::string line;
    const auto add = [&](std::uint8_t c) {
        line.push_back(static_cast<char>(c));
        if (line.size() <= width) return;
        std::size_t at = width;
        for (std::size_t k = line.size(); k >= 1; --k) {
            if (IsBreak(static_cast<std::uint8_t>(line[k - 1]))) {
                at = k;
                break;
            }
        }
        lines.push_back({SoftLineEnd, line.substr(0, at)});
        line.erase(0, at);
    };
    for (const char ch : Text) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c == MemoEndMark) {
            if (!line.empty()) lines.push_back({HardLineEnd, line});
            return lines;
        }
        if (c == MemoCarriageReturn) {
            lines.push_back({HardLineEnd, line});
            line.clear();
        } else if (c == MemoSoftReturn) {
            if (!line.empty() && !IsBreak(static_cast<std::uint8_t>(line.back()))) add(' ');
        } else if (c != MemoLineFeed) {
            add(c);
        }
    }
    if (!line.empty()) lines.push_back({HardLineEnd, line});
    return lines;
}

} // namespace

TExpectedMemo ExpectedMemo(std::span<const std::uint8_t> Dbt, bool DBase4, std::int64_t Block,
                           std::uint16_t Width) {
    TExpectedMemo memo;
    const auto size = static_cast<std::int64_t>(Dbt.size());
    if (Block <= 0 || Block * MemoBlockSize >= size) return memo;
    const std::int64_t start = Block * MemoBlockSize;
    std::string_view text = Text(Dbt, start, size);
    if (DBase4) {
        const std::uint8_t* head = Dbt.data() + start;
        // The signature on the bytes the file has, however few.
        for (std::int64_t i = 0; i < std::min<std::int64_t>(size - start, 2); ++i) {
            if (head[i] != 0xFF) {
                memo.Code = 1005;
                return memo;
            }
        }
        if (size - start < BlockHeader) return memo;
        const auto offset = static_cast<std::int16_t>(head[2] | head[3] << 8);
        if (offset < 0 || offset >= MemoBlockSize) {
            memo.Code = 1005;
            return memo;
        }
        // Signed 32 bits: a length of 0x80000000 or more is negative, no text.
        const std::int64_t length =
            static_cast<std::int32_t>(std::uint32_t(head[4]) | std::uint32_t(head[5]) << 8 |
                                      std::uint32_t(head[6]) << 16 | std::uint32_t(head[7]) << 24);
        if (length <= offset) return memo;
        text = Text(Dbt, start + offset, start + length);
    }
    memo.Lines = Wrapped(text, Width);
    return memo;
}

int KeptCode(const TExpectedMemo& Memo) {
    if (Memo.Code != 0) return Memo.Code;
    return Memo.Lines.size() > std::size_t(MaxListSize) ? leListFull : 0;
}

void TLineCollector::AddLine(std::uint8_t Tag, std::string_view Text) {
    if (Text.size() > Width + 1) Fail("memo line wider than the width");
    Lines.push_back({Tag, std::string(Text)});
}

void CheckMemo(const TExpectedMemo& Expected, const std::vector<TMemoLine>& Read) {
    if (Read == Expected.Lines) return;
    std::fprintf(stderr, "memo read as %zu lines, expected %zu\n", Read.size(),
                 Expected.Lines.size());
    for (std::size_t i = 0; i < std::max(Read.size(), Expected.Lines.size()); ++i) {
        const bool r = i < Read.size();
        const bool e = i < Expected.Lines.size();
        if (r && e && Read[i] == Expected.Lines[i]) continue;
        std::fprintf(stderr, "line %zu: read [%d] \"%s\", expected [%d] \"%s\"\n", i + 1,
                     r ? Read[i].Tag : -1, r ? Read[i].Text.c_str() : "",
                     e ? Expected.Lines[i].Tag : -1, e ? Expected.Lines[i].Text.c_str() : "");
        break;
    }
    Fail("memo read otherwise than its bytes say");
}

} // namespace merk::fuzz
