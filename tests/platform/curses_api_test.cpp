// Binding the terminal library at run time: what a missing library or a missing call says.
#include "platform/curses_api.h"

#include <gtest/gtest.h>

namespace merk {
namespace {

TEST(CursesApi, AMissingLibraryOrCallIsAProblemInWords) {
    struct TCase {
        const char* Library;
        std::string Problem;
    } cases[] = {
        {"libmerk-no-such-library.so.0",
         "the terminal library cannot be loaded (libmerk-no-such-library.so.0: cannot open shared "
         "object file: No such file or directory)"},
        // The C library is found but has none of the curses calls.
        {"libc.so.6", "the terminal library libc.so.6 has no beep"},
    };
    for (const TCase& c : cases) {
        std::string problem;
        EXPECT_EQ(LoadCurses(c.Library, problem), nullptr) << c.Library;
        EXPECT_EQ(problem, c.Problem);
    }
}

TEST(CursesApi, TheBuildsLibraryBindsEveryCall) {
    std::string problem;
    const TCursesApi* api = LoadCurses(MERK_CURSES_LIBRARY, problem);
    ASSERT_NE(api, nullptr) << problem;
    EXPECT_NE(api->Newterm, nullptr);
    EXPECT_NE(api->Stdscr, nullptr);
}

} // namespace
} // namespace merk
