// Text assembled in memory line by line, the lines ended by CR LF.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace merk {

// Lines are copied into one buffer. What does not fit goes to Overflow: here the buffer
// grows; an output file writes what it holds instead (TTextFile).
class TTextBuffer {
  public:
    TTextBuffer() = default;
    virtual ~TTextBuffer() = default;
    TTextBuffer(const TTextBuffer&) = delete;
    TTextBuffer& operator=(const TTextBuffer&) = delete;

    // A text that fits into the buffer is only copied there: these run for every line.
    void Write(std::string_view text) {
        if (text.size() > Cap_ - Fill_ || Cap_ == 0) return Overflow(text);
        Copy(Buf_.get() + Fill_, text);
        Fill_ += text.size();
    }
    // text followed by CR LF
    void WriteLn(std::string_view text) {
        if (text.size() + 2 > Cap_ - Fill_) {
            Overflow(text);
            Overflow("\r\n");
            return;
        }
        char* at = Buf_.get() + Fill_;
        Copy(at, text);
        at[text.size()] = '\r';
        at[text.size() + 1] = '\n';
        Fill_ += text.size() + 2;
    }
    void WriteLn() { WriteLn({}); }
    // Two texts followed by CR LF.
    void WriteLn(std::string_view first, std::string_view second) {
        if (first.size() + second.size() + 2 > Cap_ - Fill_) {
            Write(first);
            WriteLn(second);
            return;
        }
        char* at = Buf_.get() + Fill_;
        Copy(at, first);
        at += first.size();
        Copy(at, second);
        at[second.size()] = '\r';
        at[second.size() + 1] = '\n';
        Fill_ += first.size() + second.size() + 2;
    }

    // What the buffer holds.
    std::string_view View() const { return {Buf_.get(), Fill_}; }
    std::size_t Size() const { return Fill_; }
    // Drops what was written after the first `size` bytes.
    void Truncate(std::size_t size) { Fill_ = std::min(Fill_, size); }
    // Empties the buffer; its room is kept for the next texts.
    void Clear() { Fill_ = 0; }
    // Makes room for `size` bytes in all, so that filling it up to there moves nothing.
    void Reserve(std::size_t size);

  protected:
    // Takes a text that does not fit into the room left.
    virtual void Overflow(std::string_view text);

    // Copies a text into the buffer. Most are a line's few dozen characters, copied in
    // steps of 16 bytes, the last one overlapping: the library's copy costs more to call.
    static void Copy(char* to, std::string_view text) {
        const std::size_t n = text.size();
        const char* from = text.data();
        if (n > 64 || n < 8) {
            std::copy_n(from, n, to);
        } else if (n >= 16) {
            for (std::size_t k = 0; k + 16 < n; k += 16)
                std::memcpy(to + k, from + k, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        } else {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        }
    }

    // Fill_ of the Cap_ bytes of Buf_ are taken.
    std::unique_ptr<char[]> Buf_;
    std::size_t Cap_ = 0;
    std::size_t Fill_ = 0;
};

} // namespace merk
