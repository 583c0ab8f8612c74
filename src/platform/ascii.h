// ASCII case and blanks, one rule for every layer: only the letters a to z and A to Z change
// case, every other byte (code page 437 letters too) stays as it is.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace merk {

constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

inline std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

// Whether `a` and `b` are the same text with ASCII letters compared regardless of case.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiUpper(x) == AsciiUpper(y);
           });
}

// `s` without the bytes of `blanks` in front, behind, or on both sides.
constexpr std::string_view TrimFront(std::string_view s, std::string_view blanks = " ") {
    const std::size_t i = s.find_first_not_of(blanks);
    return i == s.npos ? std::string_view{} : s.substr(i);
}

constexpr std::string_view TrimBack(std::string_view s, std::string_view blanks = " ") {
    const std::size_t i = s.find_last_not_of(blanks);
    return i == s.npos ? std::string_view{} : s.substr(0, i + 1);
}

constexpr std::string_view Trim(std::string_view s, std::string_view blanks = " ") {
    return TrimBack(TrimFront(s, blanks), blanks);
}

} // namespace merk
