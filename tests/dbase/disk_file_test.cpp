// Disk file: positions, short reads, sizes, the lock region, flush modes, sharing and OpenFiles.
#include "dbase/disk_file.h"
#include "run_outcome.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace merk {
namespace {

using test::gErrors;
using test::TErrorList;

// The mode byte decides what the tests may expect of an object: opened with this one it can erase,
// rename and truncate, but Lock answers 1. With kDenyNone the object is Shared, can lock, and
// answers those three calls with error 5.
constexpr std::uint8_t kNotShared = 0x02; // read/write, compatibility mode
constexpr std::uint8_t kDenyNone = 0x42;
// Far past the 20 bytes the fixture writes, since a region may be locked beyond the end of the
// file.
constexpr std::int64_t kLockBaseForTest = 0x40000000;

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Counts the flushes and records the errors of a disk file.
struct TProbeFile : TDiskFile {
    // Passing RecordError makes a failure land in gErrors as a pair of code and location, so the
    // test runs on and can compare the whole list at its end.
    TProbeFile(const std::string& name, std::uint8_t mode)
        : TDiskFile(name, mode, test::RecordError) {}
    // Reached through the virtual call, so flushes that Write, WriteAtEnd and Unlock trigger
    // inside TDiskFile are counted too. The base call keeps the real flush.
    void Flush() override {
        ++Flushes;
        TDiskFile::Flush();
    }
    int Flushes = 0;
};

class DiskFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The list is global and would otherwise carry errors over from an earlier test.
        gErrors.clear();
        test::WriteBytes(Path, Bytes("ABCDEFGHIJKLMNOPQRST"));
    }
    // Must stay declared before Path, whose initializer calls it; members are initialized in order
    // of declaration.
    test::TScratchDir Dir;
    std::string Path = Dir.Path("data.bin");
};

TEST_F(DiskFile, PositionsCountRecordsAndMinusOneIsCurrent) {
    TProbeFile f(Path, kNotShared);
    f.Reset(1);
    char c = 0;
    // Reads byte 5, 'F', and leaves Position at 6, so the next read with -1 gets 'G' and ends at
    // 7.
    f.Read(5, &c, 1);
    f.Read(-1, &c, 1);
    EXPECT_EQ(c, 'G');
    EXPECT_EQ(f.Position, 7);
    f.Position = 10;
    f.Write(-1, "xyz", 3);
    EXPECT_EQ(f.Position, 13);
    EXPECT_EQ(f.Transferred, 3u);

    // Reset on the open file changes the record size. Record 2 now starts at byte 8 and holds "IJ"
    // plus the "xy" written at bytes 10 and 11; 20 bytes make 5 records.
    f.Reset(4); // records of 4 bytes
    char rec[4];
    f.Read(2, rec, 1);
    EXPECT_EQ(std::string(rec, 4), "IJxy");
    EXPECT_EQ(f.FileSize(), 5);
    f.Close();
    EXPECT_EQ(test::ReadBytes(Path), Bytes("ABCDEFGHIJxyzNOPQRST"));
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(DiskFile, ReadingAtTheEndIsNoFailure) {
    TProbeFile f(Path, kNotShared);
    f.Reset(8);
    char rec[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
    f.Read(2, rec, 1); // 4 bytes left: no whole record
    EXPECT_EQ(f.LastError, 0);
    EXPECT_EQ(f.Transferred, 0u);
    // Position moves by the records asked for, 2 + 1, although Transferred is 0. The bytes that
    // were there still reach the buffer and the rest of it stays untouched.
    EXPECT_EQ(f.Position, 3);
    EXPECT_EQ(std::string(rec, 8), "QRST----");
    f.Read(7, rec, 1);
    EXPECT_EQ(f.Transferred, 0u);
    EXPECT_EQ(f.Position, 8);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(DiskFile, FileSizeCountsWholeRecords) {
    test::WriteBytes(Path, std::vector<std::uint8_t>(1000, 'x'));
    TProbeFile f(Path, kNotShared);
    // 1000 bytes hold one record of 512; the remaining 488 bytes are not counted.
    f.Reset(512);
    EXPECT_EQ(f.FileSize(), 1);
}

TEST_F(DiskFile, WriteAtEndStepsBackFromTheEnd) {
    test::WriteBytes(Path, std::vector<std::uint8_t>(100, '.'));
    TProbeFile f(Path, kNotShared);
    f.Reset(1);
    // The last argument is the step back from the end: 100 - 1 = 99 is where the ten bytes start,
    // so the old last byte is overwritten and the file ends at 109.
    f.WriteAtEnd("0123456789", 10, 1);
    EXPECT_EQ(f.Position, 109);
    const auto bytes = test::ReadBytes(Path);
    ASSERT_EQ(bytes.size(), 109u);
    EXPECT_EQ(bytes[98], '.');
    EXPECT_EQ(std::string(bytes.begin() + 99, bytes.end()), "0123456789");
}

TEST_F(DiskFile, MissingFileFailsOnlyWhenOpened) {
    TProbeFile f(Dir.Path("none.dbf"), kDenyNone);
    EXPECT_FALSE(f.Exists);
    EXPECT_TRUE(gErrors.empty());
    f.Reset(1);
    EXPECT_EQ(gErrors, (TErrorList{{2, 1107}}));
    EXPECT_EQ(f.LastError, 2);

    // Built without an error procedure, so the same failure ends in a run error instead of a
    // recorded pair.
    TDiskFile plain(Dir.Path("none.dbf"), kDenyNone);
    EXPECT_RUN_ERROR(plain.Reset(1), 2);
}

// The end of the Error chain hands the sink the whole problem the file raised, also through a
// derived Error that passes it on, and a plain code when Error is called without one.
TEST_F(DiskFile, TheEndOfTheErrorChainReportsTheWholeProblem) {
    struct TKept final : TProblemSink {
        void Report(const TProblem& problem) override { Problems.push_back(problem); }
        std::vector<TProblem> Problems;
    } kept;
    struct TPassingOn : TDiskFile {
        using TDiskFile::TDiskFile;
        void Error(std::uint16_t code, std::uint16_t where) override {
            ++Calls;
            TDiskFile::Error(code, where);
        }
        int Calls = 0;
    };
    {
        // Problems go to the sink while this scope lives. The sink is declared outside it, so what
        // it kept can be checked afterwards.
        TProblemSinkScope scope(kept);
        TPassingOn f(Dir.Path("none.dbf"), kDenyNone);
        f.Reset(1);
        // Called directly, with no failed operation behind it, so the second problem carries no
        // text and NotOpened is false. Reset made the first of the two counted calls.
        f.Error(103, 1101);
        EXPECT_EQ(f.Calls, 2);
    }
    ASSERT_EQ(kept.Problems.size(), 2u);
    const TProblem& open = kept.Problems[0];
    EXPECT_EQ(open.Code, 2);
    EXPECT_EQ(open.Where, 1107);
    EXPECT_EQ(open.File, Dir.Path("none.dbf"));
    EXPECT_EQ(open.What, "file not found");
    EXPECT_TRUE(open.NotOpened);
    EXPECT_TRUE(open.Addr.Set);
    EXPECT_EQ(DetailLine(open), "none.dbf: file not found");
    EXPECT_EQ(kept.Problems[1].Code, 103);
    EXPECT_EQ(kept.Problems[1].What, "");
    EXPECT_FALSE(kept.Problems[1].NotOpened);
}

TEST_F(DiskFile, FailuresCarryTheirLocation) {
    TProbeFile f(Path, kNotShared);
    char c;
    // The file was never opened, so these three calls fail with 103, and the second number tells
    // which call it was. Rewrite needs no earlier Reset.
    f.Read(0, &c, 1);
    f.Write(0, &c, 1);
    f.FileSize();
    f.Rewrite(1);
    f.Close();
    f.Close(); // closed: nothing happens
    EXPECT_EQ(gErrors, (TErrorList{{103, 1101}, {103, 1102}, {103, 1105}}));
    EXPECT_EQ(test::ReadBytes(Path).size(), 0u); // Rewrite emptied it
}

TEST_F(DiskFile, SharedFileRefusesEraseRenameAndTruncate) {
    TProbeFile f(Path, kDenyNone);
    f.Reset(1);
    EXPECT_TRUE(f.Shared);
    EXPECT_EQ(f.LastError, 0);
    f.Erase();
    f.Rename(Dir.Path("other.bin"));
    f.Truncate(3);
    EXPECT_EQ(gErrors, (TErrorList{{5, 1104}, {5, 1106}, {5, 1109}}));
    EXPECT_EQ(test::ReadBytes(Path).size(), 20u);
}

TEST_F(DiskFile, EraseRenameAndTruncateOfAFileNotShared) {
    TProbeFile f(Path, kNotShared);
    f.Reset(2);
    // Truncate counts records: 3 of 2 bytes leave "ABCDEF".
    f.Truncate(3);
    EXPECT_EQ(f.FileSize(), 3);
    f.Close();
    f.Rename(Dir.Path("other.bin"));
    EXPECT_EQ(f.FileName, Dir.Path("other.bin"));
    EXPECT_EQ(test::ReadBytes(Dir.Path("other.bin")), Bytes("ABCDEF"));
    // Works on the new name, because Rename updated FileName. The second Erase finds no file and
    // reports 2.
    f.Erase();
    EXPECT_TRUE(test::ReadBytes(Dir.Path("other.bin")).empty());
    f.Erase();
    EXPECT_EQ(gErrors, (TErrorList{{2, 1104}}));
}

TEST_F(DiskFile, OneLockRegionPerObject) {
    TProbeFile f(Path, kDenyNone);
    f.Reset(1);
    EXPECT_EQ(f.Lock(0, 1), 0);
    EXPECT_EQ(f.Lock(0, 1), 0); // held already: the system is not asked again
    // Refused although bytes 10 to 13 are free: the object holds one region at a time, and the
    // refusal leaves that region and its fields as they were.
    EXPECT_EQ(f.Lock(10, 4), 33);
    EXPECT_EQ(f.LastError, 33);
    EXPECT_TRUE(f.Locked);
    EXPECT_EQ(f.LockPos, 0);
    EXPECT_EQ(f.LockLen, 1);
    EXPECT_EQ(test::LockElsewhere(Path, 0, 1), 33);
    EXPECT_EQ(f.Unlock(), 0);
    EXPECT_FALSE(f.Locked);
    EXPECT_EQ(test::LockElsewhere(Path, 0, 1), 0);
    EXPECT_EQ(f.LockWhole(), 0);
    EXPECT_EQ(f.LockLen, 20);
    EXPECT_EQ(f.Unlock(), 0);

    TProbeFile alone(Path, kNotShared);
    alone.Reset(1);
    EXPECT_EQ(alone.Lock(0, 1), 1);
    EXPECT_EQ(alone.LastError, 1);
    EXPECT_FALSE(alone.Locked);
}

TEST_F(DiskFile, LocksExcludeAnotherProcess) {
    TProbeFile f(Path, kDenyNone);
    f.Reset(1);
    // Covers offsets 5 to 14 from the base, so the other process is refused at 14 and admitted at
    // 15.
    ASSERT_EQ(f.Lock(kLockBaseForTest + 5, 10), 0);
    EXPECT_EQ(test::LockElsewhere(Path, kLockBaseForTest + 14, 1), 33);
    EXPECT_EQ(test::LockElsewhere(Path, kLockBaseForTest + 15, 1), 0);
    f.Close(); // unlocks first
    EXPECT_FALSE(f.Locked);
    EXPECT_EQ(test::LockElsewhere(Path, kLockBaseForTest + 14, 1), 0);
}

TEST_F(DiskFile, OpeningWhileAnotherProcessLocksTheFirstByte) {
    // Holds byte 0 until the test ends. Opening does not need that byte; locking 0 to 7 overlaps
    // it and returns 33 without going through the error procedure.
    test::TLockPeer peer(Path, 0, 1);
    ASSERT_EQ(peer.Code, 0);
    TProbeFile f(Path, kDenyNone);
    f.Reset(1);
    EXPECT_TRUE(f.Shared);
    EXPECT_EQ(f.LastError, 0);
    EXPECT_EQ(f.Lock(0, 8), 33);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(DiskFile, FlushModes) {
    TProbeFile f(Path, kDenyNone);
    f.Reset(1);
    f.Write(0, "a", 1);
    f.WriteAtEnd("b", 1, 0);
    EXPECT_EQ(f.Flushes, 0);
    f.SetFlushMode(1);
    f.Write(0, "a", 1);
    f.WriteAtEnd("b", 1, 0);
    EXPECT_EQ(f.Flushes, 2);
    // Just one of the next two calls flushes in this mode, taking the count from 2 to 3.
    f.SetFlushMode(2);
    f.Write(0, "a", 1);
    f.WriteAtEnd("b", 1, 0);
    EXPECT_EQ(f.Flushes, 3);
    f.SetFlushMode(3);
    EXPECT_EQ(f.Unlock(), 0); // nothing locked: no flush
    EXPECT_EQ(f.Flushes, 3);
    f.Lock(0, 1);
    f.Unlock();
    EXPECT_EQ(f.Flushes, 4);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(DiskFile, OpenFilesHoldsTheLiveObjectsInOrder) {
    // Other disk files may be alive already, so the indexes below are relative to this count.
    const int before = OpenFiles().Count;
    auto a = std::make_unique<TDiskFile>(Path, kDenyNone);
    auto b = std::make_unique<TDiskFile>(Path, kDenyNone);
    ASSERT_EQ(OpenFiles().Count, before + 2);
    EXPECT_EQ(OpenFiles().At(before), static_cast<TObject*>(a.get()));
    EXPECT_EQ(OpenFiles().At(before + 1), static_cast<TObject*>(b.get()));
    EXPECT_TRUE(ShareActive());
    // Removal closes the gap: the second object moves down to the first one's index. Neither was
    // opened, so being listed depends on construction alone.
    a.reset();
    EXPECT_EQ(OpenFiles().Count, before + 1);
    EXPECT_EQ(OpenFiles().At(before), static_cast<TObject*>(b.get()));
    b.reset();
    EXPECT_EQ(OpenFiles().Count, before);
}

TEST_F(DiskFile, EndOfProgramReleasesHeldLocks) {
    // Declared outside the program body so that its destructor, which would release the region as
    // well, has not run when the lock is checked.
    TDiskFile f(Path, kDenyNone);
    f.Reset(1);
    const auto out = test::RunAsProgram(
        [&] {
            ASSERT_EQ(f.Lock(kLockBaseForTest, 4), 0);
            RunError(7);
        },
        [] { InitDiskFiles(); });
    EXPECT_EQ(out.Code, 7);
    EXPECT_EQ(out.Handlers.size(), 1u);
    EXPECT_TRUE(f.Locked); // the handler releases the region and leaves the flag
    EXPECT_EQ(test::LockElsewhere(Path, kLockBaseForTest, 4), 0);
}

TEST_F(DiskFile, DestructorReleasesQuietly) {
    {
        TDiskFile f(Path, kDenyNone);
        f.Reset(1);
        // The block ends without Unlock or Close, leaving the release to the destructor.
        ASSERT_EQ(f.Lock(3, 3), 0);
    }
    EXPECT_EQ(test::LockElsewhere(Path, 3, 3), 0);
}

} // namespace
} // namespace merk
