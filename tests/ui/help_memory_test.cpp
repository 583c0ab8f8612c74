// The heap a help file takes, counted through this program's own operator new: parsing the
// largest file accepted and laying out its topics at the help window's width stays within a
// small multiple of the file's size, whatever the file is made of.
#include "heap_counter.h"
#include "help_cases.h"

#include <gtest/gtest.h>

namespace merk::ui {
namespace {

// The bound per byte of the file, for the text, its records and one topic's lines at a time.
constexpr std::size_t kBytesPerByte = 16;

TEST(HelpFileMemory, LargestFilesOfEveryShapeStayWithinABound) {
    for (const helpcases::TCase& c : helpcases::Cases()) {
        const std::string text = c.Make();
        const std::size_t before = heap::StartPeak();
        std::size_t lines = 0;
        std::size_t topics = 0;
        {
            const THelpFile file = THelpFile::FromText(text);
            topics = file.Topics().size();
            for (const THelpTopic& topic : file.Topics())
                lines += topic.Layout(58).size();
        }
        const std::size_t peak = heap::Peak - before;
        EXPECT_LE(peak, kBytesPerByte * text.size())
            << c.Name << ": " << peak << " bytes for a file of " << text.size();
        EXPECT_GT(topics, 0u) << c.Name;
        EXPECT_EQ(heap::Live, before) << c.Name << ": the file gives back what it took";
        (void)lines;
    }
}

// The window's lines of a topic of many short paragraphs: a few bytes each, not a string and a
// list apiece.
TEST(HelpFileMemory, LaidOutLinesAreSmallRecords) {
    const THelpFile file = THelpFile::FromText(helpcases::Fill(".topic 0 start\n", "a\n\n"));
    const THelpTopic& topic = file.GetTopic(0);
    const std::size_t before = heap::StartPeak();
    const THelpLayout lines = topic.Layout(58);
    ASSERT_EQ(lines.size(), topic.Paragraphs.size());
    EXPECT_LE(heap::Peak - before, 8 * lines.size());
    EXPECT_EQ(lines[0].Text, "a");
    EXPECT_EQ(lines[1].Text, "");
}

} // namespace
} // namespace merk::ui
