// The heap a help file takes, counted through this program's own operator new: parsing the
// largest file accepted and laying out its topics at the help window's width stays within a
// small multiple of the file's size, whatever the file is made of.
#include "heap_counter.h"
#include "help_cases.h"

#include "dialogs/help_viewer.h"

#include <gtest/gtest.h>

namespace merk::helpcases {
// The shape's name in the test's report.
void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Name;
}
} // namespace merk::helpcases

namespace merk::ui {
namespace {

// The bound per byte of the file, for the text, its records and one topic's lines at a time.
constexpr std::size_t kBytesPerByte = 16;

// One test per shape, so that they run side by side.
class HelpFileMemory : public ::testing::TestWithParam<helpcases::TCase> {};

TEST_P(HelpFileMemory, LargestFileStaysWithinABound) {
    const helpcases::TCase& c = GetParam();
    const std::string text = c.Make();
    const std::size_t before = heap::StartPeak();
    std::size_t topics = 0;
    {
        const THelpFile file = THelpFile::FromText(text);
        topics = file.Topics().size();
        for (const THelpTopic& topic : file.Topics())
            topic.Layout(58);
    }
    const std::size_t peak = heap::Peak - before;
    EXPECT_LE(peak, kBytesPerByte * text.size())
        << c.Name << ": " << peak << " bytes for a file of " << text.size();
    EXPECT_GT(topics, 0u);
    EXPECT_EQ(heap::Live, before) << "the file gives back what it took";
}

INSTANTIATE_TEST_SUITE_P(Shapes, HelpFileMemory, ::testing::ValuesIn(helpcases::Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// The window's lines of a topic of many short paragraphs: a few bytes each, not a string and a
// list apiece.
TEST(HelpLayoutMemory, LaidOutLinesAreSmallRecords) {
    const THelpFile file = THelpFile::FromText(helpcases::Fill(".topic 0 start\n", "a\n\n"));
    const THelpTopic& topic = file.GetTopic(0);
    const std::size_t before = heap::StartPeak();
    const THelpLayout lines = topic.Layout(58);
    ASSERT_EQ(lines.size(), topic.Paragraphs.size());
    EXPECT_LE(heap::Peak - before, 8 * lines.size());
    EXPECT_EQ(lines[0].Text, "a");
    EXPECT_EQ(lines[1].Text, "");
}

// Following a reference from one long topic to another as long: the viewer gives back the lines
// of the first before it lays out the second, so it never holds both.
TEST(HelpLayoutMemory, TheViewerHoldsTheLinesOfOneTopic) {
    const std::string empty(1u << 20, '\n');
    const THelpFile file =
        THelpFile::FromText(".topic 0\n{next:1}\n" + empty + "a\n.topic 1\na\n" + empty + "b\n");
    ASSERT_EQ(file.Topic(0).Layout(58).size(), file.Topic(1).Layout(58).size());
    ASSERT_GT(file.Topic(1).Layout(58).size(), 1u << 20);
    THelpViewer viewer(TRect(0, 0, 60, 18), nullptr, nullptr, file, 0);
    const std::size_t before = heap::StartPeak(); // with the first topic's lines
    viewer.FollowRef(0);
    EXPECT_EQ(viewer.TopicIndex(), 1u);
    EXPECT_LE(heap::Peak - before, 64u << 10);
}

} // namespace
} // namespace merk::ui
