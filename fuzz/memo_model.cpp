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

constexpr std::int64_t kBlockHeader = 8;

std::string_view Text(std::span<const std::uint8_t> dbt, std::int64_t from, std::int64_t to) {
    const auto size = static_cast<std::int64_t>(dbt.size());
    from = std::clamp<std::int64_t>(from, 0, size);
    to = std::clamp<std::int64_t>(to, from, size);
    return {reinterpret_cast<const char*>(dbt.data()) + from, std::size_t(to - from)};
}

bool IsBreak(std::uint8_t c) {
    return c == ' ' || c == '-';
}

// The wrap rule taken one byte at a time, kept apart from the memo file's own wrapping so
// that the two check each other: a carriage return ends a line, an end mark the memo, a soft
// return joins two lines with one blank (none after a blank or hyphen, none at the start of a
// line), a line feed is nothing; a line that grows past the width is broken after its last
// blank or hyphen, or after `Width` characters.
std::vector<TMemoLine> Wrapped(std::string_view text, std::uint16_t requestedWidth) {
    const std::size_t width = ClampMemoWidth(requestedWidth);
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
        lines.push_back({kSoftLineEnd, line.substr(0, at)});
        line.erase(0, at);
    };
    for (const char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c == kMemoEndMark) {
            if (!line.empty()) lines.push_back({kHardLineEnd, line});
            return lines;
        }
        if (c == kMemoCarriageReturn) {
            lines.push_back({kHardLineEnd, line});
            line.clear();
        } else if (c == kMemoSoftReturn) {
            if (!line.empty() && !IsBreak(static_cast<std::uint8_t>(line.back()))) add(' ');
        } else if (c != kMemoLineFeed) {
            add(c);
        }
    }
    if (!line.empty()) lines.push_back({kHardLineEnd, line});
    return lines;
}

} // namespace

TExpectedMemo ExpectedMemo(std::span<const std::uint8_t> dbt, bool dBase4, std::int64_t block,
                           std::uint16_t width) {
    TExpectedMemo memo;
    const auto size = static_cast<std::int64_t>(dbt.size());
    if (block <= 0 || block * kMemoBlockSize >= size) return memo;
    const std::int64_t start = block * kMemoBlockSize;
    std::string_view text = Text(dbt, start, size);
    if (dBase4) {
        const std::uint8_t* head = dbt.data() + start;
        // The signature on the bytes the file has, however few.
        for (std::int64_t i = 0; i < std::min<std::int64_t>(size - start, 2); ++i) {
            if (head[i] != 0xFF) {
                memo.Code = 1005;
                return memo;
            }
        }
        if (size - start < kBlockHeader) return memo;
        const auto offset = static_cast<std::int16_t>(head[2] | head[3] << 8);
        if (offset < 0 || offset >= kMemoBlockSize) {
            memo.Code = 1005;
            return memo;
        }
        // Signed 32 bits: a length of 0x80000000 or more is negative, no text.
        const std::int64_t length =
            static_cast<std::int32_t>(std::uint32_t(head[4]) | std::uint32_t(head[5]) << 8 |
                                      std::uint32_t(head[6]) << 16 | std::uint32_t(head[7]) << 24);
        if (length <= offset) return memo;
        text = Text(dbt, start + offset, start + length);
    }
    memo.Lines = Wrapped(text, width);
    return memo;
}

int KeptCode(const TExpectedMemo& memo) {
    if (memo.Code != 0) return memo.Code;
    return memo.Lines.size() > std::size_t(MaxListSize) ? leListFull : 0;
}

void TLineCollector::AddLine(std::uint8_t tag, std::string_view text) {
    if (text.size() > Width + 1) Fail("memo line wider than the width");
    Lines.push_back({tag, std::string(text)});
}

void CheckMemo(const TExpectedMemo& expected, const std::vector<TMemoLine>& read) {
    if (read == expected.Lines) return;
    std::fprintf(stderr, "memo read as %zu lines, expected %zu\n", read.size(),
                 expected.Lines.size());
    for (std::size_t i = 0; i < std::max(read.size(), expected.Lines.size()); ++i) {
        const bool r = i < read.size();
        const bool e = i < expected.Lines.size();
        if (r && e && read[i] == expected.Lines[i]) continue;
        std::fprintf(stderr, "line %zu: read [%d] \"%s\", expected [%d] \"%s\"\n", i + 1,
                     r ? read[i].Tag : -1, r ? read[i].Text.c_str() : "",
                     e ? expected.Lines[i].Tag : -1, e ? expected.Lines[i].Text.c_str() : "");
        break;
    }
    Fail("memo read otherwise than its bytes say");
}

} // namespace merk::fuzz
