// The wrap rule of memo text.
#include "dbase/memo_wrap.h"

#include "platform/short_copy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <experimental/simd>

namespace merk {
namespace {

namespace stdx = std::experimental;

// Bytes that Feed looks at one by one; every other byte is a plain character.
constexpr std::array<bool, 256> MakeControlTable() {
    std::array<bool, 256> table{};
    table[kMemoEndMark] = true;
    table[kMemoSoftReturn] = true;
    table[kMemoLineFeed] = true;
    table[kMemoCarriageReturn] = true;
    return table;
}
constexpr std::array<bool, 256> kIsControl = MakeControlTable();

bool IsBreakChar(std::uint8_t c) {
    return c == ' ' || c == '-';
}

// Text is searched 16 bytes at a time; the few bytes at the end of a piece one by one.
constexpr std::size_t kBlockSize = 16;
using TBlock = stdx::fixed_size_simd<std::uint8_t, kBlockSize>;

TBlock LoadBlock(const std::uint8_t* data) {
    return TBlock(data, stdx::element_aligned);
}

// The number of plain characters at the start of data[0 .. n). The four control bytes have
// bit 3 set and bits 5 and 6 clear, as have few characters of text: blocks are searched for
// such bytes, and each one found is looked up.
std::size_t PlainRun(const std::uint8_t* data, std::size_t n) {
    std::size_t i = 0;
    while (i + kBlockSize <= n) {
        const TBlock b = LoadBlock(data + i);
        const auto candidate = (b & TBlock(0x68)) == TBlock(0x08);
        if (!stdx::any_of(candidate)) {
            i += kBlockSize;
            continue;
        }
        const std::size_t at = i + static_cast<std::size_t>(stdx::find_first_set(candidate));
        if (kIsControl[data[at]]) return at;
        i = at + 1;
    }
    for (; i < n; ++i) {
        if (kIsControl[data[i]]) return i;
    }
    return n;
}

// Where a line of `length` characters, one more than the width, is broken: after its last
// blank or hyphen (which may be the overflowing character itself), else after `width`.
int BreakAt(const std::uint8_t* line, int length, int width) {
    int end = length;
    for (; end >= static_cast<int>(kBlockSize); end -= static_cast<int>(kBlockSize)) {
        const TBlock b = LoadBlock(line + end - static_cast<int>(kBlockSize));
        const auto found = b == TBlock(std::uint8_t{' '}) || b == TBlock(std::uint8_t{'-'});
        if (stdx::any_of(found))
            return end - static_cast<int>(kBlockSize) + stdx::find_last_set(found) + 1;
    }
    for (int k = end; k >= 1; --k) {
        if (IsBreakChar(line[k - 1])) return k;
    }
    return width;
}

} // namespace

std::uint16_t ClampMemoWidth(std::uint16_t width) {
    return std::clamp(width, kMinMemoWidth, kMaxMemoWidth);
}

void TMemoWrap::Begin(std::uint16_t width) {
    Width = ClampMemoWidth(width);
    LineLen = 0;
    Ended_ = false;
}

void TMemoWrap::EmitLine(std::uint8_t tag, int length) {
    Sink_->AddLine(tag, std::string_view(reinterpret_cast<const char*>(LineBuf),
                                         static_cast<std::size_t>(length)));
}

// Called when the line holds Width + 1 characters.
void TMemoWrap::Wrap() {
    const int p = BreakAt(LineBuf, LineLen, Width);
    EmitLine(kSoftLineEnd, p);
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
    // The first control byte at or after i (size when there is none): found once for each
    // run of plain characters.
    std::size_t runEnd = PlainRun(data, size);
    while (i < size && !Ended_) {
        if (runEnd < i) runEnd = i + PlainRun(data + i, size - i);
        if (LineLen == 0) {
            while (runEnd - i >= lineMax) {
                const auto p =
                    static_cast<std::size_t>(BreakAt(data + i, static_cast<int>(lineMax), Width));
                Sink_->AddLine(kSoftLineEnd, text(i, p));
                i += p;
            }
            const std::size_t n = runEnd - i;
            if (runEnd < size) {
                const std::uint8_t c = data[runEnd];
                if (c == kMemoCarriageReturn || c == kMemoEndMark) {
                    if (c == kMemoCarriageReturn || n > 0) Sink_->AddLine(kHardLineEnd, text(i, n));
                    Ended_ = c == kMemoEndMark;
                    i = runEnd + 1;
                    // A line feed is ignored wherever it stands.
                    if (!Ended_ && i < size && data[i] == kMemoLineFeed) ++i;
                    continue;
                }
            }
            // The piece ends inside the line, or a soft return or line feed follows: the
            // characters go into the line buffer, the control byte is taken below.
            CopyShort(LineBuf, data + i, n);
            LineLen = static_cast<int>(n);
            i = runEnd;
            if (i == size) break;
        }
        if (i < runEnd) {
            // Plain characters go in at once, up to the one that overflows the width; the
            // result is the same as taking them one at a time.
            const std::size_t n = std::min(lineMax - static_cast<std::size_t>(LineLen), runEnd - i);
            CopyShort(LineBuf + LineLen, data + i, n);
            LineLen += static_cast<int>(n);
            i += n;
            if (LineLen > Width) {
                const int p = BreakAt(LineBuf, LineLen, Width);
                EmitLine(kSoftLineEnd, p);
                const auto rest = static_cast<std::size_t>(LineLen - p);
                LineLen = 0;
                // What is left of the line is the end of the characters just taken: the
                // line goes on from `data` itself.
                if (rest <= n) {
                    i -= rest;
                } else {
                    std::memmove(LineBuf, LineBuf + p, rest);
                    LineLen = static_cast<int>(rest);
                }
            }
            continue;
        }
        const std::uint8_t c = data[i++];
        switch (c) {
        case kMemoEndMark:
            Ended_ = true;
            if (LineLen > 0) EmitLine(kHardLineEnd, LineLen);
            LineLen = 0;
            break;
        case kMemoSoftReturn:
            if (LineLen > 0 && !IsBreakChar(LineBuf[LineLen - 1])) Append(' ');
            if (i < size && data[i] == kMemoLineFeed) ++i;
            break;
        case kMemoCarriageReturn:
            EmitLine(kHardLineEnd, LineLen);
            LineLen = 0;
            if (i < size && data[i] == kMemoLineFeed) ++i;
            break;
        default: // line feed
            break;
        }
        if (LineLen > Width) Wrap();
    }
    return i;
}

void TMemoWrap::Finish() {
    if (Ended_) return;
    Ended_ = true;
    if (LineLen > 0) EmitLine(kHardLineEnd, LineLen);
    LineLen = 0;
}

void TMemoTextCopy::Begin(std::uint16_t width) {
    Begun = true;
    Width = ClampMemoWidth(width);
    Cut = false;
    Ended_ = false;
    Start = Store_->size();
}

std::size_t TMemoTextCopy::Feed(const std::uint8_t* data, std::size_t size) {
    if (Ended_) return 0;
    const void* mark = std::memchr(data, kMemoEndMark, size);
    const std::size_t n =
        mark ? std::size_t(static_cast<const std::uint8_t*>(mark) - data) + 1 : size;
    if (Store_->size() - Start + n > Limit_) {
        Store_->resize(Start);
        Cut = true;
        Ended_ = true;
        return n;
    }
    Store_->append(reinterpret_cast<const char*>(data), n);
    Ended_ = mark != nullptr;
    return n;
}

std::size_t TMemoTextDrop::Feed(const std::uint8_t* data, std::size_t size) {
    if (Ended_) return 0;
    const void* mark = std::memchr(data, kMemoEndMark, size);
    Ended_ = mark != nullptr;
    return mark ? std::size_t(static_cast<const std::uint8_t*>(mark) - data) + 1 : size;
}

void WrapMemoCopy(TMemoWrap& wrap, std::uint16_t width, std::string_view text) {
    if (width == 0) return;
    wrap.Begin(width);
    wrap.Feed(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    wrap.Finish();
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
