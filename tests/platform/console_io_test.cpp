// Text made safe to show: control bytes always escaped, bytes that are no UTF-8 on a terminal
// only, and nothing escaped twice.
#include "platform/console_io.h"

#include <gtest/gtest.h>

#include <string>

namespace merk {
namespace {

TEST(SafeText, EscapesControlBytesAlwaysAndBytesNoUtf8OnATerminalOnly) {
    struct Case {
        std::string Text;
        std::string Piped; // for a pipe or a file
        std::string Shown; // for a terminal
    };
    const Case cases[] = {
        {"plain name.DBF", "plain name.DBF", "plain name.DBF"},
        {std::string("A\0B", 3), "A\\x00B", "A\\x00B"},
        {"A\x1b]0;owned\x07\x1b[2JB", "A\\x1b]0;owned\\x07\\x1b[2JB",
         "A\\x1b]0;owned\\x07\\x1b[2JB"},
        {"line\nforged\r\x7F", "line\\x0aforged\\x0d\\x7f", "line\\x0aforged\\x0d\\x7f"},
        // Valid UTF-8 is kept everywhere; a lone byte of another code page only for a pipe.
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"\x8E"
         "RZTE",
         "\x8E"
         "RZTE",
         "\\x8eRZTE"},
        {"cut \xE2\x82", "cut \xE2\x82", "cut \\xe2\\x82"},
        {"\xC0\x80", "\xC0\x80", "\\xc0\\x80"},
        // A C1 control in UTF-8 (U+009B, the one-byte CSI) acts on some terminals.
        {"\xC2\x9B"
         "2J",
         "\xC2\x9B"
         "2J",
         "\\xc2\\x9b2J"},
        // A backslash is text: kept, so that a line escaped again comes out the same.
        {"a\\b \\x1b", "a\\b \\x1b", "a\\b \\x1b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Piped);
        EXPECT_EQ(SafeText(c.Text, false), c.Piped);
        EXPECT_EQ(SafeText(c.Text, true), c.Shown);
        EXPECT_EQ(SafeText(SafeText(c.Text, true), true), c.Shown);
        EXPECT_EQ(SafeText(SafeText(c.Text, false), true), c.Shown);
    }
}

} // namespace
} // namespace merk
