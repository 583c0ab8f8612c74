// The wrap rule of memo text: the bytes of a memo become lines of at most a given width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace merk {

// End tags of a line: a hard line end found in the text, and a line ended by wrapping.
inline constexpr std::uint8_t kHardLineEnd = 13;
inline constexpr std::uint8_t kSoftLineEnd = 141;

// Bytes of memo text with a meaning of their own.
inline constexpr std::uint8_t kMemoEndMark = 0x1A;
inline constexpr std::uint8_t kMemoSoftReturn = 0x8D;
inline constexpr std::uint8_t kMemoLineFeed = 0x0A;
inline constexpr std::uint8_t kMemoCarriageReturn = 0x0D;

// A wrap width is kept within what a line of at most 255 characters can hold: the line being
// assembled may reach the width plus one character before it is broken.
inline constexpr std::uint16_t kMinMemoWidth = 1;
inline constexpr std::uint16_t kMaxMemoWidth = 254;

std::uint16_t ClampMemoWidth(std::uint16_t width);

// Receives each finished line with its end tag. The text is valid only during the call.
class TMemoLineSink {
  public:
    virtual void AddLine(std::uint8_t tag, std::string_view text) = 0;
    // False for a sink that keeps no line: the memo is then read whole, as its wrap reads
    // it, so that what reading it meets is met, but not wrapped.
    virtual bool WantsLines() const { return true; }

  protected:
    ~TMemoLineSink() = default;
};

// Takes the text of a memo as the memo file reads it, in pieces: Begin, Feed while not
// AtEnd, Finish. The wrap is one; a copy of the text, to be wrapped later, is another.
class TMemoTextTaker {
  public:
    virtual void Begin(std::uint16_t width) = 0;
    virtual std::size_t Feed(const std::uint8_t* data, std::size_t size) = 0;
    virtual void Finish() = 0;
    virtual bool AtEnd() const = 0;

  protected:
    ~TMemoTextTaker() = default;
};

// Assembles lines from memo text that may arrive in pieces (block by block). A hard line end
// (0x0D) always ends a line, an end mark (0x1A) ends the memo, a soft return (0x8D) joins two
// lines with one blank, 0x0A is ignored, every other byte is a character. A line that grows
// past the width is broken after its last blank or hyphen, or after `width` characters when it
// has none; such a line ends with the tag 141, every other line with 13.
class TMemoWrap final : public TMemoTextTaker {
  public:
    explicit TMemoWrap(TMemoLineSink& sink) : Sink_(&sink) {}

    // The sink of the lines from now on.
    void SetSink(TMemoLineSink& sink) { Sink_ = &sink; }

    // Starts a new memo; the width is clamped into kMinMemoWidth .. kMaxMemoWidth.
    void Begin(std::uint16_t width) override;

    // Takes bytes of text up to and including an end mark; returns how many it took. After
    // the end mark AtEnd is true and further bytes are not taken.
    std::size_t Feed(const std::uint8_t* data, std::size_t size) override;

    // Ends the memo where its text stops without an end mark (a dBASE IV memo at its length,
    // or text cut off by the end of the file): the line being assembled, if not empty, becomes
    // the last line with tag 13.
    void Finish() override;

    bool AtEnd() const override { return Ended_; }

  private:
    void Append(std::uint8_t c) { LineBuf[LineLen++] = c; }
    void EmitLine(std::uint8_t tag, int length);
    void Wrap();

    TMemoLineSink* Sink_;
    std::uint8_t LineBuf[kMaxMemoWidth + 1] = {};
    int LineLen = 0;
    int Width = 70;
    bool Ended_ = false;
};

// The text of one memo as the memo file would have fed it to the wrap, appended to a
// caller's byte store, so that it can be wrapped later, on another thread: the bytes up to and
// including the first end mark. A memo longer than `limit` bytes is not kept: only Cut is set.
class TMemoTextCopy final : public TMemoTextTaker {
  public:
    TMemoTextCopy(std::string& store, std::size_t limit) : Store_(&store), Limit_(limit) {}

    void Begin(std::uint16_t width) override;
    std::size_t Feed(const std::uint8_t* data, std::size_t size) override;
    void Finish() override { Ended_ = true; }
    bool AtEnd() const override { return Ended_; }

    // Whether Begin was called (a memo without text is not begun), with its width, clamped
    // as the wrap clamps it; 0 when not begun.
    bool Begun = false;
    std::uint16_t Width = 0;
    bool Cut = false;
    // Where the memo's text starts in the store.
    std::size_t Start = 0;

  private:
    std::string* Store_;
    std::size_t Limit_;
    bool Ended_ = false;
};

// Takes the text of a memo as TMemoTextCopy does, up to and including the first end mark, but
// keeps none of it: reading a memo through it costs no more memory than its blocks' buffer,
// however long the memo.
class TMemoTextDrop final : public TMemoTextTaker {
  public:
    void Begin(std::uint16_t) override { Ended_ = false; }
    std::size_t Feed(const std::uint8_t* data, std::size_t size) override;
    void Finish() override { Ended_ = true; }
    bool AtEnd() const override { return Ended_; }

  private:
    bool Ended_ = false;
};

// Hands the lines of a memo copied by TMemoTextCopy to `wrap`'s sink, as the memo file would
// have: nothing for a width of 0, a memo not begun.
void WrapMemoCopy(TMemoWrap& wrap, std::uint16_t width, std::string_view text);

// A line of a wrapped memo, for callers that want the whole result at once.
struct TMemoLine {
    std::uint8_t Tag = kHardLineEnd;
    std::string Text;
    bool operator==(const TMemoLine&) const = default;
};

// Wraps a whole memo text: the lines up to its first end mark, or up to the end of `text`.
std::vector<TMemoLine> WrapMemoText(std::string_view text, std::uint16_t width);

} // namespace merk
