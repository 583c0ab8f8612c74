// The wrap rule of memo text.
#include "dbase/memo_wrap.h"

#include <algorithm>
#include <array>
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

// Called when the line holds Width + 1 characters: it is broken after its last blank or
// hyphen (which may be the overflowing character itself), else after Width characters.
void TMemoWrap::Wrap() {
    int p = Width;
    for (int k = LineLen; k >= 1; --k) {
        if (IsBreakChar(LineBuf[k - 1])) {
            p = k;
            break;
        }
    }
    EmitLine(SoftLineEnd, p);
    std::memmove(LineBuf, LineBuf + p, static_cast<std::size_t>(LineLen - p));
    LineLen -= p;
}

std::size_t TMemoWrap::Feed(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size && !Ended) {
        const std::uint8_t c = data[i];
        if (!IsControl[c]) {
            // A run of plain characters goes in at once, up to the one that overflows the
            // width; the result is the same as taking them one at a time.
            const std::size_t room = static_cast<std::size_t>(Width + 1 - LineLen);
            std::size_t n = 1;
            while (n < room && i + n < size && !IsControl[data[i + n]])
                ++n;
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
