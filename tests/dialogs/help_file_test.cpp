// Help files: parsing topics and references, reporting problems, laying out lines.
#include "dialogs/help_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace merk::ui {
namespace {

// Parses help text into topics and checks their paragraphs, references, problems and laid-out
// lines. Text enters through FromText or from a file on disk. A paragraph's reference spans hold a
// column, a length and an index into the topic's Targets, and those targets are positions in
// Topics(), not context numbers. Layout then breaks the paragraphs to a width and gives each line
// its own spans, with the same reference index.
constexpr std::string_view kSample = R"(; a comment before the first topic

.topic 0,1 start
Welcome to the
program.   Read about {Merkato tables:merkato} or {topic 5:5}.

 Fixed   line with {a ref:start}
..dot line
; comments inside a topic are ignored too

.topic 4 Merkato
Merkato help with {{braces} and a {time: 10:30:start}.
.topic 5
)";

// The bar ends each line instead of separating two, so an empty line shows up as a second bar in a
// row.
std::string Dump(const THelpLayout& lines) {
    std::string out;
    for (const THelpLine& l : lines) {
        out += l.Text;
        out += '|';
    }
    return out;
}

// Copies the targets into a plain vector, which can be compared with a literal list.
std::vector<std::size_t> TargetsOf(const THelpTopic& t) {
    return {t.Targets.begin(), t.Targets.end()};
}

TEST(HelpFile, ParsesTopicsParagraphsAndReferences) {
    const THelpFile f = THelpFile::FromText(kSample);
    EXPECT_TRUE(f.IsOpen());
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(f.Problems().empty()) << f.Problems().front().Message;
    // Three topics serve four contexts, because ".topic 0,1" gives one topic two numbers; the
    // address comparison below confirms that they share it.
    ASSERT_EQ(f.Topics().size(), 3u);
    EXPECT_TRUE(f.HasTopic(0) && f.HasTopic(1) && f.HasTopic(4) && f.HasTopic(5));
    EXPECT_EQ(&f.GetTopic(1), &f.GetTopic(0));

    const THelpTopic& start = f.GetTopic(0);
    ASSERT_EQ(start.Paragraphs.size(), 4u);
    EXPECT_TRUE(start.Paragraphs[0].Wrap);
    EXPECT_EQ(start.Paragraphs[0].Text,
              "Welcome to the program.   Read about Merkato tables or topic 5.");
    // "Welcome to the program." takes 23 columns, three blanks and "Read about " another 14, so
    // the first reference starts at 37. It is 14 long, and " or " puts the second at 55.
    EXPECT_EQ(start.Paragraphs[0].Refs, (std::vector<THelpRefSpan>{{37, 14, 0}, {55, 7, 1}}));
    EXPECT_FALSE(start.Paragraphs[1].Wrap);
    EXPECT_EQ(start.Paragraphs[1].Text, "");
    EXPECT_EQ(start.Paragraphs[2].Text, " Fixed   line with a ref");
    // A doubled point at the start of a line stands for one literal point, where a single one
    // would begin a directive.
    EXPECT_EQ(start.Paragraphs[3].Text, ".dot line");
    // Contexts 4 and 5 are the topics at positions 1 and 2. The last target comes from the fixed
    // line, as references are numbered through the whole topic.
    EXPECT_EQ(TargetsOf(start), (std::vector<std::size_t>{1, 2, 0}));

    // Names ignore case; the last colon separates the target.
    const THelpTopic& merkato = f.GetTopic(4);
    EXPECT_EQ(merkato.Name, "Merkato");
    EXPECT_EQ(merkato.Paragraphs.at(0).Text, "Merkato help with {braces} and a time: 10:30.");
    EXPECT_EQ(TargetsOf(merkato), (std::vector<std::size_t>{0}));

    EXPECT_TRUE(f.GetTopic(5).Paragraphs.empty());
    EXPECT_EQ(f.GetTopic(99).Paragraphs.at(0).Text, "No help is available for this item.");
    // An unknown context yields an index one past the last topic, so it must not be used to index
    // Topics() unchecked.
    EXPECT_EQ(f.TopicIndex(99), f.Topics().size());
}

TEST(HelpFile, ReportsProblemsWithLineNumbersAndKeepsTheRest) {
    struct Case {
        const char* Text;
        int Line;
        const char* Message;
    };
    const Case cases[] = {
        {"stray\n.topic 0\nok", 1, "text before the first topic"},
        {".topic\nx", 1, "a topic needs context numbers from 0 to 65535"},
        {".topic 70000\nx", 1, "a topic needs context numbers from 0 to 65535"},
        {".topic 1,x\nx", 1, "a topic needs context numbers from 0 to 65535"},
        {".topic 0\na\n.topic 0\nb", 3, "context 0 has a topic already"},
        {".topic 0 a!b\nx", 1, "malformed topic name"},
        {".topic 0 one\n.topic 1 ONE\nx", 2, "topic name \"ONE\" is taken already"},
        {".topic 0\n.title x", 2, "unknown directive"},
        {".topic 0\nsee {open", 2, "a '{' without its '}'"},
        {".topic 0\nsee {nothing}", 2, "a reference without ':' and target"},
        {".topic 0\nsee {:0}", 2, "a reference without text"},
        {".topic 0\n\nsee {x:9}", 3, "no topic \"9\" for a reference"},
        {".topic 0\nsee {x:nowhere}", 2, "no topic \"nowhere\" for a reference"},
    };
    for (const Case& c : cases) {
        const THelpFile f = THelpFile::FromText(c.Text);
        // Exactly one problem also means no follow-up reports: after a bad ".topic" line, the text
        // below it is not reported as stray. The assertion stops the test before [0] could read an
        // empty list.
        ASSERT_EQ(f.Problems().size(), 1u) << c.Text;
        EXPECT_EQ(f.Problems()[0].Line, c.Line) << c.Text;
        EXPECT_EQ(f.Problems()[0].Message, c.Message) << c.Text;
    }
    // An unresolved reference stays as plain text; a long line is cut to 255.
    const THelpFile f = THelpFile::FromText(".topic 0\nsee {x:9} now\r\n " + std::string(300, 'a'));
    const THelpTopic& t = f.GetTopic(0);
    EXPECT_EQ(t.Paragraphs[0].Text, "see x now");
    EXPECT_TRUE(t.Paragraphs[0].Refs.empty());
    EXPECT_EQ(t.Paragraphs[1].Text.size(), 255u);
    EXPECT_EQ(f.Problems().back().Line, 3);
}

TEST(HelpTopic, WrapsParagraphsKeepsFixedLinesAndReferencesWhole) {
    const THelpFile f = THelpFile::FromText(".topic 0\n"
                                            "one two three {four five:0} six\n"
                                            "\n"
                                            " fixed line that is longer than ten\n"
                                            "\tx\n"
                                            "abcdefghijklmnopqrstuvwxy {abcdefghijklmn:0}\n");
    // At width 10 "one two" has no room for " three", and "four five" moves down as a whole
    // because it is a reference. The fixed line keeps its full length, the tab becomes eight
    // blanks, and the word of 25 letters is split into 10, 10 and 5.
    const auto lines = f.GetTopic(0).Layout(10);
    EXPECT_EQ(Dump(lines), "one two|three|four five|six||"
                           " fixed line that is longer than ten|        x|"
                           "abcdefghij|klmnopqrst|uvwxy|abcdefghij|klmn|");
    // Columns count from the start of the laid-out line: 0 here, though the reference is at 14 in
    // its paragraph.
    EXPECT_EQ(lines[2].Refs, (std::vector<THelpRefSpan>{{0, 9, 0}}));
    EXPECT_TRUE(lines[1].Refs.empty());
    // A reference longer than the width is cut, each piece marked as the same reference.
    EXPECT_EQ(lines[10].Refs, (std::vector<THelpRefSpan>{{0, 10, 1}}));
    EXPECT_EQ(lines[11].Refs, (std::vector<THelpRefSpan>{{0, 4, 1}}));
    // Wide enough, the paragraph is one line and the reference sits at its column.
    const auto wide = f.GetTopic(0).Layout(80);
    EXPECT_EQ(wide[0].Text, "one two three four five six");
    EXPECT_EQ(wide[0].Refs, (std::vector<THelpRefSpan>{{14, 9, 0}}));
}

TEST(HelpFile, OpensOnlyReadableFiles) {
    namespace fs = std::filesystem;
    const merk::test::TTempDir tmp("merk_help");
    const fs::path& dir = tmp.Path;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is opened below.
    std::ofstream(dir / "T.HLP") << ".topic 3\nHello.\n";
    EXPECT_TRUE(THelpFile((dir / "T.HLP").string()).IsOpen());
    EXPECT_EQ(THelpFile((dir / "T.HLP").string()).GetTopic(3).Paragraphs.at(0).Text, "Hello.");
    EXPECT_FALSE(THelpFile((dir / "MISSING.HLP").string()).IsOpen());
    EXPECT_FALSE(THelpFile(dir.string()).IsOpen());
}

TEST(HelpFile, ShippedHelpFileHasTheProgramsTopicsAndNoProblems) {
    const THelpFile f(std::string(MERK_SOURCE_DIR) + "/samples/EXTRACT.HLP");
    ASSERT_TRUE(f.IsOpen());
    for (const THelpProblem& p : f.Problems())
        ADD_FAILURE() << p.Line << ": " << p.Message;
    for (std::uint16_t ctx : {0, 2, 4, 5})
        EXPECT_TRUE(f.HasTopic(ctx)) << ctx;
    // Every topic fits the help window's width when laid out, and none is empty.
    for (const THelpTopic& t : f.Topics()) {
        EXPECT_FALSE(t.Paragraphs.empty());
        // Layout does not break fixed lines, so this fails when one in the shipped file is wider
        // than 58.
        for (const THelpLine& l : t.Layout(58))
            EXPECT_LE(l.Text.size(), 58u) << l.Text;
    }
}

// References that lead nowhere become plain text and the others keep their targets, however
// they are mixed in one paragraph.
TEST(HelpFile, ManyUnknownReferencesAmongKnownOnes) {
    std::string text = ".topic 0 start\n";
    std::string expected;
    std::vector<THelpRefSpan> spans;
    for (int i = 0; i < 3000; ++i) {
        // One in three is known: 1000 references keep their targets and 2000 are reported.
        const bool known = i % 3 == 1;
        text += known ? "{k:start}\n" : "{u:none}\n"; // lines of a paragraph join with blanks
        // The span is taken before its text is appended, so expected.size() is its column. The
        // first known reference, at i = 1, gives {2, 1, 0} and the next, at i = 4, gives {8, 1,
        // 1}; unknown ones use up no index.
        if (known)
            spans.push_back({static_cast<int>(expected.size()), 1, static_cast<int>(spans.size())});
        expected += known ? "k " : "u ";
    }
    // Blanks stand only between the joined lines, so the last one goes.
    expected.pop_back();
    const THelpFile f = THelpFile::FromText(text);
    ASSERT_EQ(f.Topics().size(), 1u);
    const THelpTopic& topic = f.Topics()[0];
    ASSERT_EQ(topic.Paragraphs.size(), 1u);
    // The joined paragraph has 5999 characters: the limit of 255 applies to a line of the file,
    // not to a paragraph.
    EXPECT_EQ(topic.Paragraphs[0].Text, expected);
    EXPECT_EQ(topic.Paragraphs[0].Refs, spans);
    EXPECT_EQ(topic.NumRefs(), 1000);
    EXPECT_EQ(f.Problems().size(), 2000u);
}

// A help file that is a pipe, a device or a directory is not opened, and nothing waits on it.
TEST(HelpFile, OnlyARegularFileOpens) {
    const merk::test::TTempDir tmp("merk_help_kinds");
    const std::filesystem::path& dir = tmp.Path;
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(mkfifo((dir / "pipe.hlp").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "dir.hlp");
    std::ofstream(dir / "real.hlp") << ".topic 0\nHello\n";
    std::filesystem::create_symlink(dir / "real.hlp", dir / "link.hlp");
    EXPECT_FALSE(THelpFile((dir / "pipe.hlp").string()).IsOpen());
    EXPECT_FALSE(THelpFile((dir / "dir.hlp").string()).IsOpen());
    // This device never reports an end, so reading it to the end would not finish.
    EXPECT_FALSE(THelpFile("/dev/zero").IsOpen());
    EXPECT_TRUE(THelpFile((dir / "real.hlp").string()).IsOpen());
    // A link is judged by what it points to.
    EXPECT_TRUE(THelpFile((dir / "link.hlp").string()).IsOpen());
}

} // namespace
} // namespace merk::ui
