// The lists of kinds outside the program, the bash completion's and the manual page's, hold
// the kinds of the table of kinds, in its order: a kind added to the table and not to them,
// or left in them after it went, fails here.
#include "app/source_kinds.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace merk {
namespace {

using TList = std::vector<std::string>;

TList KindOptions() {
    TList options;
    for (const app::TSourceKind& kind : app::SourceKinds())
        options.push_back("--" + std::string(kind.Option));
    return options;
}

TList Words(std::string_view text) {
    TList words;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The text between the first `start` after `from` and the next `end`.
std::string Between(const std::string& text, std::string_view start, std::string_view end,
                    std::size_t from = 0) {
    const std::size_t a = text.find(start, from);
    if (a == std::string::npos) return {};
    const std::size_t b = text.find(end, a + start.size());
    return b == std::string::npos ? std::string()
                                  : text.substr(a + start.size(), b - a - start.size());
}

// An option as the manual page writes it, its dashes escaped.
std::string ManOption(std::string_view option) {
    std::string text;
    for (char c : option)
        text += c == '-' ? std::string("\\-") : std::string(1, c);
    return text;
}

TEST(KindLists, TheCompletionOffersTheKindsOfTheTable) {
    const std::string script = test::ReadFile(MERK_SOURCE_DIR "/packaging/bash-completion/merkext");
    ASSERT_FALSE(script.empty());
    // Every option: the kinds, then the others.
    const TList others = {"--check",      "--info", "--json",  "--salvage", "--memo",
                          "--output-dir", "--jobs", "--quiet", "--help",    "--version",
                          "-o",           "-j",     "-q",      "-h",        "-V"};
    TList all = KindOptions();
    all.insert(all.end(), others.begin(), others.end());
    EXPECT_EQ(Words(Between(script, "local opts=\"", "\"")), all);
    // The words that give the kind of the tables, and the kinds offered before one is given.
    TList given;
    for (const std::string& w : Words(Between(script, "case $word in", ")")))
        if (w != "|" && w != "--info") given.push_back(w);
    EXPECT_EQ(given, KindOptions());
    EXPECT_EQ(Words(Between(script, "local kinds=\"", "\"")), KindOptions());
}

TEST(KindLists, TheManualPageNamesTheKindsOfTheTable) {
    const std::string page = test::ReadFile(MERK_SOURCE_DIR "/docs/merkext.1.in");
    ASSERT_FALSE(page.empty());
    const TList kinds = KindOptions();
    const std::string synopsis = Between(page, ".SH SYNOPSIS\n", ".SH ");
    const std::string options = Between(page, ".SH OPTIONS\n", ".SH ");
    std::string choice = ".BR ";
    std::string either; // "--a or --b", as the page's sentences give it
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string kind = ManOption(kinds[i]);
        // A synopsis line of its own, and an entry among the options.
        EXPECT_NE(synopsis.find(".B " + kind + "\n.IR TABLE ...\n"), std::string::npos) << kind;
        const std::string name(app::SourceKinds()[i].Name);
        EXPECT_NE(options.find(".TP\n.B " + kind + "\nConvert " + name + " product tables.\n"),
                  std::string::npos)
            << kind;
        choice += (i > 0 ? " | " : "") + kind;
        if (i + 1 < kinds.size())
            either += ".B " + kind + (i + 2 < kinds.size() ? ",\n" : "\nor\n");
        else
            either += ".BR " + kind + " ";
    }
    EXPECT_NE(synopsis.find(choice + "\n"), std::string::npos) << choice;
    // No kind beyond the table's: every converting synopsis line and option entry is one.
    std::size_t entries = 0;
    for (std::size_t at = 0; (at = options.find(" product tables.\n", at)) != std::string::npos;
         ++at)
        ++entries;
    EXPECT_EQ(entries, kinds.size());
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = synopsis.find("\n.IR TABLE ...\n", at)) != std::string::npos;
         ++at)
        ++lines;
    // The conversions' lines, the salvage's, the check's and --info's.
    EXPECT_EQ(lines, kinds.size() + 3);
    // The sentences that list the kinds: the command-line mode, --check, --salvage, the
    // completion.
    std::size_t sentences = 0;
    for (std::size_t at = 0; (at = page.find(either, at)) != std::string::npos; ++at)
        ++sentences;
    EXPECT_EQ(sentences, 4u) << either;
}

} // namespace
} // namespace merk
