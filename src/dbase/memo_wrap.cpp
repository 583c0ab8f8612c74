// The wrap rule of memo text.
#include "dbase/memo_wrap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace merk {
namespace {

// Bytes that Feed looks at one by one; every other byte is a plain character.
constexpr std::array<bool, 256> MakeControlTable() {
    std::array<bool, 256> table{};
    table[MemoEndMark] = true;
    table[MemoSoftReturn] = true;
    table[MemoLineFeed] = true;
    table[MemoCarriageReturn] = true;
    return table;
}
constexpr std::array<bool, 256> IsControl = MakeControlTable();

bool IsBreakChar(std::uint8_t c) {
    return c == ' ' || c == '-';
}

// The number of plain characters at the start of data[0 .. n). Each of the four control
// bytes has bits 5 and 6 clear, as have few characters of text: eight bytes at a time are
// tested for that, and only those candidates are looked up.
std::size_t PlainRun(const std::uint8_t* data, std::size_t n) {
    constexpr std::uint64_t Bits56 = 0x6060606060606060;
    constexpr std::uint64_t High = 0x8080808080808080;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        // Per byte, bits 5 and 6 plus 0x60 carry into bit 7 exactly when one of them is set.
        std::uint64_t candidates = ~((word & Bits56) + Bits56) & High;
        while (candidates != 0) {
            const int bit = std::endian::native == std::endian::little
                                ? std::countr_zero(candidates)
                                : std::countl_zero(candidates);
            const std::size_t at = i + static_cast<std::size_t>(bit / 8);
            if (IsControl[data[at]]) return at;
            // Drop this candidate: its byte's bit 7 (the lowest set bit, or the highest).
            candidates &= std::endian::native == std::endian::little
                              ? candidates - 1
                              : ~(std::uint64_t{1} << (63 - bit));
        }
    }
    for (; i < n; ++i) {
        if (IsControl[data[i]]) return i;
    }
    return n;
}

// Where a line of `length` characters, one more than the width, is broken: after its last
// blank or hyphen (which may be the overflowing character itself), else after `width`.
int BreakAt(const std::uint8_t* line, int length, int width) {
    for (int k = length; k >= 1; --k) {
        if (IsBreakChar(line[k - 1])) return k;
    }
    return width;
}

} // namespace

std::uint16_t ClampMemoWidth(std::uint16_t width) {
    return std::clamp(width, MinMemoWidth, MaxMemoWidth);
}

void TMemoWrap::Begin(std::uint16_t width) {
    Width = ClampMemoWidth(width);
    LineLen = 0;
    Ended = false;
}

void TMemoWrap::EmitLine(std::uint8_t tag, int length) {
    Sink.AddLine(tag, std::string_view(reinterpret_cast<const char*>(LineBuf),
                                       static_cast<std::size_t>(length)));
}

// Called when the line holds Width + 1 characters.
void TMemoWrap::Wrap() {
    const int p = BreakAt(LineBuf, LineLen, Width);
    EmitLine(SoftLineEnd, p);
    std::memmove(LineBuf, LineBuf + p, static_cast<std::size_t>(LineLen - p));
    LineLen -= p;
}

// A line that starts in `data` and ends there too is passed on from `data` itself; only a
// line that spans two pieces, or holds a soft return or a lone line feed, is assembled in
// LineBuf. Both ways give the lines of the rule taken byte by byte.
std::size_t TMemoWrap::Feed(const std::uint8_t* data, std::size_t size) {
    const auto text = [data](std::size_t at, std::size_t length) {
        return std::string_view(reinterpret_cast<const char*>(data + at), length);
    };
    const std::size_t lineMax = static_cast<std::size_t>(Width) + 1;
    std::size_t i = 0;
    while (i < size && !Ended) {
        if (LineLen == 0) {
            const std::size_t look = std::min(size - i, lineMax);
            const std::size_t n = PlainRun(data + i, look);
            if (n == lineMax) {
                const auto p =
                    static_cast<std::size_t>(BreakAt(data + i, static_cast<int>(n), Width));
                Sink.AddLine(SoftLineEnd, text(i, p));
                i += p;
                continue;
            }
            if (n < look) {
                const std::uint8_t c = data[i + n];
                if (c == MemoCarriageReturn || c == MemoEndMark) {
                    if (c == MemoCarriageReturn || n > 0) Sink.AddLine(HardLineEnd, text(i, n));
                    Ended = c == MemoEndMark;
                    i += n + 1;
                    continue;
                }
                if (c == MemoLineFeed && n == 0) {
                    ++i;
                    continue;
                }
            }
            // The piece ends inside the line, or a soft return or line feed follows: the
            // characters go into the line buffer, the control byte is taken below.
            std::memcpy(LineBuf, data + i, n);
            LineLen = static_cast<int>(n);
            i += n;
            if (i == size) break;
        }
        const std::uint8_t c = data[i];
        if (!IsControl[c]) {
            // A run of plain characters goes in at once, up to the one that overflows the
            // width; the result is the same as taking them one at a time.
            const std::size_t room = lineMax - static_cast<std::size_t>(LineLen);
            const std::size_t n = PlainRun(data + i, std::min(room, size - i));
            std::memcpy(LineBuf + LineLen, data + i, n);
            LineLen += static_cast<int>(n);
            i += n;
            if (LineLen > Width) Wrap();
            continue;
        }
        ++i;
        switch (c) {
        case MemoEndMark:
            Ended = true;
            if (LineLen > 0) EmitLine(HardLineEnd, LineLen);
            LineLen = 0;
            break;
        case MemoSoftReturn:
            if (LineLen > 0 && !IsBreakChar(LineBuf[LineLen - 1])) Append(' ');
            break;
        case MemoCarriageReturn:
            EmitLine(HardLineEnd, LineLen);
            LineLen = 0;
            break;
        default: // line feed
            break;
        }
        if (LineLen > Width) Wrap();
    }
    return i;
}

void TMemoWrap::Finish() {
    if (Ended) return;
    Ended = true;
    if (LineLen > 0) EmitLine(HardLineEnd, LineLen);
    LineLen = 0;
}

namespace {

class TCollectSink final : public TMemoLineSink {
  public:
    void AddLine(std::uint8_t tag, std::string_view text) override {
        Lines.push_back(TMemoLine{tag, std::string(text)});
    }
    std::vector<TMemoLine> Lines;
};

} // namespace

std::vector<TMemoLine> WrapMemoText(std::string_view text, std::uint16_t width) {
    TCollectSink sink;
    TMemoWrap wrap(sink);
    wrap.Begin(width);
    wrap.Feed(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    wrap.Finish();
    return std::move(sink.Lines);
}

} // namespace merk
