// Checked output text files and their atomic replace.
#include "platform/text_file.h"
#include "run_outcome.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace merk {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class TextFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::FreshTempDir("merk_text");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }
    fs::path dir_;
};

TEST_F(TextFile, LinesEndWithCrLf) {
    TTextFile f;
    f.Rewrite((dir_ / "a.txt").string());
    f.WriteLn("one");
    f.Write("tw");
    f.WriteLn("o");
    f.WriteLn();
    f.Close();
    EXPECT_EQ(ReadFile(dir_ / "a.txt"), "one\r\ntwo\r\n\r\n");
}

TEST_F(TextFile, AppendKeepsEarlierLines) {
    std::ofstream(dir_ / "log") << "old\r\n";
    TTextFile f;
    f.Append((dir_ / "log").string());
    f.WriteLn("new");
    f.Close();
    EXPECT_EQ(ReadFile(dir_ / "log"), "old\r\nnew\r\n");
}

TEST_F(TextFile, AtomicFileAppearsOnlyAtClose) {
    std::ofstream(dir_ / "OUT.CVT") << "earlier";
    TTextFile f;
    f.RewriteAtomic((dir_ / "OUT.CVT").string());
    std::string big(1 << 20, 'x'); // beyond the buffer, so bytes reach the temporary file
    f.WriteLn(big);
    EXPECT_EQ(ReadFile(dir_ / "OUT.CVT"), "earlier");
    f.Close();
    EXPECT_EQ(ReadFile(dir_ / "OUT.CVT"), big + "\r\n");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(TextFile, AtomicFileEndedByAnErrorLeavesTheEarlierFileAndNoTemporary) {
    std::ofstream(dir_ / "OUT.CVT") << "earlier";
    auto out = test::RunAsProgram([&] {
        TTextFile f;
        f.RewriteAtomic((dir_ / "OUT.CVT").string());
        f.WriteLn(std::string(1 << 20, 'x'));
        RunError(1004);
    });
    EXPECT_EQ(out.Code, 1004);
    EXPECT_EQ(ReadFile(dir_ / "OUT.CVT"), "earlier");
    EXPECT_EQ(EntryCount(), 1u);
}

// Many buffers' worth: each full buffer is written while the next one fills, and a text
// longer than a buffer goes out at once, all in order.
TEST_F(TextFile, LargeFileKeepsEveryByteInOrder) {
    std::string expected;
    TTextFile f;
    f.RewriteAtomic((dir_ / "BIG.CVT").string());
    for (int i = 0; i < 200000; ++i) {
        const std::string line =
            std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26);
        f.WriteLn(line);
        expected += line + "\r\n";
        if (i == 100000) {
            const std::string huge(5 << 20, 'h');
            f.Write(huge);
            expected += huge;
        }
    }
    f.Close();
    EXPECT_EQ(ReadFile(dir_ / "BIG.CVT"), expected);
    EXPECT_EQ(EntryCount(), 1u);
}

// Held texts are written from where they stand, between the buffered lines before and after
// them; short ones are copied. Each may be reused once WaitHeld of its number has returned.
TEST_F(TextFile, HeldTextsKeepTheirPlaceAmongTheLines) {
    std::string expected;
    TTextFile f;
    f.RewriteAtomic((dir_ / "HELD.CVT").string());
    std::vector<std::string> held(4);
    std::vector<std::uint64_t> numbers(4, 0);
    for (int i = 0; i < 60; ++i) {
        const std::string line = "line " + std::to_string(i);
        f.WriteLn(line);
        expected += line + "\r\n";
        std::string& text = held[static_cast<std::size_t>(i) % held.size()];
        f.WaitHeld(numbers[static_cast<std::size_t>(i) % held.size()]);
        // Long and short texts, and some longer than the file's own buffer.
        const std::size_t size = i % 3 == 0 ? 100 : std::size_t(300000 + i * 50000);
        text.assign(size, static_cast<char>('a' + i % 26));
        numbers[static_cast<std::size_t>(i) % held.size()] = f.WriteHeld(text);
        expected += text;
    }
    f.Close();
    EXPECT_TRUE(ReadFile(dir_ / "HELD.CVT") == expected);
}

TEST_F(TextFile, FailuresAreRunTimeErrors) {
    EXPECT_RUN_ERROR(TTextFile().Rewrite((dir_ / "missing" / "x").string()), 3);
    EXPECT_EQ(RunErrorDetail(), "x: cannot be created (No such file or directory)");
    EXPECT_RUN_ERROR(TTextFile().Rewrite(dir_.string()), 5);
    EXPECT_RUN_ERROR(TTextFile().WriteLn("x"), 103);
    // A full disk: the failed write is the disk write error, at the latest when closing.
    EXPECT_RUN_ERROR(
        {
            TTextFile f;
            f.Rewrite("/dev/full");
            f.WriteLn("x");
            f.Close();
        },
        101);
    // Also when the failed write was one of a full buffer, written while the next filled.
    EXPECT_RUN_ERROR(
        {
            TTextFile f;
            f.Rewrite("/dev/full");
            for (int i = 0; i < 100000; ++i)
                f.WriteLn(std::string(100, 'x'));
            f.Close();
        },
        101);
    // And when it was a held text: reported when it is waited for.
    EXPECT_RUN_ERROR(
        {
            TTextFile f;
            f.Rewrite("/dev/full");
            const std::string text(1 << 20, 'x');
            f.WaitHeld(f.WriteHeld(text));
        },
        101);
}

} // namespace
} // namespace merk
