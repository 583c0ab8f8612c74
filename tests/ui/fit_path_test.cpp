// Paths and names shortened to a row by the cells their characters take.
#include "ui/fit_path.h"

#include <gtest/gtest.h>

#include <string>

namespace merk::ui {
namespace {

TEST(FitPath, KeepsTheEndCutBetweenCharacters) {
    struct Case {
        std::string Path;
        std::size_t Width;
        std::string Shown;
    };
    const Case cases[] = {
        {"/srv/DBF001.DBF", 15, "/srv/DBF001.DBF"},
        {"/srv/DBF001.DBF", 14, ".../DBF001.DBF"},
        // Counted by characters, not bytes: this fits.
        {"/Ünïcödé/DBF001.DBF", 19, "/Ünïcödé/DBF001.DBF"},
        {"/Ünïcödé/DBF001.DBF", 15, "...é/DBF001.DBF"},
        // A wide character that would stand half in the row is left out.
        {"/日本語/x.DBF", 11, "...語/x.DBF"},
        {"/日本語/x.DBF", 10, ".../x.DBF"},
        {"/abcdef", 3, "def"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitPath(c.Path, c.Width), c.Shown) << c.Path << " in " << c.Width;
}

TEST(FitName, CutNamesEndWithAnEllipsisAndKeepTheirMark) {
    struct Case {
        std::string Name;
        std::string Mark;
        int Width;
        std::string Shown;
    };
    const Case cases[] = {
        {"shop", "/", 15, "shop/"},
        {"Ünïcödé_dïrectory", "/", 15, "Ünïcödé_dïrec…/"},
        {"a_rather_long_name.dbf", "", 15, "a_rather_long_…"},
        {"日本語日本語日本語", "/", 10, "日本語日…/"},
        {"exactly_fifteen", "", 15, "exactly_fifteen"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitName(c.Name, c.Mark, c.Width), c.Shown) << c.Name << " in " << c.Width;
}

} // namespace
} // namespace merk::ui
