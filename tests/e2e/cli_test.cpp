// The command-line program end to end: what it prints, its exit status, the files it leaves,
// also when it fails, is interrupted or killed half-way.
#include "damaged_tables.h"
#include "tablegen/shop_tables.h"
#include "tablegen/table_gen.h"

#include "platform/exe_image.h"
#include "platform/little_endian.h"
#include "stop_shim.h"
#include "temp_dir.h"
#include "terminal_run.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <thread>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace test = merk::test;
using merk::tablegen::TGenRecord;
using merk::tablegen::TGenTable;

using test::ReadFile;

using test::ReadAll;

// A started program with the read ends of its two pipes; -1 stands for nothing there. Finish
// closes both descriptors and reaps the process, so each started child is to be handed to it once.
struct TChild {
    pid_t Pid = -1;
    int Out = -1;
    int Err = -1;
};

// Starts merkext (or the program `bin`) in `cwd`; `fileLimit` > 0 sets the largest file it
// may write. `inChild` runs in the child just before the program starts, with standard output
// and error already on the pipes, to change what a case needs (a stream, the directory, the
// user); it ends the child with _exit(120) when it cannot.
TChild Start(const std::vector<std::string>& args, const fs::path& cwd, rlim_t fileLimit = 0,
             std::string bin = MERKEXT_PATH, const std::function<void()>& inChild = {}) {
    // The checks here are EXPECT, not ASSERT, because a fatal gtest assertion returns without a
    // value and so cannot stand in a function that returns one.
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Only the duplicates on 1 and 2 matter to the program, but the original write ends stay
        // open across execv as well. The parent therefore sees end of file when the program ends,
        // even if the program closes 1 and 2 earlier.
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        // An empty `cwd` leaves the directory as inherited, for a case that changes it in
        // `inChild` instead. 120 marks a failed preparation, distinct from the program's own
        // statuses expected here (0, 1, 2 and 255).
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(120);
        if (fileLimit > 0) {
            // Soft and hard limit are the same, and both survive execv. A write past the limit
            // raises SIGXFSZ, or fails with EFBIG when the signal is ignored or caught; a program
            // killed by the signal would show up in Finish as 128 plus its number.
            rlimit lim{fileLimit, fileLimit};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        // Comes after the pipes, the directory and the limit are in place, so that a case can
        // override each of them, for example by putting another file on descriptor 1.
        if (inChild) inChild();
        std::vector<char*> argv;
        argv.push_back(bin.data());
        // execv wants pointers to writable characters while `args` is const, hence the copy; `bin`
        // is taken by value for the same reason. `argv` points into both, so neither may change
        // from here to execv.
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        // Reached when execv has failed. _exit skips the exit handlers and stream buffers
        // inherited from the test process, which would otherwise run or be flushed a second time
        // in the child.
        _exit(121);
    }
    // The parent has to give up its own write ends, or ReadAll would wait for an end of file that
    // cannot come while they are open.
    close(out[1]);
    close(err[1]);
    return {pid, out[0], err[0]};
}

// How a run ended. Status is the exit status, or 128 plus the signal number for a program ended by
// a signal, as a shell reports it.
struct TResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Waits for the child and frees what Start opened. The pipes are emptied before waitpid, because a
// child blocked on a full pipe could not exit and both sides would wait for each other.
TResult Finish(TChild c) {
    TResult r;
    r.Out = ReadAll(c.Out);
    r.Err = ReadAll(c.Err);
    close(c.Out);
    close(c.Err);
    int st = 0;
    waitpid(c.Pid, &st, 0);
    // For example, exit status 2 stays 2, while an end by SIGKILL (9) becomes 137.
    r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

// Runs the program to its end. A test that has to act while it runs, such as sending a signal,
// calls Start and Finish itself.
TResult RunMerkext(const std::vector<std::string>& args, const fs::path& cwd, rlim_t fileLimit = 0,
                   const std::string& bin = MERKEXT_PATH,
                   const std::function<void()>& inChild = {}) {
    return Finish(Start(args, cwd, fileLimit, bin, inChild));
}

using TBytes = std::vector<std::uint8_t>;

// The bytes of a section of the built program.
std::span<std::uint8_t> Section(TBytes& program, std::string_view name) {
    // The result is a view into `program`, not a copy: writing through it changes the vector, and
    // resizing the vector would leave it dangling.
    std::uint64_t offset = 0, size = 0;
    std::string problem;
    EXPECT_TRUE(merk::FindSection(program, name, offset, size, problem)) << problem;
    return std::span(program).subspan(offset, size);
}

using test::OrvaloLayout;
using test::OrvaloRow;

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root_ / "out");
        fs::create_directories(root_ / "shop");
    }

    std::string WriteOrvalo(std::uint32_t records, const TGenTable& layout = OrvaloLayout()) {
        std::string path = (root_ / "shop" / "ORVALO.DBF").string();
        merk::tablegen::TDbfWriter w(path, layout);
        for (std::uint32_t i = 0; i < records; ++i)
            w.Add(OrvaloRow(i));
        EXPECT_TRUE(w.Finish());
        return path;
    }
    std::vector<std::string> Entries(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // For `inChild`: the environment of a program that stops itself at a chosen moment
    // (stop_shim.h), taken in place of the clock so that a signal sent while it is stopped
    // lands half-way on any machine.
    static std::function<void()> InEnvironment(const test::TEnvironment& env) {
        return [env] {
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
        };
    }
    // Waits until the child `pid` has stopped; false when it ended first or did not stop in a
    // minute (a hang).
    static bool WaitForStop(pid_t pid) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            int st = 0;
            const pid_t r = waitpid(pid, &st, WNOHANG | WUNTRACED);
            if (r == pid) return WIFSTOPPED(st);
            if (r < 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The same for a process that is not the test's child, as /proc shows its state.
    static bool WaitForStopOf(pid_t pid) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
            std::string stat;
            if (!std::getline(in, stat)) return false;
            const std::size_t name = stat.rfind(')');
            if (name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'T')
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // A copy of the built program in root_/bin, its bytes changed by `edit`.
    std::string CopyOfProgram(const std::string& name, void (*edit)(TBytes&)) {
        // The vector gets its full size first, because read fills existing bytes and does not grow
        // it.
        TBytes bytes(fs::file_size(MERKEXT_PATH));
        std::ifstream(MERKEXT_PATH, std::ios::binary)
            .read(reinterpret_cast<char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // `edit` is a plain function pointer, so the lambdas passed for it cannot capture
        // anything. They change the bytes in place.
        edit(bytes);
        fs::create_directories(root_ / "bin");
        const fs::path path = root_ / "bin" / name;
        // The stream is a temporary, closed at the end of the statement. That matters: Linux
        // refuses to execute a file that is still open for writing.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // A newly created stream file has no execute permission, and execv needs it.
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    // Must be declared before root_: members are initialised in the order of declaration, and
    // root_ is made from this one's Path.
    test::TTempDir tmp_{"merk_cli"};
    const fs::path root_ = tmp_.Path;
};

// The plain successful run. Standard output must be exactly the one line with the absolute path,
// and the listing at the end shows that the output file is the sole thing left in the directory.
TEST_F(Cli, ConvertsAndNamesTheCreatedFile) {
    std::string table = WriteOrvalo(3);
    auto r = RunMerkext({"--orvalo", table}, root_ / "out");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "Created File: " + (root_ / "out" / "ORVALO.CVT").string() + "\n");
    std::string cvt = ReadFile(root_ / "out" / "ORVALO.CVT");
    // rfind with position 0 can match at the start only, so this is a test for the beginning of
    // the file: four header lines ended by CR LF, then the first record's category.
    EXPECT_EQ(cvt.rfind("@NO_TAX\r\n@NO_WARRANTY\r\n@VALUTA=$\r\n@SHOPTYPE=MEMO\r\nCABLE", 0), 0u);
    EXPECT_EQ(Entries(root_ / "out"), std::vector<std::string>{"ORVALO.CVT"});
}

// "Created File" names the file that was written: an earlier output whose name differs only
// in case is replaced under its own name, and that is the name shown.
TEST_F(Cli, CreatedFileIsTheFileWritten) {
    fs::copy_file(WriteOrvalo(3), root_ / "shop" / "dbf001.dbf");
    std::ofstream(root_ / "out" / "DBF001.CVT") << "earlier";
    auto r = RunMerkext({"--orvalo", "../shop/dbf001.dbf"}, root_ / "out");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "Created File: " + (root_ / "out" / "DBF001.CVT").string() + "\n");
    EXPECT_EQ(Entries(root_ / "out"), std::vector<std::string>{"DBF001.CVT"});
    EXPECT_TRUE(ReadFile(root_ / "out" / "DBF001.CVT").starts_with("@NO_TAX\r\n"));
}

// A table is the file named: any other name is refused in one line in every mode, nothing
// is read in its place (not the .DBF file of the same base name), and the tables after it
// are still taken.
TEST_F(Cli, ATableIsTheFileGiven) {
    const std::string good = WriteOrvalo(3);
    fs::copy_file(good, root_ / "shop" / "shop.DBF");
    fs::create_directories(root_ / "shop" / "sub");
    const std::string notTable =
        ": not a table: a table is a .DBF file, with its memo file beside it as .DBT\n";
    const std::string refused = "merkext: shop.txt" + notTable + "merkext: shop.dat" + notTable +
                                "merkext: a table's name is empty\n"
                                "merkext: sub: is a directory, not a table\n"
                                "merkext: sub/: is a directory, not a table\n"
                                "merkext: .DBF" +
                                notTable;
    const std::vector<std::string> names = {"shop.txt", "shop.dat", "", "sub", "sub/", ".DBF"};
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"-q", "-o", "../out", "--orvalo"},
          std::vector<std::string>{"-q", "--check", "--orvalo"},
          std::vector<std::string>{"--info"}}) {
        SCOPED_TRACE(mode.back());
        std::vector<std::string> args = mode;
        args.insert(args.end(), names.begin(), names.end());
        args.push_back("ORVALO.DBF");
        auto r = RunMerkext(args, root_ / "shop");
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, refused);
        // Only the good table was read.
        EXPECT_EQ(r.Out.find("shop"), std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find("ORVALO"), std::string::npos) << r.Out;
    }
    EXPECT_EQ(Entries(root_ / "out"), std::vector<std::string>{"ORVALO.CVT"});
}

// A table of the other kind lacks a field of the one asked for: the line says which option
// fits the table. A table of neither kind gets no such advice
// (FailureIsOneLineAndKeepsTheEarlierFile).
TEST_F(Cli, TheWrongKindSaysWhichFits) {
    for (const char* name : {"ORVALO.DBF", "DBF001.DBF", "DBF001.DBT"})
        fs::copy_file(fs::path(MERK_SOURCE_DIR) / "samples" / name, root_ / "shop" / name);
    auto merkato = RunMerkext({"-q", "--merkato", "../shop/ORVALO.DBF"}, root_ / "out");
    EXPECT_EQ(merkato.Status, 1);
    EXPECT_EQ(merkato.Err, "merkext: ../shop/ORVALO.DBF: no field \"TAX\"; it has the fields of "
                           "an Orvalo table: try --orvalo (run-time error 1003)\n");
    auto orvalo = RunMerkext({"-q", "--orvalo", "../shop/DBF001.DBF"}, root_ / "out");
    EXPECT_EQ(orvalo.Status, 1);
    EXPECT_EQ(orvalo.Err, "merkext: ../shop/DBF001.DBF: no field \"MARKUP\"; it has the fields "
                          "of a Merkato table: try --merkato (run-time error 1003)\n");
    // The check says it once, not once for every field the table lacks.
    auto check = RunMerkext({"--check", "--merkato", "../shop/ORVALO.DBF"}, root_ / "out");
    EXPECT_EQ(check.Status, 1);
    EXPECT_EQ(check.Out, "../shop/ORVALO.DBF: field TAX: no field \"TAX\"; it has the fields of "
                         "an Orvalo table: try --orvalo (run-time error 1003)\n"
                         "../shop/ORVALO.DBF: 36 records read, 1 error, 0 notices\n");
    EXPECT_TRUE(Entries(root_ / "out").empty());
}

// The result of one job is the reference for the runs with 3 and 8 jobs. Each run writes over the
// same ORVALO.CVT.
TEST_F(Cli, AnyNumberOfJobsWritesTheSameFile) {
    std::string table = WriteOrvalo(3000);
    std::string first;
    for (const char* jobs : {"1", "3", "8"}) {
        auto r = RunMerkext({"-q", "--jobs", jobs, "--orvalo", table}, root_ / "out");
        EXPECT_EQ(r.Status, 0) << r.Err;
        const std::string cvt = ReadFile(root_ / "out" / "ORVALO.CVT");
        if (first.empty()) first = cvt;
        // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a failure from printing two files of
        // well over 100,000 bytes.
        EXPECT_TRUE(cvt == first) << jobs << " jobs";
    }
    // Guards against equal but nearly empty files: 3000 records must give more than 150,000 bytes.
    EXPECT_GT(first.size(), 3000u * 50);
}

// A failed table is one line on standard error, named as it was given; no ERROR.LOG is
// written and the earlier output stays.
TEST_F(Cli, FailureIsOneLineAndKeepsTheEarlierFile) {
    TGenTable layout = OrvaloLayout();
    layout.Fields[2].Name = "PRICE"; // no COST
    std::string table = WriteOrvalo(2, layout);
    std::ofstream(root_ / "out" / "ORVALO.CVT") << "earlier";
    for (const char* quiet : {"-q", "--jobs=1"}) {
        auto r = RunMerkext({quiet, "--orvalo", "../shop/ORVALO.DBF"}, root_ / "out");
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "merkext: ../shop/ORVALO.DBF: no field \"COST\" (run-time error 1003)\n");
        EXPECT_EQ(ReadFile(root_ / "out" / "ORVALO.CVT"), "earlier");
        EXPECT_EQ(Entries(root_ / "out"), (std::vector<std::string>{"ORVALO.CVT"}));
    }
}

// Each table of a list is converted whatever happened to the one before: failures first,
// in the middle and last (a missing table, a missing field, a number that overflows half-way
// through a long walk) leave the other outputs as each table gives them alone.
TEST_F(Cli, AFailedTableDoesNotStopTheOthers) {
    auto write = [&](const std::string& name, std::uint32_t records, std::uint32_t badAt,
                     const TGenTable& layout) {
        TGenTable wide = layout;
        wide.Fields[2].Length = 20; // COST
        merk::tablegen::TDbfWriter w((root_ / "shop" / name).string(), wide);
        for (std::uint32_t i = 0; i < records; ++i) {
            TGenRecord row = OrvaloRow(i);
            if (i + 1 == badAt) row[2] = "1.7E308";
            w.Add(row);
        }
        EXPECT_TRUE(w.Finish());
    };
    TGenTable noCost = OrvaloLayout();
    noCost.Fields[2].Name = "PRICE";
    write("G1.DBF", 3, 0, OrvaloLayout());
    write("G2.DBF", 8000, 0, OrvaloLayout());
    write("FIELD.DBF", 2, 0, noCost);
    write("HALF.DBF", 8000, 6000, OrvaloLayout());
    const std::map<std::string, std::string> errors = {
        {"NOPE.DBF", "merkext: NOPE.DBF: file not found (run-time error 2)\n"},
        {"FIELD.DBF", "merkext: FIELD.DBF: no field \"COST\" (run-time error 1003)\n"},
        {"HALF.DBF",
         "merkext: HALF.DBF: record 6000: computed number is INF, not written (run-time error "
         "205)\n"},
    };
    std::map<std::string, std::string> alone;
    for (const char* good : {"G1.DBF", "G2.DBF"}) {
        auto r = RunMerkext({"-q", "--orvalo", std::string("../shop/") + good}, root_ / "out");
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string cvt = std::string(good).substr(0, 2) + ".CVT";
        alone[good] = ReadFile(root_ / "out" / cvt);
        fs::remove(root_ / "out" / cvt);
    }
    const std::vector<std::vector<std::string>> lists = {
        {"NOPE.DBF", "G1.DBF", "G2.DBF"},  {"HALF.DBF", "G2.DBF", "G1.DBF"},
        {"G1.DBF", "FIELD.DBF", "G2.DBF"}, {"G2.DBF", "HALF.DBF", "G1.DBF"},
        {"G1.DBF", "G2.DBF", "HALF.DBF"},  {"G2.DBF", "NOPE.DBF", "FIELD.DBF", "G1.DBF"},
    };
    for (const char* jobs : {"0", "1", "4"}) {
        for (const auto& list : lists) {
            std::string shown = std::string("jobs ") + jobs + ":";
            std::vector<std::string> args = {"-q", "-j", jobs, "--orvalo"};
            std::string expectOut, expectErr;
            for (const std::string& t : list) {
                shown += " " + t;
                args.push_back(t);
                if (errors.count(t) != 0) {
                    expectErr += errors.at(t);
                } else {
                    expectOut +=
                        "Created File: " + (root_ / "out" / (t.substr(0, 2) + ".CVT")).string() +
                        "\n";
                }
            }
            SCOPED_TRACE(shown);
            // Run where the tables are, the outputs written elsewhere.
            args.insert(args.begin(), {"-o", "../out"});
            auto r = RunMerkext(args, root_ / "shop");
            for (const std::string& t : list) {
                const fs::path cvt = root_ / "out" / (t.substr(0, t.find('.')) + ".CVT");
                if (errors.count(t) != 0) {
                    EXPECT_FALSE(fs::exists(cvt)) << t;
                } else {
                    EXPECT_TRUE(ReadFile(cvt) == alone.at(t)) << t;
                }
            }
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Err, expectErr);
            EXPECT_EQ(r.Out, expectOut);
            for (const auto& e : fs::directory_iterator(root_ / "out"))
                fs::remove(e.path());
        }
    }
}

// Two tables whose outputs would be one file: the first is converted, the second refused
// before anything is written (also when the paths differ only by their way there).
TEST_F(Cli, TwoTablesNeverWriteOneOutput) {
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
    auto write = [&](const fs::path& path, std::uint32_t records) {
        merk::tablegen::TDbfWriter w(path.string(), OrvaloLayout());
        for (std::uint32_t i = 0; i < records; ++i)
            w.Add(OrvaloRow(i));
        EXPECT_TRUE(w.Finish());
    };
    write(root_ / "a" / "DBF001.DBF", 2);
    write(root_ / "b" / "DBF001.DBF", 5);
    write(root_ / "a" / "DBF002.DBF", 1);
    write(root_ / "b" / "dbf001.dbf", 1);
    fs::create_directory_symlink(root_ / "out", root_ / "outlink");
    struct TCase {
        std::vector<std::string> Args;
        const char* Out;
        const char* Err;
    };
    const TCase cases[] = {
        {{"../a/DBF001.DBF", "../b/DBF001.DBF", "../a/DBF002.DBF"},
         "DBF001.CVT DBF002.CVT",
         "merkext: ../b/DBF001.DBF: not converted: its output DBF001.CVT is that of "
         "../a/DBF001.DBF\n"},
        {{"-o", "../outlink", "../a/DBF001.DBF", "../a/../a/DBF001.DBF"},
         "DBF001.CVT",
         "merkext: ../a/../a/DBF001.DBF: not converted: its output ../outlink/DBF001.CVT is "
         "that of ../a/DBF001.DBF\n"},
        {{"../a/DBF001.DBF", "../b/dbf001.dbf"},
         "DBF001.CVT",
         "merkext: ../b/dbf001.dbf: not converted: its output dbf001.CVT is that of "
         "../a/DBF001.DBF\n"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = {"-q", "--orvalo"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        auto r = RunMerkext(args, root_ / "out");
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, c.Err);
        std::string names;
        for (const std::string& n : Entries(root_ / "out"))
            names += (names.empty() ? "" : " ") + n;
        EXPECT_EQ(names, c.Out);
        // The first table's output, not the second's.
        const std::string cvt = ReadFile(root_ / "out" / "DBF001.CVT");
        EXPECT_EQ(std::count(cvt.begin(), cvt.end(), '@') > 0, true);
        EXPECT_EQ(cvt.find("S4"), std::string::npos);
        for (const auto& e : fs::directory_iterator(root_ / "out"))
            fs::remove(e.path());
    }
}

// -o writes every output into the directory, by the same atomic write; a directory that
// cannot be used is one line and status 1 before any table is read.
TEST_F(Cli, OutputDirectory) {
    const std::string table = WriteOrvalo(3);
    fs::create_directories(root_ / "elsewhere");
    auto r = RunMerkext({"-o", "../elsewhere", "--orvalo", table}, root_ / "out");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "Created File: " + (root_ / "elsewhere" / "ORVALO.CVT").string() + "\n");
    EXPECT_EQ(Entries(root_ / "elsewhere"), std::vector<std::string>{"ORVALO.CVT"});
    EXPECT_TRUE(Entries(root_ / "out").empty());
    auto same = RunMerkext({"--orvalo", table}, root_ / "out");
    EXPECT_EQ(ReadFile(root_ / "out" / "ORVALO.CVT"), ReadFile(root_ / "elsewhere" / "ORVALO.CVT"));

    std::ofstream(root_ / "plain") << "x";
    struct TCase {
        const char* Dir;
        const char* Err;
    };
    const TCase cases[] = {
        {"../missing", "merkext: output directory ../missing: No such file or directory\n"},
        {"../plain", "merkext: output directory ../plain: Not a directory\n"},
    };
    for (const TCase& c : cases) {
        auto bad = RunMerkext({"--output-dir", c.Dir, "--orvalo", "../shop/NOPE.DBF", table},
                              root_ / "out");
        EXPECT_EQ(bad.Status, 1);
        EXPECT_EQ(bad.Err, c.Err);
        EXPECT_EQ(bad.Out, "");
    }
    EXPECT_FALSE(fs::exists(root_ / "missing"));
}

TEST_F(Cli, AFileSizeLimitIsADiskWriteError) {
    std::string table = WriteOrvalo(5000);
    auto r = RunMerkext({"--orvalo", table}, root_ / "out", 64 * 1024);
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_EQ(r.Err, "merkext: ORVALO.CVT: write failed (File too large) (run-time error 101)\n");
    EXPECT_TRUE(Entries(root_ / "out").empty());
}

// Ended half-way, by a kill or by the user break: the earlier file stays and no partial one
// is left behind.
TEST_F(Cli, EndedHalfWayLeavesTheEarlierFileAndNoPartialOne) {
    struct Case {
        const char* Name;
        int Signal;
        int Status;
        const char* Report; // expected on standard error, or null
    };
    const Case cases[] = {
        {"kill", SIGKILL, 128 + SIGKILL, nullptr},
        {"interrupt", SIGINT, 128 + SIGINT, ""},
        {"terminate", SIGTERM, 128 + SIGTERM, ""},
        {"hang-up", SIGHUP, 128 + SIGHUP, ""},
    };
    const std::string table = WriteOrvalo(200000);
    for (const Case& k : cases) {
        std::ofstream(root_ / "out" / "ORVALO.CVT") << "earlier";
        // Started as from a terminal: no signal ignored, whatever the test runner inherited.
        // The signal comes while the program is stopped at its first write of the output.
        const std::function<void()> stop = InEnvironment(test::StopAtFirstWriteIn(root_ / "out"));
        TChild c = Start({"--orvalo", table}, root_ / "out", 0, MERKEXT_PATH, [&stop] {
            for (int sig : {SIGINT, SIGTERM, SIGHUP})
                signal(sig, SIG_DFL);
            stop();
        });
        ASSERT_TRUE(WaitForStop(c.Pid)) << k.Name;
        kill(c.Pid, k.Signal);
        kill(c.Pid, SIGCONT);
        TResult r = Finish(c);
        EXPECT_EQ(r.Status, k.Status) << k.Name;
        if (k.Report != nullptr) {
            EXPECT_EQ(r.Err, k.Report) << k.Name;
        }
        EXPECT_EQ(Entries(root_ / "out"), std::vector<std::string>{"ORVALO.CVT"}) << k.Name;
        EXPECT_TRUE(ReadFile(root_ / "out" / "ORVALO.CVT") == "earlier") << k.Name;
    }
}

// A check interrupted half-way ends by the signal as a conversion does, and leaves nothing.
TEST_F(Cli, AnInterruptedCheckEndsByTheSignal) {
    const std::string table = WriteOrvalo(200000);
    // Stopped as it reads the second half of the table.
    const std::function<void()> stop =
        InEnvironment(test::StopAtReadOf(table, fs::file_size(table) / 2));
    TChild c = Start({"--check", "--orvalo", table}, root_ / "out", 0, MERKEXT_PATH, [&stop] {
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            signal(sig, SIG_DFL);
        stop();
    });
    ASSERT_TRUE(WaitForStop(c.Pid));
    kill(c.Pid, SIGINT);
    kill(c.Pid, SIGCONT);
    TResult r = Finish(c);
    EXPECT_EQ(r.Status, 128 + SIGINT) << r.Out << r.Err;
    EXPECT_EQ(r.Out.find("records read"), std::string::npos) << r.Out;
    EXPECT_EQ(Entries(root_ / "out"), std::vector<std::string>{});
}

// A table or memo file whose reads fail from some byte on (a damaged disk): the conversion
// ends with the read's failure, and the check lists each read that failed where it happened,
// without a header error after it; a failure of the table's own file stops it, one of the
// memo file fails each record with a memo. The same with helpers as on one thread.
TEST_F(Cli, ReadsThatFailAreListedWhereTheyHappen) {
    merk::tablegen::TMerkatoStyle style;
    const std::string base = (root_ / "shop" / "DBF001").string();
    ASSERT_TRUE(merk::tablegen::WriteMerkatoTable(base, style, 3000, 7));
    const std::string dbf = base + ".DBF";
    const std::string dbt = base + ".DBT";
    const TGenTable layout = merk::tablegen::MerkatoTable(style.Version);
    const std::uintmax_t late =
        merk::tablegen::HeaderLength(layout) + 2500 * merk::tablegen::RecordLength(layout);
    const std::string failed = ": read failed (run-time error 100)";
    const std::string stopped = "; stopped: nothing more can be read";
    for (const auto& [file, from] : {std::pair{dbf, std::uintmax_t{0}}, std::pair{dbf, late},
                                     std::pair{dbt, std::uintmax_t{512}}}) {
        SCOPED_TRACE(file + " from " + std::to_string(from));
        const auto fail = InEnvironment(test::FailReadsOf(file, from));
        std::string oneThread;
        for (const char* jobs : {"1", "4"}) {
            auto conv = RunMerkext({"-q", "-j", jobs, "--merkato", dbf}, root_ / "out", 0,
                                   MERKEXT_PATH, fail);
            EXPECT_EQ(conv.Status, 1);
            EXPECT_EQ(conv.Err, "merkext: " + file + failed + "\n");
            auto check = RunMerkext({"-j", jobs, "--check", "--merkato", dbf}, root_ / "out", 0,
                                    MERKEXT_PATH, fail);
            EXPECT_EQ(check.Status, 1);
            if (oneThread.empty()) oneThread = check.Out;
            EXPECT_EQ(check.Out, oneThread) << jobs << " jobs";
            std::vector<std::string> lines;
            std::istringstream in(check.Out);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            ASSERT_GE(lines.size(), 2u) << check.Out;
            if (from == 0) {
                EXPECT_EQ(lines, (std::vector<std::string>{
                                     dbf + failed,
                                     dbf + ": 0 records read, 1 error, 0 notices" + stopped}));
            } else if (file == dbf) {
                // Where each read that failed began (the uniform scan's, then the walk's,
                // which reaches as far as its own reads go).
                const std::regex line(std::regex_replace(dbf, std::regex("[.]"), "[.]") +
                                      ": record \\d+: read failed \\(run-time error 100\\)");
                for (std::size_t i = 0; i + 1 < lines.size(); ++i)
                    EXPECT_TRUE(std::regex_match(lines[i], line)) << lines[i];
                EXPECT_TRUE(lines.back().ends_with(" errors, 0 notices" + stopped)) << lines.back();
            } else {
                // Each record with a memo, in order, and every record read.
                int last = 0;
                for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                    const std::string head = dbt + ": record ";
                    ASSERT_TRUE(lines[i].starts_with(head) && lines[i].ends_with(failed))
                        << lines[i];
                    const int record = std::stoi(lines[i].substr(head.size()));
                    EXPECT_GT(record, last);
                    last = record;
                }
                EXPECT_GT(lines.size(), 1000u);
                std::string errors = std::to_string(lines.size() - 1);
                if (errors.size() > 3) errors.insert(errors.size() - 3, ",");
                EXPECT_EQ(lines.back(),
                          dbf + ": 3,000 records read, " + errors + " errors, 0 notices");
            }
        }
    }
    EXPECT_EQ(Entries(root_ / "out"), std::vector<std::string>{});
}

// --salvage: its lines on standard error (never hidden by -q), the created files on standard
// output, and the status: 0 when nothing was lost, 3 when an output lacks something, 1 when
// a table could not be converted; over several tables the highest of 1, 3, 0.
TEST_F(Cli, SalvageSaysWhatItLeftOutAndItsStatusWhetherAnythingWasLost) {
    const fs::path samples = fs::path(MERK_SOURCE_DIR) / "samples";
    fs::copy_file(samples / "DBF001.DBF", root_ / "shop" / "DBF001.DBF");
    fs::copy_file(samples / "DBF001.DBT", root_ / "shop" / "DBF001.DBT");
    fs::copy_file(samples / "damaged" / "DBF002.DBF", root_ / "shop" / "DBF002.DBF");
    fs::copy_file(samples / "damaged" / "DBF002.DBT", root_ / "shop" / "DBF002.DBT");
    fs::copy_file(samples / "ORVALO.DBF", root_ / "shop" / "ORVALO.DBF");
    const std::string good = "../shop/DBF001.DBF";
    const std::string damaged = "../shop/DBF002.DBF";
    const std::string other = "../shop/ORVALO.DBF";
    const std::string loss = "../shop/DBF002.DBT: record 6, field ARTICLE, block 14: no memo "
                             "signature 0xFF 0xFF: a damaged block, or no dBASE IV memo file "
                             "(table version 0x8B) (run-time error 1005); salvaged: memo text "
                             "left empty\n"
                             "../shop/DBF002.DBF: 36 records converted, 1 memo left empty, 0 "
                             "records left out\n";
    const std::string refused = "merkext: ../shop/ORVALO.DBF: no field \"TAX\"; it has the "
                                "fields of an Orvalo table: try --orvalo (run-time error 1003)\n";
    auto ok = RunMerkext({"-q", "--salvage", "--merkato", good}, root_ / "out");
    EXPECT_EQ(ok.Status, 0) << ok.Err;
    EXPECT_EQ(ok.Err, "../shop/DBF001.DBF: 36 records converted, 0 memos left empty, 0 records "
                      "left out\n");
    const std::string converted = ReadFile(root_ / "out" / "DBF001.CVT");
    auto plain = RunMerkext({"-q", "--merkato", good}, root_ / "out");
    EXPECT_TRUE(ReadFile(root_ / "out" / "DBF001.CVT") == converted);
    for (const char* jobs : {"1", "4"}) {
        auto lossy =
            RunMerkext({"-q", "-j", jobs, "--salvage", "--merkato", damaged}, root_ / "out");
        EXPECT_EQ(lossy.Status, 3);
        EXPECT_EQ(lossy.Err, loss);
        EXPECT_EQ(lossy.Out, "Created File: " + (root_ / "out" / "DBF002.CVT").string() + "\n");
    }
    auto notConverted = RunMerkext({"-q", "--salvage", "--merkato", other}, root_ / "out");
    EXPECT_EQ(notConverted.Status, 1);
    EXPECT_EQ(notConverted.Err, refused);
    EXPECT_EQ(notConverted.Out, "");
    auto both = RunMerkext({"-q", "--salvage", "--merkato", good, damaged}, root_ / "out");
    EXPECT_EQ(both.Status, 3);
    auto all = RunMerkext({"-q", "--salvage", "--merkato", damaged, other, good}, root_ / "out");
    EXPECT_EQ(all.Status, 1);
    EXPECT_NE(all.Err.find(loss + refused), std::string::npos) << all.Err;
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--salvage", "--check", "--merkato", good},
                                               {"--salvage", "--info", good},
                                               {"--salvage", "--json", "--merkato", good}}) {
        auto r = RunMerkext(args, root_ / "out");
        EXPECT_EQ(r.Status, 2) << args[1];
    }
    EXPECT_EQ(Entries(root_ / "out"), (std::vector<std::string>{"DBF001.CVT", "DBF002.CVT"}));
}

// --memo: a memo file restored under another name and directory is the table's for a
// conversion, a salvage, a check and --info, and lines name it as it was given.
TEST_F(Cli, AMemoFileNamedByHand) {
    const fs::path samples = fs::path(MERK_SOURCE_DIR) / "samples";
    fs::create_directories(root_ / "saved");
    fs::copy_file(samples / "DBF001.DBF", root_ / "shop" / "DBF001.DBF");
    fs::copy_file(samples / "DBF001.DBT", root_ / "saved" / "copy of dbf001.dbt");
    fs::copy_file(samples / "damaged" / "DBF002.DBF", root_ / "shop" / "DBF002.DBF");
    fs::copy_file(samples / "damaged" / "DBF002.DBT", root_ / "saved" / "old.memo");
    fs::copy_file(samples / "ORVALO.DBF", root_ / "shop" / "ORVALO.DBF");
    const std::string memo = "../saved/copy of dbf001.dbt";
    auto conv =
        RunMerkext({"-q", "--memo", memo, "--merkato", "../shop/DBF001.DBF"}, root_ / "out");
    EXPECT_EQ(conv.Status, 0) << conv.Err;
    // The same bytes as with the memo file beside the table.
    fs::create_directories(root_ / "ref");
    auto beside = RunMerkext({"-q", "--merkato", (samples / "DBF001.DBF").string()}, root_ / "ref");
    EXPECT_EQ(beside.Status, 0) << beside.Err;
    EXPECT_TRUE(ReadFile(root_ / "out" / "DBF001.CVT") == ReadFile(root_ / "ref" / "DBF001.CVT"));
    // Without it the memo file beside the table is missing.
    EXPECT_EQ(RunMerkext({"-q", "--merkato", "../shop/DBF001.DBF"}, root_ / "out").Status, 1);
    const std::string damaged = "../saved/old.memo";
    const std::string loss = damaged + ": record 6, field ARTICLE, block 14: no memo signature "
                                       "0xFF 0xFF: a damaged block, or no dBASE IV memo file "
                                       "(table version 0x8B) (run-time error 1005)";
    auto check = RunMerkext({"--check", "--memo=" + damaged, "--merkato", "../shop/DBF002.DBF"},
                            root_ / "out");
    EXPECT_EQ(check.Status, 1);
    EXPECT_EQ(check.Out, loss + "\n../shop/DBF002.DBF: 36 records read, 1 error, 0 notices\n");
    auto salvage = RunMerkext(
        {"-q", "--salvage", "--memo", damaged, "--merkato", "../shop/DBF002.DBF"}, root_ / "out");
    EXPECT_EQ(salvage.Status, 3);
    EXPECT_TRUE(salvage.Err.starts_with(loss + "; salvaged: memo text left empty\n"))
        << salvage.Err;
    auto info = RunMerkext({"--info", "--memo", damaged, "../shop/DBF002.DBF"}, root_ / "out");
    EXPECT_EQ(info.Status, 0) << info.Err;
    EXPECT_NE(info.Out.find("\nMemo file: " + damaged + "\n"), std::string::npos) << info.Out;
    // One table only, and one whose version has a memo file.
    auto two =
        RunMerkext({"--memo", damaged, "--merkato", "../shop/DBF001.DBF", "../shop/DBF002.DBF"},
                   root_ / "out");
    EXPECT_EQ(two.Status, 2);
    EXPECT_TRUE(two.Err.starts_with("merkext: --memo names the memo file of one table, not of 2\n"))
        << two.Err;
    auto none =
        RunMerkext({"-q", "--memo", damaged, "--orvalo", "../shop/ORVALO.DBF"}, root_ / "out");
    EXPECT_EQ(none.Status, 1);
    EXPECT_EQ(none.Err, "merkext: " + damaged +
                            ": not read: a table of version 0x03, as "
                            "../shop/ORVALO.DBF is, has no memo file\n");
}

TEST_F(Cli, UsageMistakesExitWithTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--merkato"}, {"--bogus", "x"}, {"x.dbf"}, {"--orvalo", "x", "--jobs"}}) {
        auto r = RunMerkext(args, root_ / "out");
        EXPECT_EQ(r.Status, 2) << args[0];
        EXPECT_TRUE(r.Err.starts_with("merkext: ")) << r.Err;
        EXPECT_TRUE(r.Err.ends_with("\nTry 'merkext --help' for more information.\n")) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 2) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
    auto help = RunMerkext({"--help"}, root_ / "out");
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.starts_with("Usage: merkext ")) << help.Out;
    EXPECT_TRUE(help.Out.ends_with("\nFull documentation: man merkext\n")) << help.Out;
    auto version = RunMerkext({"--version"}, root_ / "out");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, "merkext " MERKEXT_VERSION
                           "\nCopyright (c) 2026 the merkext authors\nLicense: MIT\n");
    // A bad MERKEXT_JOBS is a warning; the default is used.
    const std::string table = WriteOrvalo(3);
    auto warned = RunMerkext({"-q", "--orvalo", table}, root_ / "out", 0, MERKEXT_PATH,
                             [] { setenv("MERKEXT_JOBS", "12", 1); });
    EXPECT_EQ(warned.Status, 0);
    EXPECT_EQ(warned.Err,
              "merkext: warning: ignoring MERKEXT_JOBS='12' (not a number from 0 to 8)\n");
}

// Standard output that cannot be written: a closed pipe ends the program quietly by
// SIGPIPE, as the tools beside it do; any other failure is one line and status 1.
TEST_F(Cli, FailedWritesToStandardOutput) {
    const std::string table = WriteOrvalo(3);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-q", "--orvalo", table},
          std::vector<std::string>{"--check", "--orvalo", table},
          std::vector<std::string>{"--info", table}}) {
        SCOPED_TRACE(args[0]);
        auto full = RunMerkext(args, root_ / "out", 0, MERKEXT_PATH,
                               [] { dup2(open("/dev/full", O_WRONLY), 1); });
        EXPECT_EQ(full.Status, 1);
        EXPECT_EQ(full.Err, "merkext: standard output: write failed (No space left on device)\n");
        auto closed = RunMerkext(args, root_ / "out", 0, MERKEXT_PATH, [] {
            int p[2];
            if (pipe(p) != 0) _exit(120);
            close(p[0]);
            dup2(p[1], 1);
            signal(SIGPIPE, SIG_DFL);
        });
        EXPECT_EQ(closed.Status, 128 + SIGPIPE);
        EXPECT_EQ(closed.Err, "");
        // Started with standard output closed (>&-): what was meant for it is lost, so the
        // run fails as on a full disk; the output file already written stays.
        fs::remove(root_ / "out" / "ORVALO.CVT");
        auto none = RunMerkext(args, root_ / "out", 0, MERKEXT_PATH, [] { close(1); });
        EXPECT_EQ(none.Status, 1);
        EXPECT_EQ(none.Err, "merkext: standard output: write failed (Bad file descriptor)\n");
        EXPECT_EQ(fs::exists(root_ / "out" / "ORVALO.CVT"), args[0] == "-q");
    }
}

// Ctrl-C in a shell loop stops the loop: the program ends by the signal, which the shell
// takes as its own.
TEST_F(Cli, CtrlCStopsAShellLoop) {
    const std::string table = WriteOrvalo(200000);
    std::ofstream(root_ / "out" / "ORVALO.CVT") << "earlier";
    const std::string script = "for i in 1 2 3 4 5; do '" + std::string(MERKEXT_PATH) +
                               "' -q --orvalo '" + table +
                               "'; echo \"status $?\"; done; echo loop went on";
    // The shell of a terminal: its own process group, SIGINT not ignored (whatever the test
    // runner was started with). Each program it starts stops itself at its first write of the
    // output.
    const std::function<void()> stop = InEnvironment(test::StopAtFirstWriteIn(root_ / "out"));
    TChild c = Start({"-c", script}, root_ / "out", 0, "/bin/bash", [&stop] {
        setpgid(0, 0);
        signal(SIGINT, SIG_DFL);
        stop();
    });
    // The loop's first conversion, once it has stopped itself.
    pid_t child = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (child < 0 && std::chrono::steady_clock::now() < until) {
        std::ifstream children("/proc/" + std::to_string(c.Pid) + "/task/" + std::to_string(c.Pid) +
                               "/children");
        if (!(children >> child)) child = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitForStopOf(child));
    // Ctrl-C: the whole process group gets it, the shell while it waits for the program.
    kill(-c.Pid, SIGINT);
    kill(child, SIGCONT);
    TResult r = Finish(c);
    EXPECT_EQ(r.Status, 128 + SIGINT) << r.Out << r.Err;
    EXPECT_EQ(r.Out.find("loop went on"), std::string::npos) << r.Out << r.Err;
    EXPECT_EQ(Entries(root_ / "out"), std::vector<std::string>{"ORVALO.CVT"});
    EXPECT_TRUE(ReadFile(root_ / "out" / "ORVALO.CVT") == "earlier");
}

TEST_F(Cli, AnAlteredOrUnstampedProgramRefusesToRunAndWritesNothing) {
    const std::string table = WriteOrvalo(3);
    struct TCase {
        const char* Name;
        void (*Edit)(TBytes&);
        const char* Problem;
    };
    const TCase cases[] = {
        {"code",
         [](TBytes& b) {
             std::span<std::uint8_t> text = Section(b, ".text");
             text[text.size() / 2] ^= 0x01;
         },
         "has been altered since it was built"},
        {"constant-text",
         [](TBytes& b) {
             std::span<std::uint8_t> rodata = Section(b, ".rodata");
             const std::string_view all(reinterpret_cast<const char*>(rodata.data()),
                                        rodata.size());
             const std::size_t at = all.find("Created File: ");
             ASSERT_NE(at, std::string_view::npos);
             rodata[at] = 'c';
         },
         "has been altered since it was built"},
        // Written only by the loader's relocation, then sealed: the libraries to load, the
        // tables of pointers to code and constants.
        {"dynamic-table",
         [](TBytes& b) {
             // The value of the debugger's entry, which the loader overwrites in memory
             // only: the loader itself minds no change there, so only the check can.
             std::span<std::uint8_t> dynamic = Section(b, ".dynamic");
             std::size_t at = 0;
             while (at + 16 <= dynamic.size() && merk::GetLE(&dynamic[at], 8) != 21) // DT_DEBUG
                 at += 16;
             ASSERT_LT(at + 16, dynamic.size());
             dynamic[at + 8] ^= 0x01;
         },
         "has been altered since it was built"},
        // The initial values of the data, which the program may write in memory; its file
        // holds them unchanged (a setting's initial value, say).
        {"data",
         [](TBytes& b) {
             std::span<std::uint8_t> data = Section(b, ".data");
             ASSERT_FALSE(data.empty());
             // Its first word (the start-of-data symbol): nothing reads it before the check,
             // where a byte picked by position may be one the sanitizers' start-up reads.
             data[0] ^= 0x01;
         },
         "has been altered since it was built"},
        {"relocated-constants",
         [](TBytes& b) {
             std::span<std::uint8_t> relro = Section(b, ".data.rel.ro");
             relro[relro.size() / 2] ^= 0x01;
         },
         "has been altered since it was built"},
        {"unstamped",
         [](TBytes& b) {
             std::size_t at = 0;
             std::string problem;
             ASSERT_TRUE(merk::FindStamp(b, at, problem)) << problem;
             b[at + merk::kStampStateOffset] = merk::kStampUnstamped;
         },
         "carries no integrity stamp"},
    };
    for (const TCase& c : cases) {
        const std::string program = CopyOfProgram(c.Name, c.Edit);
        // Both modes, the command line and the full-screen program.
        for (const auto& args : {std::vector<std::string>{"--orvalo", table}, {}}) {
            auto r = RunMerkext(args, root_ / "out", 0, program);
            EXPECT_EQ(r.Status, 1) << c.Name;
            EXPECT_EQ(r.Out, "") << c.Name;
            EXPECT_TRUE(r.Err.starts_with("merkext: " + program + " " + c.Problem)) << r.Err;
            EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
            EXPECT_TRUE(r.Err.ends_with("; reinstall merkext\n")) << r.Err;
            EXPECT_EQ(Entries(root_ / "out"), std::vector<std::string>{}) << c.Name;
        }
    }
}

// Started through the dynamic loader, the program checks its own file, not the loader's.
TEST_F(Cli, ThroughTheLoaderTheProgramItselfIsChecked) {
    const std::string loader = "/lib64/ld-linux-x86-64.so.2";
    if (!fs::exists(loader)) GTEST_SKIP() << "no " << loader;
    const std::string table = WriteOrvalo(3);
    // Here the loader is the program executed and merkext is its first argument. The system then
    // names the loader as the process's executable, so the program has to find its own file in
    // another way.
    auto r = RunMerkext({MERKEXT_PATH, "-q", "--orvalo", table}, root_ / "out", 0, loader);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Entries(root_ / "out"), std::vector<std::string>{"ORVALO.CVT"});
    // Removed so that the empty listing at the end can only mean that the altered program wrote
    // nothing.
    fs::remove(root_ / "out" / "ORVALO.CVT");
    const std::string altered = CopyOfProgram("altered", [](TBytes& b) {
        std::span<std::uint8_t> text = Section(b, ".text");
        text[text.size() / 3] ^= 0x01;
    });
    r = RunMerkext({altered, "-q", "--orvalo", table}, root_ / "out", 0, loader);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Err.starts_with("merkext: " + altered + " has been altered")) << r.Err;
    EXPECT_EQ(Entries(root_ / "out"), std::vector<std::string>{});
}

// The full screen's library is loaded when the full screen opens: a conversion from the
// command line, its errors and its other modes never map it.
TEST_F(Cli, TheCommandLineNeverLoadsTheTerminalLibrary) {
    const std::string table = WriteOrvalo(3);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-q", "--orvalo", table},
                                                 {"--info", table},
                                                 {"--check", table},
                                                 {"--orvalo", "NOPE.DBF"},
                                                 {"--help"}}) {
        auto r =
            RunMerkext(args, root_ / "out", 0, MERKEXT_PATH, [] { setenv("LD_DEBUG", "libs", 1); });
        SCOPED_TRACE(args[0]);
        EXPECT_NE(r.Err.find("libstdc++"), std::string::npos) << "the loader said nothing";
        EXPECT_EQ(r.Err.find("ncurses"), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("libtinfo"), std::string::npos) << r.Err;
    }
}

TEST_F(Cli, AStrippedProgramRunsAndConvertsAlike) {
    const std::string table = WriteOrvalo(3);
    auto ref = RunMerkext({"--orvalo", table}, root_ / "out");
    ASSERT_EQ(ref.Status, 0) << ref.Err;
    const std::string expected = ReadFile(root_ / "out" / "ORVALO.CVT");
    // As strip, install -s and a Debian package build strip a program.
    const std::vector<std::string> strips = {
        "strip", "strip --strip-debug",
        "strip --remove-section=.comment --remove-section=.note --strip-unneeded"};
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const std::string& strip = strips[i];
        // A fresh file on each pass: a path just executed may still be held by the system
        // (under ThreadSanitizer writing over it fails with "Text file busy").
        const std::string program = CopyOfProgram("stripped-" + std::to_string(i), [](TBytes&) {});
        ASSERT_EQ(std::system((strip + " '" + program + "'").c_str()), 0) << strip;
        ASSERT_LT(fs::file_size(program), fs::file_size(MERKEXT_PATH)) << strip;
        fs::remove(root_ / "out" / "ORVALO.CVT");
        auto r = RunMerkext({"--orvalo", table}, root_ / "out", 0, program);
        EXPECT_EQ(r.Status, 0) << strip << ": " << r.Err;
        EXPECT_EQ(ReadFile(root_ / "out" / "ORVALO.CVT"), expected) << strip;
    }
}

// The words bash completes for the command line `words`, the last one being completed, run
// in `cwd`.
std::vector<std::string> Completions(const std::vector<std::string>& words, const fs::path& cwd) {
    std::string array;
    for (const std::string& w : words)
        array += " '" + w + "'";
    const std::string script = "source '" MERK_SOURCE_DIR "/packaging/bash-completion/merkext'; "
                               "COMP_WORDS=(merkext" +
                               array + "); COMP_CWORD=" + std::to_string(words.size()) +
                               "; _merkext; printf '%s\\n' \"${COMPREPLY[@]}\" | sort";
    TResult r = RunMerkext({"-c", script}, cwd, 0, "/bin/bash");
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> out;
    std::istringstream lines(r.Out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// The completion knows every option --help names, and offers tables once the kind is given.
TEST_F(Cli, BashCompletesOptionsAndTables) {
    const std::string help = RunMerkext({"--help"}, root_).Out;
    const std::vector<std::string> options = Completions({"-"}, root_);
    std::regex option(R"((^|[ ,])(--[a-z][a-z-]*|-[a-zA-Z](?![a-zA-Z])))");
    int named = 0;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        ++named;
        EXPECT_NE(std::find(options.begin(), options.end(), name), options.end()) << name;
    }
    EXPECT_GE(named, 10);
    fs::create_directories(root_ / "tables" / "sub");
    for (const char* name : {"DBF001.DBF", "orvalo.dbf", "notes.txt"})
        std::ofstream(root_ / "tables" / name) << "x";
    using TList = std::vector<std::string>;
    EXPECT_EQ(Completions({""}, root_ / "tables"),
              (TList{"--check", "--info", "--merkato", "--orvalo"}));
    EXPECT_EQ(Completions({"-q", ""}, root_ / "tables"), (TList{"--merkato", "--orvalo"}));
    EXPECT_EQ(Completions({"--orvalo", ""}, root_ / "tables"),
              (TList{"DBF001.DBF", "orvalo.dbf", "sub"}));
    EXPECT_EQ(Completions({"--merkato", "x", "D"}, root_ / "tables"), (TList{"DBF001.DBF"}));
    EXPECT_EQ(Completions({"--jobs", "1"}, root_), (TList{"1"}));
    EXPECT_EQ(Completions({"-o", "s"}, root_ / "tables"), (TList{"sub"}));
    EXPECT_EQ(Completions({"--ou"}, root_), (TList{"--output-dir"}));
    EXPECT_EQ(Completions({"--ch"}, root_), (TList{"--check"}));
    EXPECT_EQ(Completions({"--info", "o"}, root_ / "tables"), (TList{"orvalo.dbf"}));
    EXPECT_EQ(Completions({"--check", ""}, root_ / "tables"), (TList{"--merkato", "--orvalo"}));
    // An option's value after "=": split into words of their own where "=" breaks words, as
    // it does by default, or one word with its option where it does not.
    EXPECT_EQ(Completions({"--jobs", "=", "7"}, root_), (TList{"7"}));
    EXPECT_EQ(Completions({"--jobs", "="}, root_).size(), 9u);
    EXPECT_EQ(Completions({"--jobs=8"}, root_), (TList{"--jobs=8"}));
    EXPECT_EQ(Completions({"--output-dir", "=", "s"}, root_ / "tables"), (TList{"sub/"}));
    EXPECT_EQ(Completions({"--output-dir=s"}, root_ / "tables"), (TList{"--output-dir=sub/"}));
    // After "--" every word is a table, whatever it begins with.
    std::ofstream(root_ / "tables" / "-x.DBF") << "x";
    EXPECT_EQ(Completions({"--orvalo", "--", "-"}, root_ / "tables"), (TList{"-x.DBF"}));
    EXPECT_EQ(Completions({"--", "D"}, root_ / "tables"), (TList{"DBF001.DBF"}));
}

// The README's example of --check runs as printed, on the damaged sample.
TEST_F(Cli, TheReadmesCheckExampleRunsAsPrinted) {
    const std::string readme = ReadFile(fs::path(MERK_SOURCE_DIR) / "README.md");
    const std::string prompt = "$ merkext --check ";
    const std::size_t at = readme.find(prompt);
    ASSERT_NE(at, std::string::npos);
    const std::size_t lineEnd = readme.find('\n', at);
    std::istringstream command(readme.substr(at + 2, readme.find('#', at) - at - 2));
    std::vector<std::string> args;
    for (std::string word; command >> word;)
        args.push_back(word);
    ASSERT_GE(args.size(), 2u);
    args.erase(args.begin()); // the program's name
    const std::size_t next = readme.find("\n$ ", lineEnd);
    ASSERT_NE(next, std::string::npos);
    const std::string printed = readme.substr(lineEnd + 1, next - lineEnd);
    auto r = RunMerkext(args, MERK_SOURCE_DIR);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, printed);
    EXPECT_EQ(r.Err, "");
}

using test::Block;
using test::Le32;
using test::Memo4;
using TMerkatoCase = test::TMerkatoMemoCase;

class CliDamaged : public Cli {
  protected:
    std::string WriteMerkato(const TMerkatoCase& c) {
        const std::string path = (root_ / "shop" / "DBF001.DBF").string();
        EXPECT_TRUE(merk::tablegen::WriteFile(path, test::MerkatoMemoTable(c)));
        if (c.Memo != "-") {
            std::ofstream(root_ / "shop" / "DBF001.DBT", std::ios::binary) << c.Memo;
        }
        return path;
    }
    // Runs a conversion that fails and checks the report's code and detail line, and that
    // ERROR.LOG got its one line.
    // Runs a conversion that fails and checks its one line: the detail's file in the
    // directory form the table was given in, what failed and the code; no ERROR.LOG.
    void ExpectFailure(const std::vector<std::string>& args, int code, const std::string& detail) {
        auto r = RunMerkext(args, root_ / "out");
        EXPECT_EQ(r.Status, code == 0 ? 0 : 1) << r.Err;
        if (code == 0) return;
        const std::string& table = args.back();
        const std::string dir = table.substr(0, table.rfind('/') + 1);
        EXPECT_EQ(r.Err,
                  "merkext: " + dir + detail + " (run-time error " + std::to_string(code) + ")\n");
        EXPECT_FALSE(fs::exists(root_ / "out" / "ERROR.LOG"));
    }
};

TEST_F(CliDamaged, MemoFailuresNameTheMemoFileRecordAndBlock) {
    for (const TMerkatoCase& c : test::MerkatoMemoCases()) {
        SCOPED_TRACE(c.Name);
        fs::remove(root_ / "shop" / "DBF001.DBT");
        ExpectFailure({"-q", "--merkato", WriteMerkato(c)}, c.Code, c.Detail);
    }
}

// --check writes nothing and its status says whether a conversion would fail; --info needs
// no kind of table and fails only where a table cannot be read at all.
TEST_F(CliDamaged, CheckAndInfoTellByTheirStatus) {
    const std::string good = WriteOrvalo(3);
    auto ok = RunMerkext({"--check", "--orvalo", good}, root_ / "out");
    EXPECT_EQ(ok.Status, 0) << ok.Err;
    EXPECT_EQ(ok.Out, good + ": 3 records read, 0 errors, 0 notices\n");
    EXPECT_TRUE(Entries(root_ / "out").empty());

    const TMerkatoCase bad = test::MerkatoMemoCases()[0];
    const std::string dbf = WriteMerkato(bad);
    auto failed = RunMerkext({"-q", "--check", "--merkato", good, dbf}, root_ / "out");
    EXPECT_EQ(failed.Status, 1) << failed.Err;
    EXPECT_NE(failed.Out.find("DBF001.DBT: record 1, field ARTICLE, block 1: no memo signature"),
              std::string::npos)
        << failed.Out;
    EXPECT_NE(failed.Out.find(dbf + ": 1 record read, 1 error, 0 notices\n"), std::string::npos)
        << failed.Out;
    EXPECT_TRUE(Entries(root_ / "out").empty());
    EXPECT_EQ(RunMerkext({"--check", good}, root_ / "out").Status, 2);
    EXPECT_EQ(RunMerkext({"--check", "--info", good}, root_ / "out").Status, 2);

    auto info = RunMerkext({"--info", good, dbf}, root_ / "out");
    EXPECT_EQ(info.Status, 0) << info.Err;
    EXPECT_TRUE(info.Out.starts_with("Table: " + good +
                                     "\nVersion: 0x03 (dBASE III without memo "
                                     "file)\n"))
        << info.Out;
    EXPECT_NE(info.Out.find("\n\nTable: " + dbf + "\nVersion: 0x8B"), std::string::npos);
    EXPECT_NE(info.Out.find("\nMemo layout: dBASE IV\n"), std::string::npos);
    EXPECT_NE(info.Out.find("\nCATEGORY     C         10         0\n"), std::string::npos)
        << info.Out;
    auto missing = RunMerkext({"--info", (root_ / "shop" / "NONE.DBF").string()}, root_ / "out");
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err,
              "merkext: " + (root_ / "shop" / "NONE.DBF").string() + ": file not found\n");
}

// A length of 0x80000000 or more is negative: the memo is empty, and the next memo's bytes
// do not run into this one.
TEST_F(CliDamaged, NegativeMemoLengthIsAnEmptyMemo) {
    // As signed 32-bit numbers these are -2147483648, the smallest there is, and -16.
    for (std::uint32_t length : {0x80000000u, 0xFFFFFFF0u}) {
        // Block 1 has the negative length and block 2 a valid memo right behind it. If the length
        // were taken as unsigned, reading would run on through the zero padding into "SECOND"; the
        // three searches below look for each of those traces.
        const TMerkatoCase c{
            "", 0x8B, 'M', Block(Le32(3)) + Memo4(8, length, "FIRST") + Memo4(8, 14, "SECOND"),
            0,  ""};
        auto r = RunMerkext({"-q", "--merkato", WriteMerkato(c)}, root_ / "out");
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string cvt = ReadFile(root_ / "out" / "DBF001.CVT");
        EXPECT_EQ(cvt.find("FIRST"), std::string::npos);
        EXPECT_EQ(cvt.find("SECOND"), std::string::npos);
        EXPECT_EQ(cvt.find('\0'), std::string::npos);
    }
}

// Tables and memo files that are not regular files, or not there, fail before anything is
// read: nothing blocks on a pipe or reads a device for ever.
TEST_F(CliDamaged, TablesAndMemosMustBeRegularFiles) {
    const TMerkatoCase table{"", 0x83, 'M', Block(Le32(2)) + Block("text\x1A"), 0, ""};
    const std::string dbf = WriteMerkato(table);
    fs::remove(root_ / "shop" / "DBF001.DBT");
    fs::create_symlink("/dev/zero", root_ / "shop" / "DBF001.DBT");
    ExpectFailure({"-q", "--merkato", dbf}, 2, "DBF001.DBT: not a regular file (character device)");

    fs::remove(root_ / "shop" / "DBF001.DBT");
    ASSERT_EQ(mkfifo((root_ / "shop" / "DBF001.DBT").c_str(), 0644), 0);
    ExpectFailure({"-q", "--merkato", dbf}, 2, "DBF001.DBT: not a regular file (named pipe)");

    ASSERT_EQ(mkfifo((root_ / "shop" / "ORVALO.DBF").c_str(), 0644), 0);
    ExpectFailure({"-q", "--orvalo", (root_ / "shop" / "ORVALO.DBF").string()}, 2,
                  "ORVALO.DBF: not a regular file (named pipe)");
    fs::create_directory(root_ / "shop" / "DBF002.DBF");
    ExpectFailure({"-q", "--merkato", (root_ / "shop" / "DBF002.DBF").string()}, 2,
                  "DBF002.DBF: not a regular file (directory)");
    ExpectFailure({"-q", "--orvalo", (root_ / "nowhere" / "ORVALO.DBF").string()}, 3,
                  "ORVALO.DBF: path not found");

    // A link to a regular file works as the file does.
    fs::remove(root_ / "shop" / "DBF001.DBT");
    std::ofstream(root_ / "shop" / "memo.bin", std::ios::binary) << table.Memo;
    fs::create_symlink(root_ / "shop" / "memo.bin", root_ / "shop" / "DBF001.DBT");
    auto r = RunMerkext({"-q", "--merkato", dbf}, root_ / "out");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(ReadFile(root_ / "out" / "DBF001.CVT").find("\r\ntext\r\n"), std::string::npos);
}

// Every number written is finite: a sale price that overflows ends with 205 at its record.
TEST_F(CliDamaged, ANumberThatIsNotFiniteIsNeverWritten) {
    for (const test::TNotFiniteCase& c : test::kNotFiniteCases) {
        SCOPED_TRACE(c.Cost);
        const std::string path = (root_ / "shop" / "ORVALO.DBF").string();
        EXPECT_TRUE(merk::tablegen::WriteFile(path, test::NotFiniteTable(c)));
        ExpectFailure({"-q", "--orvalo", path}, 205, c.Detail);
        EXPECT_FALSE(fs::exists(root_ / "out" / "ORVALO.CVT"));
    }
}

// The output file's failures name it and give the system's reason.
TEST_F(CliDamaged, OutputFailuresNameTheOutputFile) {
    std::string table = WriteOrvalo(5000);
    fs::create_directories(root_ / "o2");
    for (const char* dir : {"", "../o2", "../o2/"}) {
        std::vector<std::string> args = {"-q", "--orvalo", table};
        if (*dir != 0) args.insert(args.begin(), {"-o", dir});
        auto r = RunMerkext(args, root_ / "out", 64 * 1024);
        EXPECT_EQ(r.Status, 1);
        const std::string shown = *dir == 0 ? "" : "../o2/";
        EXPECT_EQ(r.Err, "merkext: " + shown +
                             "ORVALO.CVT: write failed (File too large) (run-time error 101)\n");
    }
}

// Started with its standard streams closed, a failing run must not write its report into
// the table it has open (which would have got descriptor 1 or 2).
TEST_F(CliDamaged, ClosedStandardStreamsNeverReachTheTable) {
    TGenTable layout = OrvaloLayout();
    layout.Fields[2].Name = "PRICE"; // no COST: the run fails
    const std::string table = WriteOrvalo(3, layout);
    const std::string before = ReadFile(table);
    for (int closed : {1, 2, 3}) { // stdout, stderr, both
        SCOPED_TRACE(closed);
        auto r = RunMerkext({"--orvalo", table}, root_ / "out", 0, MERKEXT_PATH, [closed] {
            if (closed & 1) close(1);
            if (closed & 2) close(2);
        });
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(ReadFile(table), before);
        EXPECT_TRUE(Entries(root_ / "out").empty());
    }
}

// The command line logs nothing: an ERROR.LOG there, even a link or a named pipe, is neither
// written, followed nor waited for, and the run still ends with status 1.
TEST_F(CliDamaged, ErrorLogIsNeverTouched) {
    TGenTable layout = OrvaloLayout();
    layout.Fields[2].Name = "PRICE";
    const std::string table = WriteOrvalo(1, layout);
    const fs::path log = root_ / "out" / "ERROR.LOG";
    const fs::path target = root_ / "target.txt";
    struct TCase {
        const char* What;
        std::function<void()> Plant;
        const char* Detail;
    };
    const TCase cases[] = {
        {"regular file", [&] { std::ofstream(log) << "old"; }, nullptr},
        {"link to a file",
         [&] {
             std::ofstream(target) << "keep";
             fs::create_symlink(target, log);
         },
         nullptr},
        {"dangling link", [&] { fs::create_symlink(root_ / "new.txt", log); }, nullptr},
        {"named pipe", [&] { mkfifo(log.c_str(), 0644); }, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Plant();
        auto r = RunMerkext({"-q", "--orvalo", table}, root_ / "out");
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_FALSE(fs::exists(root_ / "new.txt"));
        if (std::string(c.What) == "regular file") {
            EXPECT_EQ(ReadFile(log), "old");
        }
        fs::remove(log);
    }
    EXPECT_EQ(ReadFile(target), "keep");
}

// Control bytes of a file name are escaped wherever the line goes; a byte that is no UTF-8
// is escaped on a terminal and kept as it is for a script reading a pipe.
TEST_F(CliDamaged, ControlBytesOfNamesAreAlwaysEscapedOtherBytesOnATerminalOnly) {
    const std::string name = "A\x1b]0;owned\x07\x1b[2JB\x8E";
    const std::string table = (root_ / "shop" / (name + ".DBF")).string();
    TGenRecord row = OrvaloRow(0);
    ASSERT_TRUE(merk::tablegen::WriteFile(table, merk::tablegen::BuildDbf(OrvaloLayout(), {row})));
    const std::string dir = (root_ / "out").string() + "/";

    auto piped = RunMerkext({"-q", "--orvalo", table}, root_ / "out");
    EXPECT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_EQ(piped.Out, "Created File: " + dir + "A\\x1b]0;owned\\x07\\x1b[2JB\x8E.CVT\n");

    const test::TTerminalRun run = test::RunOnTerminal(MERKEXT_PATH, {"--orvalo", table}, [this] {
        if (chdir((root_ / "out").c_str()) != 0) _exit(120);
    });
    const std::string& shown = run.Shown;
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(shown.find("Created File: " + dir + "A\\x1b]0;owned\\x07\\x1b[2JB\\x8e.CVT"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("\x1b]0;"), std::string::npos);
    EXPECT_EQ(shown.find("\x1b[2J"), std::string::npos);
}

// On a terminal the progress line fits its width, a long name shortened keeping its end: no
// line drawn is wider than the terminal, so none wraps, and the line is cleared at the end.
// With TERM unset or "dumb" the line is drawn with carriage returns and blanks alone.
// How often it is redrawn and how it follows a resize is the progress line's own test.
TEST_F(CliDamaged, ProgressLineFitsTheTerminal) {
    const std::string name = std::string(90, 'n') + "-END";
    const std::string table = (root_ / "shop" / (name + ".DBF")).string();
    {
        merk::tablegen::TDbfWriter w(table, OrvaloLayout());
        for (std::uint32_t i = 0; i < 3000; ++i)
            w.Add(OrvaloRow(i));
        ASSERT_TRUE(w.Finish());
    }
    for (const char* term : {"xterm", "dumb", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(term ? term : "TERM unset");
        const bool clears = term != nullptr && std::string_view(term) != "dumb";
        const test::TTerminalRun run = test::RunOnTerminal(
            MERKEXT_PATH, {"--orvalo", table},
            [&] {
                dup2(open("/dev/null", O_WRONLY), 1);
                if (chdir((root_ / "out").c_str()) != 0) _exit(120);
                if (term != nullptr)
                    setenv("TERM", term, 1);
                else
                    unsetenv("TERM");
            },
            50);
        const std::string& shown = run.Shown;
        ASSERT_EQ(run.Status, 0) << shown;
        if (!clears) {
            EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
        }
        // The lines: each begins with a carriage return and, where the terminal clears,
        // ends by clearing the line's rest.
        std::vector<std::string> lines;
        for (std::size_t at = shown.find('\r'); at != std::string::npos;) {
            const std::size_t next = shown.find('\r', at + 1);
            std::string line =
                shown.substr(at + 1, next == std::string::npos ? next : next - at - 1);
            at = next;
            if (clears) {
                EXPECT_TRUE(line.ends_with("\x1b[K")) << line;
                line.erase(line.find("\x1b[K"));
            } else {
                if (line.empty() && next == std::string::npos) break; // after the blanks
                EXPECT_LE(line.size(), 49u) << "blanks that wrap: " << line;
                while (line.ends_with(' '))
                    line.pop_back();
            }
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
            EXPECT_LE(line.size(), 49u) << line;
            if (!line.empty()) {
                EXPECT_TRUE(line.starts_with("...")) << line;
                EXPECT_NE(line.find("n-END.DBF"), std::string::npos) << line;
            }
            lines.push_back(line);
        }
        // Start draws the line at once, and the end clears it.
        ASSERT_GE(lines.size(), 2u) << shown;
        EXPECT_TRUE(lines.front().ends_with(" 0/3000 0:00")) << lines.front();
        EXPECT_EQ(lines.back(), "") << shown;
    }
}

// A working directory deeper than a path may be long, and a table whose name leaves no room
// for a suffix: the output and ERROR.LOG are still written, the output under its own name.
TEST_F(CliDamaged, DeepDirectoriesAndLongNamesStillConvert) {
    const std::string longName(250, 'L');
    const std::string table = (root_ / "shop" / (longName + ".DBF")).string();
    TGenRecord row = OrvaloRow(0);
    ASSERT_TRUE(merk::tablegen::WriteFile(table, merk::tablegen::BuildDbf(OrvaloLayout(), {row})));
    TGenTable noCost = OrvaloLayout();
    noCost.Fields[2].Name = "PRICE";
    const std::string bad = (root_ / "shop" / "ORVALO.DBF").string();
    ASSERT_TRUE(merk::tablegen::WriteFile(bad, merk::tablegen::BuildDbf(noCost, {row})));

    int dir = open(root_.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string component(200, 'd');
    for (int depth = 0; depth < 23; ++depth) { // 4,623 characters below the root
        ASSERT_EQ(mkdirat(dir, component.c_str(), 0755), 0);
        const int next = openat(dir, component.c_str(), O_RDONLY | O_DIRECTORY);
        close(dir);
        dir = next;
        ASSERT_GE(dir, 0);
    }
    auto run = [&](const std::string& path) {
        TResult r = RunMerkext({"-q", "--orvalo", path}, {}, 0, MERKEXT_PATH, [dir] {
            if (fchdir(dir) != 0) _exit(120);
        });
        r.Out += r.Err;
        return r;
    };
    auto good = run(table);
    EXPECT_EQ(good.Status, 0) << good.Out;
    EXPECT_NE(good.Out.find("/" + longName + ".CVT\n"), std::string::npos) << good.Out;
    auto failed = run(bad);
    EXPECT_EQ(failed.Status, 1);
    EXPECT_NE(failed.Out.find("ORVALO.DBF: no field \"COST\""), std::string::npos) << failed.Out;

    std::vector<std::string> names;
    const int listing = dup(dir);
    DIR* d = fdopendir(listing);
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{longName + ".CVT"}));
    close(dir);
}

// Files the program may not read or create: access denied (5), naming the file and the
// system's reason. Run as an unprivileged user, since the superuser may read anything.
TEST_F(CliDamaged, AccessDeniedNamesTheFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to start the program as another user";
    const TMerkatoCase table{"", 0x83, 'M', Block(Le32(2)) + Block("text\x1A"), 0, ""};
    const std::string dbf = WriteMerkato(table);
    fs::permissions(root_, fs::perms::all);
    fs::permissions(root_ / "shop", fs::perms::all);
    fs::permissions(root_ / "out", fs::perms::all);
    fs::permissions(dbf, fs::perms::all);
    fs::create_directories(root_ / "readonly");
    fs::permissions(root_ / "readonly", fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
    auto runAsNobody = [&](const fs::path& cwd) {
        return RunMerkext({"-q", "--merkato", dbf}, cwd, 0, MERKEXT_PATH, [] {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(120);
        });
    };
    fs::permissions(root_ / "shop" / "DBF001.DBT", fs::perms::none);
    auto memo = runAsNobody(root_ / "out");
    if (memo.Status == 120 || memo.Status == 121)
        GTEST_SKIP() << "the program cannot be run as another user here";
    EXPECT_EQ(memo.Status, 1) << memo.Err;
    EXPECT_EQ(memo.Err, "merkext: " + (root_ / "shop" / "DBF001.DBT").string() +
                            ": access denied (run-time error 5)\n");

    fs::permissions(root_ / "shop" / "DBF001.DBT", fs::perms::all);
    auto output = runAsNobody(root_ / "readonly");
    EXPECT_EQ(output.Status, 1) << output.Err;
    EXPECT_EQ(output.Err,
              "merkext: DBF001.CVT: cannot be created (Permission denied) (run-time error 5)\n");
}

} // namespace
