// The file dialog's model on a temporary directory: matching, listing, typed names.
#include "dialogs/file_list_model.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace merk::ui {
namespace {

namespace fs = std::filesystem;

// The result comes from the text alone: none of these directories needs to exist. An absolute name
// replaces the directory, and a trailing slash is dropped.
TEST(ExpandPath, NormalisesLexically) {
    struct Case {
        const char* Dir;
        const char* Name;
        const char* Full;
    };
    // A ".." at the root is absorbed: in "/data" with "../../../x" the first one removes "data",
    // the other two have nothing left to remove, and "/x" remains.
    const Case cases[] = {
        {"/data", "dbf001.dbf", "/data/dbf001.dbf"},
        {"/data/", "x", "/data/x"},
        {"/data", "../x", "/x"},
        {"/data", "../../../x", "/x"},
        {"/data", "./a//b/./c", "/data/a/b/c"},
        {"/data", "/abs/y", "/abs/y"},
        {"/data", "sub/", "/data/sub"},
        {"/", "..", "/"},
        {"/a/b", "..", "/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandPath(c.Dir, c.Name), c.Full) << c.Dir << " + " << c.Name;
    // The parent of an entry directly below the root is "/", not an empty string.
    EXPECT_EQ(ParentDir("/data/x"), "/data");
    EXPECT_EQ(ParentDir("/x"), "/");
}

// A directory with Merkato-like tables, other files, sub-directories and hidden entries.
class FileListModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f :
             {"dbf001.dbf", "DBF002.DBF", "dbf01.dbf", "notes.txt", ".dbf003.dbf", "DBFÄ01.DBF"})
            std::ofstream(Dir / f) << "x";
        for (const char* d : {"Zeta", "alpha", ".git"})
            fs::create_directory(Dir / d);
    }

    std::string D() const { return Dir.string(); }
    std::string D(const char* name) const { return (Dir / name).string(); }

    // Must stay declared before Dir, which is initialised from it: members are built in the order
    // of their declaration.
    merk::test::TTempDir Tmp{"merk_fl"};
    const fs::path Dir = Tmp.Path;
};

// The slash marks directories, so that one comparison of lists checks order and kind together.
std::vector<std::string> Names(const TFileListModel& m) {
    std::vector<std::string> names;
    for (const auto& e : m.Items())
        names.push_back(e.Name + (e.Directory ? "/" : ""));
    return names;
}

// Files and directories are each sorted without regard to case: "alpha" comes before "Zeta",
// though "Z" is the smaller byte.
TEST_F(FileListModelTest, ListsMatchingFilesThenDirectoriesThenParent) {
    TFileListModel m;
    ASSERT_EQ(m.Read(D(), "DBF???.DBF"), 0);
    // "?" takes the "Ä" as one character.
    EXPECT_EQ(Names(m), (std::vector<std::string>{"dbf001.dbf", "DBF002.DBF", "DBFÄ01.DBF",
                                                  "alpha/", "Zeta/", "../"}));
    EXPECT_EQ(m.Items()[0].Size, 1u);
    // The year is stored in full, not as two digits or as an offset from 1900.
    EXPECT_GT(m.Items()[0].Time.Year, 1999);
    EXPECT_EQ(m.Find("DBF001.dbf"), 0);
    EXPECT_EQ(m.Find("missing"), -1);

    // Hidden files are listed once the mask itself begins with a point.
    ASSERT_EQ(m.Read(D(), ".*.*"), 0);
    EXPECT_EQ(Names(m).front(), ".dbf003.dbf");

    // Matched by the rule of the file search: a mask without a point lists no name with one.
    ASSERT_EQ(m.Read(D(), "*"), 0);
    // Each Read replaces the list: nothing of the two earlier masks is left.
    EXPECT_EQ(Names(m), (std::vector<std::string>{"alpha/", "Zeta/", "../"}));
}

TEST_F(FileListModelTest, RootHasNoParentEntryAndFailuresLeaveAnEmptyList) {
    TFileListModel m;
    ASSERT_EQ(m.Read("/", "*"), 0);
    // What the root holds differs between machines, so only the absence of ".." is checked.
    for (const auto& e : m.Items())
        EXPECT_NE(e.Name, "..");

    EXPECT_EQ(m.Read(D("missing"), "*"), 2);
    EXPECT_TRUE(m.Items().empty());
    // The directory asked for is kept even when reading it failed.
    EXPECT_EQ(m.Directory(), D("missing"));
    EXPECT_EQ(m.Read(D("notes.txt"), "*"), 3);
}

TEST_F(FileListModelTest, InterpretsTypedNames) {
    struct Case {
        std::string Input;
        TFileInputKind Kind;
        std::string Directory;
        std::string Mask;
        // Filled for the File kind alone.
        std::string Path;
    };
    const std::string mask = "DBF???.DBF";
    // A name found on disk takes the disk's spelling: "dbf001" becomes "dbf001.dbf". One not found
    // is still a File and gets the mask's extension as written there, so "dbf009" becomes
    // "dbf009.DBF". A trailing slash insists on a directory, which makes the missing "newdir/" a
    // BadDir.
    const Case cases[] = {
        {"", TFileInputKind::Reread, D(), mask, ""},
        {"   ", TFileInputKind::Reread, D(), mask, ""},
        {"*.txt", TFileInputKind::NewMask, D(), "*.txt", ""},
        {"alpha/*.x", TFileInputKind::NewMask, D("alpha"), "*.x", ""},
        {"alpha", TFileInputKind::ChangeDir, D("alpha"), mask, ""},
        {"ALPHA/", TFileInputKind::ChangeDir, D("alpha"), mask, ""},
        {"..", TFileInputKind::ChangeDir, Dir.parent_path().string(), mask, ""},
        {"/", TFileInputKind::ChangeDir, "/", mask, ""},
        {"dbf001.dbf", TFileInputKind::File, D(), mask, D("dbf001.dbf")},
        {" DBF001.DBF ", TFileInputKind::File, D(), mask, D("dbf001.dbf")},
        {"dbf001", TFileInputKind::File, D(), mask, D("dbf001.dbf")},
        {"dbf009", TFileInputKind::File, D(), mask, D("dbf009.DBF")},
        {"notes.txt", TFileInputKind::File, D(), mask, D("notes.txt")},
        {D("dbf002.dbf"), TFileInputKind::File, D(), mask, D("DBF002.DBF")},
        {"nodir/x.dbf", TFileInputKind::BadDir, D("nodir"), mask, ""},
        {"notes.txt/x", TFileInputKind::BadDir, D("notes.txt"), mask, ""},
        {"nodir/*.dbf", TFileInputKind::BadDir, D("nodir"), mask, ""},
        {"newdir/", TFileInputKind::BadDir, D("newdir"), mask, ""},
    };
    for (const Case& c : cases) {
        // Every case starts from the same directory and mask, so the order of the rows does not
        // matter.
        const TFileInput r = InterpretFileInput(D(), mask, c.Input);
        EXPECT_EQ(r.Kind, c.Kind) << "input '" << c.Input << "'";
        EXPECT_EQ(r.Directory, c.Directory) << "input '" << c.Input << "'";
        EXPECT_EQ(r.Mask, c.Mask) << "input '" << c.Input << "'";
        EXPECT_EQ(r.Path, c.Path) << "input '" << c.Input << "'";
    }
    // A mask with a wildcard extension gives no default extension.
    EXPECT_EQ(InterpretFileInput(D(), "*.*", "readme").Path, D("readme"));
}

} // namespace
} // namespace merk::ui
