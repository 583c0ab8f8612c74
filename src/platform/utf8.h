// UTF-8 taken apart into characters: the one decoder of names of files and paths, of the
// command line's texts and of what is typed.
#pragma once

#include <cstddef>
#include <string_view>

namespace merk {

// The code of a unit that is no character of UTF-8 (above every code point).
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// One unit of UTF-8 text: a well-formed sequence and its code point, or one byte where the
// text is not valid UTF-8 (an overlong form, a surrogate, a code above U+10FFFF, a stray
// continuation byte, a sequence cut short); such a byte, of another code page say, stays a
// unit of its own and the next unit starts right after it.
struct TUtf8Char {
    std::size_t Length = 1;
    char32_t Code = kNotUtf8;
    // The text ends inside a sequence that is well formed so far (more bytes may follow).
    bool Cut = false;

    bool Valid() const { return Code != kNotUtf8; }
};

// The unit that starts at byte `at` of `text` (`at` < `text.size()`).
TUtf8Char Utf8CharAt(std::string_view text, std::size_t at);

} // namespace merk
