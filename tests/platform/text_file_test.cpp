// Checked output text files and their atomic replace.
#include "platform/text_file.h"
#include "run_outcome.h"

#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace merk {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;

class TextFile : public ::testing::Test {
  protected:
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }
    test::TTempDir tmp_{"merk_text"};
    const fs::path dir_ = tmp_.Path;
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
    // Longer than the 2 MiB buffer, so bytes reach the temporary file before Close.
    const std::string big(3 << 20, 'x');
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
        f.WriteLn(std::string(3 << 20, 'x')); // written out before the error
        RunError(1004);
    });
    EXPECT_EQ(out.Code, 1004);
    EXPECT_EQ(ReadFile(dir_ / "OUT.CVT"), "earlier");
    EXPECT_EQ(EntryCount(), 1u);
}

// Both ways of writing an atomic file: unnamed until Close, or through a named temporary.
class AtomicTextFile : public TextFile, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override { SetNamedTempFiles(GetParam()); }
    void TearDown() override { SetNamedTempFiles(false); }
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.insert(e.path().filename().string());
        return names;
    }
};

INSTANTIATE_TEST_SUITE_P(Ways, AtomicTextFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

// A killed run leaves its temporary behind; the next atomic file in that directory removes
// it, but never a temporary whose writer still holds its lock, nor anything that is not such
// a temporary of this program.
TEST_P(AtomicTextFile, StaleTemporariesGoAndTheOthersStay) {
    const std::set<std::string> kept = {
        ".cvt12_3.tmp", // being written: its writer holds the lock
        ".cvt12.tmp",   // other names
        "x.cvt1_0.tmp", ".cvt1_0.tmp.bak", ".cvt_0.tmp", ".cvt1_x.tmp", ".CVT1_0.TMP", "OUT.CVT",
    };
    const std::set<std::string> stale = {".cvt99999_0.tmp", ".cvt4_12.tmp"};
    for (const std::string& name : kept)
        std::ofstream(dir_ / name) << "keep";
    for (const std::string& name : stale)
        std::ofstream(dir_ / name) << std::string(1000, 's');
    fs::create_directory(dir_ / ".cvt7_0.tmp");
    fs::create_symlink(dir_ / "OUT.CVT", dir_ / ".cvt8_0.tmp"); // not followed
    const int held = ::open((dir_ / ".cvt12_3.tmp").c_str(), O_RDWR | O_CLOEXEC);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &fl), 0);

    TTextFile f;
    f.RewriteAtomic((dir_ / "OUT.CVT").string());
    f.WriteLn("new");
    std::set<std::string> expected = kept;
    expected.insert(".cvt7_0.tmp");
    expected.insert(".cvt8_0.tmp");
    std::set<std::string> now = Entries();
    // Our own temporary, when it has a name, is the one more.
    if (GetParam()) {
        ASSERT_EQ(now.size(), expected.size() + 1);
        for (const std::string& name : expected)
            now.erase(name);
        EXPECT_TRUE(now.begin()->starts_with(".cvt" + std::to_string(::getpid()) + "_"));
    } else {
        EXPECT_EQ(now, expected);
    }

    // Another run starting meanwhile in the same directory leaves ours alone.
    TTextFile other;
    other.RewriteAtomic((dir_ / "OTHER.CVT").string());
    other.WriteLn("other");
    other.Close();
    f.Close();
    EXPECT_EQ(ReadFile(dir_ / "OUT.CVT"), "new\r\n");
    EXPECT_EQ(ReadFile(dir_ / "OTHER.CVT"), "other\r\n");
    expected.insert("OTHER.CVT");
    EXPECT_EQ(Entries(), expected);
    ::close(held);
}

// The file replaced keeps its permission bits; a new file gets the umask's.
TEST_P(AtomicTextFile, ReplacedFileKeepsItsMode) {
    const mode_t mask = ::umask(022);
    const struct {
        mode_t Earlier; // 0: no earlier file
        mode_t After;
    } cases[] = {{0600, 0600}, {0444, 0444}, {0640, 0640}, {0755, 0755}, {0, 0644}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Earlier);
        const fs::path path = dir_ / "OUT.CVT";
        fs::remove(path);
        if (c.Earlier != 0) {
            std::ofstream(path) << "earlier";
            ::chmod(path.c_str(), c.Earlier);
        }
        TTextFile f;
        f.RewriteAtomic(path.string());
        f.WriteLn("new");
        f.Close();
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.After);
        EXPECT_EQ(ReadFile(path), "new\r\n");
    }
    ::umask(mask);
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

// The function of this program that holds `addr` (an error address), by the debugging
// information, with the functions inlined into it; empty when addr2line cannot tell.
std::string FunctionsAt(const TErrorAddr& addr) {
    // A return address: the call before it is what raised the error.
    const std::uint32_t at = (std::uint32_t(addr.Segment) << 16 | addr.Offset) - 1;
    std::ostringstream command;
    command << "addr2line -f -i -C -e /proc/" << ::getpid() << "/exe 0x" << std::hex << at
            << " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.str().c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p) != nullptr)
            out += buf;
        ::pclose(p);
    }
    return out;
}

// Each failure carries the address of the place that found it, not one of a helper shared
// by all of them.
TEST_F(TextFile, EachFailureHasTheAddressOfItsOwnPlace) {
    struct TCase {
        const char* Fault;
        std::function<void()> Body;
        int Code;
        const char* Function;
    };
    const std::string missing = (dir_ / "missing" / "x").string();
    const TCase cases[] = {
        {"create in a missing directory", [&] { TTextFile().RewriteAtomic(missing); }, 3,
         "merk::TTextFile::OpenDirectoryOf"},
        {"create over a directory", [&] { TTextFile().Rewrite(dir_.string()); }, 5,
         "merk::TTextFile::Open"},
        {"write to a file not open", [] { TTextFile().WriteLn("x"); }, 103,
         "merk::TTextFile::Overflow"},
        {"write to a full disk",
         [] {
             TTextFile f;
             f.Rewrite("/dev/full");
             f.WriteLn("x");
             f.Close();
         },
         101, "merk::TTextFile::Close"},
    };
    std::set<std::uint32_t> addresses;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fault);
        const test::TRunOutcome out = test::RunAsProgram(c.Body);
        EXPECT_EQ(out.Code, c.Code);
        ASSERT_TRUE(out.Addr.Set);
        addresses.insert(std::uint32_t(out.Addr.Segment) << 16 | out.Addr.Offset);
        const std::string functions = FunctionsAt(out.Addr);
        if (functions.empty()) continue; // no addr2line here
        EXPECT_NE(functions.find(c.Function), std::string::npos) << functions;
        EXPECT_EQ(functions.find("Fail"), std::string::npos) << functions;
    }
    EXPECT_EQ(addresses.size(), std::size(cases));
}

} // namespace
} // namespace merk
