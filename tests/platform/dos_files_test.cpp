// DOS file services: names regardless of case, wildcards, find first, handles and region locks.
#include "platform/dir_list.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace merk {
namespace {

namespace fs = std::filesystem;

class DosFiles : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return Dir + "/" + name; }
    void Touch(const std::string& name, const std::string& bytes = "") const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    test::TTempDir Tmp{"merk-dos-"};
    const std::string Dir = Tmp.Path.string();
};

// Runs `lock` in a child process that opens `path` itself and returns the child's code.
int LockInChild(const std::string& path, std::int64_t pos, std::int64_t len,
                std::uint8_t mode = omReadWrite) {
    const pid_t pid = fork();
    if (pid == 0) {
        int h = -1;
        if (DosOpen(path, mode, h) != 0) _exit(200);
        _exit(DosLock(h, pos, len));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DosFiles, NamesAreFoundRegardlessOfCase) {
    fs::create_directory(Path("Data"));
    Touch("Data/dbf001.dbf");
    EXPECT_EQ(ResolveDosName(Path("DATA/DBF001.DBF")), Path("Data/dbf001.dbf"));
    EXPECT_EQ(ResolveDosName(Path("Data/dbf001.dbf")), Path("Data/dbf001.dbf"));
    // A missing name keeps its form from the first component that has no match.
    EXPECT_EQ(ResolveDosName(Path("data/NEW/X.DBF")), Path("Data/NEW/X.DBF"));
    // Where several names differ only in case, the first in byte order.
    Touch("Data/DBF001.dbf");
    EXPECT_EQ(ResolveDosName(Path("Data/Dbf001.DBF")), Path("Data/DBF001.dbf"));
}

TEST(DosMatch, WildcardsMatchBaseAndExtensionApart) {
    struct Case {
        const char* Pattern;
        const char* Name;
        bool Match;
    } cases[] = {
        {"DBF???.DBF", "dbf001.dbf", true},
        {"DBF???.DBF", "DBF01.DBF", false},
        {"DBF???.DBF", "dbf0001.dbf", false},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*", "noext", true},
        {"*", "with.ext", false},
        {"ORVALO.DBF", "orvalo.dbf", true},
        {"*.DBF", "x.dbt", false},
        {"A*Z.TXT", "abcz.txt", true},
        // The masks of the file dialog, which lists by this rule too.
        {"DBF???.DBF", "DBF123.DBF", true},
        {"DBF???.DBF", "dbf001.dbt", false},
        {"ORVALO.DBF", "Orvalo.Dbf", true},
        {"ORVALO.DBF", "orvalo.dbf.bak", false},
        {"*.dbf", "x.DBF", true},
        {"*.dbf", "x.dbfx", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"*", "anything", true},
        {"DBF*.*", "dbfnotes", true},
        {"DBF*", "dbf001.dbf", false},
        {"?", "", false},
        // "?" is one character of a UTF-8 name, and "*" never ends inside one.
        {"DBF???.DBF", "DBFÄ01.DBF", true},
        {"DBF?01.DBF", "dbfä01.dbf", true},
        {"DBF???.DBF", "DBFÄ1.DBF", false},
        {"?", "€", true},
        {"??", "€", false},
        {"*??", "€", false},
        {"*??", "x€", true},
        {"?.DBF", "😀.DBF", true},
        // A byte that is no part of valid UTF-8 is a character of its own.
        {"DBF???.DBF",
         "DBF\xC4"
         "01.DBF",
         true},
        {"??", "\xC3(", true},
        {"??", "\xE2\x82", true},
        {"?", "\xC0\x80", false},     // an overlong form is two bytes
        {"?", "\xED\xA0\x80", false}, // so is a surrogate, in three
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosMatch(c.Pattern, c.Name), c.Match) << c.Pattern << " " << c.Name;
    }
}

TEST_F(DosFiles, FindFirstTellsExistenceAndAttributes) {
    Touch("dbf002.dbf", "12345");
    Touch("dbf001.dbf");
    Touch(".hidden");
    fs::create_directory(Path("sub"));
    TSearchRec rec;
    ASSERT_EQ(FindFirst(Path("DBF002.DBF"), 0x27, rec), 0);
    EXPECT_EQ(rec.Name, "dbf002.dbf");
    EXPECT_EQ(rec.Size, 5u);
    EXPECT_EQ(rec.Attr & faArchive, faArchive);
    EXPECT_NE(rec.Time, 0u);

    ASSERT_EQ(FindFirst(Path("DBF???.DBF"), 0x27, rec), 0);
    EXPECT_EQ(rec.Name, "dbf001.dbf");
    // The search matches by characters as the file dialog does.
    Touch("DBFÄ1.DBF");
    EXPECT_EQ(FindFirst(Path("DBF?1.DBF"), 0x27, rec), 0);
    EXPECT_EQ(rec.Name, "DBFÄ1.DBF");

    EXPECT_EQ(FindFirst(Path("missing.dbf"), 0x27, rec), 2);
    EXPECT_EQ(rec.Name, "");
    EXPECT_EQ(FindFirst(Path("nodir/x.dbf"), 0x27, rec), 3);
    EXPECT_EQ(FindFirst(Path("*.XYZ"), 0x27, rec), 18);
    EXPECT_EQ(FindFirst(Path("sub"), 0x27, rec), 2); // directories only when asked for
    EXPECT_EQ(FindFirst(Path("sub"), faDirectory, rec), 0);
    EXPECT_EQ(FindFirst(Path(".hidden"), 0x00, rec), 2);
    EXPECT_EQ(FindFirst(Path(".hidden"), faHidden, rec), 0);
}

TEST_F(DosFiles, ReadOnlyMeansThisProcessMayNotWrite) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
    Touch("ro.dbf");
    fs::permissions(Path("ro.dbf"), fs::perms::owner_read);
    TSearchRec rec;
    ASSERT_EQ(FindFirst(Path("ro.dbf"), 0x27, rec), 0);
    EXPECT_EQ(rec.Attr & faReadOnly, faReadOnly);
}

TEST_F(DosFiles, HandleServices) {
    int h = -1;
    ASSERT_EQ(DosCreate(Path("t.dat"), h), 0);
    std::size_t done = 0;
    EXPECT_EQ(DosWriteAt(h, 4, "abcd", 4, done), 0);
    EXPECT_EQ(done, 4u);
    std::int64_t size = 0;
    EXPECT_EQ(DosFileSize(h, size), 0);
    EXPECT_EQ(size, 8);
    char buf[16] = {};
    EXPECT_EQ(DosReadAt(h, 6, buf, sizeof buf, done), 0); // a short read is no failure
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(std::string(buf, 2), "cd");
    EXPECT_EQ(DosTruncate(h, 5), 0);
    EXPECT_EQ(DosFileSize(h, size), 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(DosCommit(h), 0);
    EXPECT_EQ(DosClose(h), 0);
    EXPECT_EQ(DosReadAt(h, 0, buf, 1, done), 6);

    ASSERT_EQ(DosOpen(Path("T.DAT"), omRead, h), 0);
    EXPECT_EQ(DosWriteAt(h, 0, "x", 1, done), 6); // EBADF: not open for writing
    EXPECT_EQ(DosClose(h), 0);

    EXPECT_EQ(DosOpen(Path("none"), omRead, h), 2);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(DosOpen(Dir, omRead, h), 2); // a directory is no file to open
    EXPECT_EQ(DosOpen(Path("t.dat"), 0x03, h), 12);

    Touch("NAME.CVT", "old");
    EXPECT_EQ(DosRename(Path("t.dat"), Path("name.cvt")), 0); // replaces the file of any case
    EXPECT_FALSE(fs::exists(Path("t.dat")));
    EXPECT_EQ(fs::file_size(Path("NAME.CVT")), 5u);
    EXPECT_EQ(DosDelete(Path("Name.Cvt")), 0);
    EXPECT_EQ(DosDelete(Path("Name.Cvt")), 2);
    EXPECT_EQ(DosDelete(Dir), 5);
    EXPECT_EQ(DosDelete(Path("none/x")), 3);
    EXPECT_EQ(DosRename(Path("none/x"), Path("y")), 3);
}

TEST_F(DosFiles, CurrentDirectory) {
    std::string before;
    ASSERT_EQ(DosGetDir(before), 0);
    fs::create_directory(Path("Work"));
    EXPECT_EQ(DosChDir(Path("WORK")), 0);
    std::string now;
    EXPECT_EQ(DosGetDir(now), 0);
    EXPECT_EQ(fs::path(now), fs::canonical(Path("Work")));
    EXPECT_EQ(DosChDir(before), 0);
    EXPECT_EQ(DosChDir(Path("none")), 2);
}

TEST_F(DosFiles, LocksExcludeAnotherProcess) {
    Touch("t.dbf", std::string(64, ' '));
    int h = -1;
    ASSERT_EQ(DosOpen(Path("t.dbf"), omReadWrite | 0x40, h), 0);
    ASSERT_EQ(DosLock(h, 0x40000000 + 10, 20), 0);
    EXPECT_EQ(LockInChild(Path("t.dbf"), 0x40000000 + 29, 1), 33);
    EXPECT_EQ(LockInChild(Path("t.dbf"), 0x40000000 + 30, 5), 0); // beside it
    EXPECT_EQ(LockInChild(Path("t.dbf"), 0x40000000, 11, omRead), 33);
    EXPECT_EQ(DosUnlock(h, 0x40000000 + 10, 20), 0);
    EXPECT_EQ(LockInChild(Path("t.dbf"), 0x40000000 + 29, 1), 0);

    // Regions far beyond 4 GiB are locks like any other.
    const std::int64_t far = std::int64_t{6} << 30;
    ASSERT_EQ(DosLock(h, far, 100), 0);
    EXPECT_EQ(LockInChild(Path("t.dbf"), far + 99, 1), 33);
    // Closing the handle releases its locks.
    EXPECT_EQ(DosClose(h), 0);
    EXPECT_EQ(LockInChild(Path("t.dbf"), far + 99, 1), 0);
}

TEST_F(DosFiles, LocksExcludeAnotherHandleOfThisProcess) {
    Touch("t.dbf", "x");
    int a = -1, b = -1;
    ASSERT_EQ(DosOpen(Path("t.dbf"), omReadWrite, a), 0);
    ASSERT_EQ(DosOpen(Path("t.dbf"), omReadWrite, b), 0);
    EXPECT_EQ(DosLock(a, 0, 8), 0);
    EXPECT_EQ(DosLock(b, 4, 1), 33);
    EXPECT_EQ(DosUnlock(a, 0, 8), 0);
    EXPECT_EQ(DosLock(b, 4, 1), 0);
    DosClose(a);
    DosClose(b);
}

TEST_F(DosFiles, RegionsOfOneHandleStayApart) {
    Touch("t.dbf", "x");
    int h = -1;
    ASSERT_EQ(DosOpen(Path("t.dbf"), omReadWrite, h), 0);
    EXPECT_EQ(DosLock(h, 0, 8), 0);
    EXPECT_EQ(DosLock(h, 4, 8), 33);   // overlaps the held region
    EXPECT_EQ(DosLock(h, 8, 8), 0);    // adjacent: a region of its own
    EXPECT_EQ(DosUnlock(h, 0, 4), 33); // only a whole held region is unlocked
    EXPECT_EQ(DosUnlock(h, 0, 8), 0);
    EXPECT_EQ(DosUnlock(h, 0, 8), 33);
    // The region that stays is still held against others.
    EXPECT_EQ(LockInChild(Path("t.dbf"), 9, 1), 33);
    EXPECT_EQ(LockInChild(Path("t.dbf"), 0, 8), 0);
    EXPECT_EQ(DosLock(h, -1, 1), 1);
    EXPECT_EQ(DosLock(-1, 0, 1), 6);
    DosClose(h);
}

// Only regular files open, after links; everything else is "not found" before any read, so a
// pipe without a writer or a device without an end cannot block or run for ever. A missing
// directory part is "path not found".
TEST_F(DosFiles, OnlyRegularFilesOpenAndMissingDirectoriesAreThree) {
    Touch("real.dbf", "x");
    fs::create_symlink(Path("real.dbf"), Path("link.dbf"));
    fs::create_symlink("/dev/zero", Path("zero.dbt"));
    ASSERT_EQ(mkfifo(Path("pipe.dbf").c_str(), 0644), 0);
    fs::create_directory(Path("dir.dbf"));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = Path("sock.dbf");
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    struct TCase {
        const char* Name;
        std::uint16_t Code;
        const char* Kind;
    };
    const TCase cases[] = {
        {"real.dbf", 0, ""},
        {"LINK.DBF", 0, ""},
        {"zero.dbt", 2, "character device"},
        {"pipe.dbf", 2, "named pipe"},
        {"dir.dbf", 2, "directory"},
        {"sock.dbf", 2, "socket"},
        {"none.dbf", 2, ""},
        {"nodir/x.dbf", 3, ""},
        {"real.dbf/x.dbf", 3, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (std::uint8_t mode : {omRead, omReadWrite}) {
            int h = -1;
            EXPECT_EQ(DosOpen(Path(c.Name), mode, h), c.Code);
            if (h >= 0) DosClose(h);
        }
        EXPECT_EQ(NonRegularKind(Path(c.Name)), c.Kind);
        TSearchRec rec;
        if (c.Code == 3) {
            EXPECT_EQ(FindFirst(Path(c.Name), 0x27, rec), 3);
        }
    }
    close(sock);
}

// A directory that may not be searched denies access (5), it does not hide the file (2). The
// superuser may search any directory, so the check runs as an unprivileged user.
TEST_F(DosFiles, UnsearchableDirectoryIsAccessDenied) {
    fs::permissions(Dir, fs::perms::all);
    fs::create_directory(Path("locked"));
    Touch("locked/DBF001.DBF", "x");
    fs::permissions(Path("locked"), fs::perms::none);
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(99);
        int h = -1;
        TSearchRec rec;
        const int open = DosOpen(Path("locked/DBF001.DBF"), omRead, h);
        const int find = FindFirst(Path("locked/dbf001.dbf"), 0x27, rec);
        const int wild = FindFirst(Path("locked/*.DBF"), 0x27, rec);
        _exit(open == 5 && find == 5 && wild == 5 ? 0 : 10 + open * 100 + find * 10 + wild);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    fs::permissions(Path("locked"), fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The file dialog lists directories and regular files only, after their links: a pipe or
// device is nothing to choose, and opening one could block; a dangling link opens nothing.
TEST_F(DosFiles, DirectoryListingLeavesOutWhatIsNoFile) {
    Touch("DBF001.DBF");
    fs::create_directory(Path("sub"));
    ASSERT_EQ(mkfifo(Path("DBF002.DBF").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", Path("DBF003.DBF"));
    fs::create_symlink(Path("DBF001.DBF"), Path("DBF004.DBF"));
    fs::create_symlink(Path("gone.dbf"), Path("DBF005.DBF"));
    fs::create_symlink(Path("DBF006.DBF"), Path("DBF006.DBF")); // a loop
    fs::create_symlink(Path("sub"), Path("linked"));
    std::vector<TDirEntry> entries;
    ASSERT_EQ(ListDirectory(Dir, entries), 0);
    std::vector<std::string> names;
    for (const TDirEntry& e : entries)
        names.push_back(e.Name + (e.Directory ? "/" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DBF001.DBF", "DBF004.DBF", "linked/", "sub/"}));
}

} // namespace
} // namespace merk
