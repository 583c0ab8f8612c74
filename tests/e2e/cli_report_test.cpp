// What the command line prints, read as a program reads it: --info and --check as JSON
// Lines, parsed by a JSON parser, and every line of text safe from the bytes a crafted table
// or file name holds, on a pipe and on a terminal.
#include "damaged_tables.h"
#include "tablegen/table_gen.h"
#include "temp_dir.h"
#include "terminal_run.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace test = merk::test;
using nlohmann::json;

struct TResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

using merk::test::ReadAll;

// Where the program runs (its outputs are written there).
fs::path gCwd;

void Exec(const std::vector<std::string>& args) {
    if (!gCwd.empty() && chdir(gCwd.c_str()) != 0) _exit(120);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    std::string bin = MERKEXT_PATH;
    argv.push_back(bin.data());
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(121);
}

int StatusOf(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// The program with its standard output and error on pipes.
TResult RunPiped(const std::vector<std::string>& args) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        Exec(args);
    }
    close(out[1]);
    close(err[1]);
    TResult r;
    // Standard error is small: read after standard output, which the program fills first.
    r.Out = ReadAll(out[0]);
    r.Err = ReadAll(err[0]);
    close(out[0]);
    close(err[0]);
    r.Status = StatusOf(pid);
    return r;
}

// The program with standard output and error on one terminal: all it wrote there.
TResult RunOnTerminal(const std::vector<std::string>& args) {
    const test::TTerminalRun run = test::RunOnTerminal(MERKEXT_PATH, args, [] {
        if (!gCwd.empty() && chdir(gCwd.c_str()) != 0) _exit(120);
    });
    TResult r;
    // The terminal's line ends are its own: CR LF, read as LF.
    const std::string& shown = run.Shown;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!(shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n')) r.Out += shown[i];
    }
    r.Status = run.Status;
    return r;
}

std::vector<json> JsonLines(const std::string& out) {
    std::vector<json> objects;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        EXPECT_NO_THROW(objects.push_back(json::parse(line))) << line;
    }
    EXPECT_TRUE(out.empty() || out.back() == '\n');
    return objects;
}

std::set<std::string> KeysOf(const json& object) {
    std::set<std::string> keys;
    for (const auto& item : object.items())
        keys.insert(item.key());
    return keys;
}

// No control byte in `text` besides its line ends: every line is one line.
bool OnlyLineEnds(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\n') || b == 0x7F;
    });
}

// The keys of every object, besides a `_hex` twin where a text is no UTF-8.
const std::set<std::string> kInfoKeys = {"schema",
                                         "type",
                                         "table",
                                         "file",
                                         "version",
                                         "version_meaning",
                                         "date",
                                         "date_valid",
                                         "records_in_header",
                                         "records_by_size",
                                         "end_mark_record",
                                         "records_read",
                                         "header_length",
                                         "record_length",
                                         "language_driver",
                                         "fields",
                                         "field_lengths",
                                         "memo",
                                         "deleted_records",
                                         "not_read"};
const std::set<std::string> kMemoKeys = {"file", "layout", "block_size", "next_free_block",
                                         "size_in_blocks"};
const std::set<std::string> kFieldKeys = {"name", "type", "length", "decimals"};
const std::set<std::string> kProblemKeys = {"schema", "type",   "file", "record",   "field",
                                            "block",  "header", "code", "severity", "what"};
const std::set<std::string> kSummaryKeys = {"schema", "type",    "file",   "records",
                                            "errors", "notices", "stopped"};

std::set<std::string> WithoutTwins(std::set<std::string> keys) {
    std::erase_if(keys, [](const std::string& k) { return k.ends_with("_hex"); });
    return keys;
}

// Every key of an --info object, of the type the schema gives it; a fact that is null has
// its reason under "not_read", and one that is not null has none.
void ExpectInfoObject(json o) {
    EXPECT_EQ(WithoutTwins(KeysOf(o)), kInfoKeys) << o.dump();
    EXPECT_EQ(o["schema"], 1);
    EXPECT_EQ(o["type"], "info");
    EXPECT_TRUE(o["table"].is_string() && o["file"].is_string());
    for (const char* key :
         {"version", "records_in_header", "header_length", "record_length", "language_driver"})
        EXPECT_TRUE(o[key].is_number_unsigned()) << key;
    EXPECT_TRUE(o["version_meaning"].is_string());
    EXPECT_TRUE(o["date"].is_string());
    EXPECT_TRUE(o["date_valid"].is_boolean());
    ASSERT_TRUE(o["not_read"].is_object());
    for (const char* key : {"records_by_size", "fields", "deleted_records"}) {
        EXPECT_EQ(o[key].is_null(), o["not_read"].contains(key)) << key << " " << o.dump();
    }
    for (const auto& [key, why] : o["not_read"].items()) {
        EXPECT_TRUE(why.is_string() && !why.get<std::string>().empty()) << key;
    }
    EXPECT_TRUE(o["end_mark_record"].is_null() || o["end_mark_record"].is_number_unsigned());
    if (o["fields"].is_array()) {
        EXPECT_TRUE(o["field_lengths"].is_number_unsigned());
        for (const json& f : o["fields"]) {
            EXPECT_EQ(WithoutTwins(KeysOf(f)), kFieldKeys) << f.dump();
            EXPECT_TRUE(f["name"].is_string() && f["type"].is_string());
            EXPECT_TRUE(f["length"].is_number_unsigned() && f["decimals"].is_number_unsigned());
        }
    } else {
        EXPECT_TRUE(o["field_lengths"].is_null());
    }
    if (!o["memo"].is_null()) {
        EXPECT_EQ(WithoutTwins(KeysOf(o["memo"])), kMemoKeys) << o.dump();
        EXPECT_TRUE(o["memo"]["layout"].is_string());
    }
}

void ExpectCheckObject(json o) {
    if (o["type"] == "summary") {
        EXPECT_EQ(WithoutTwins(KeysOf(o)), kSummaryKeys) << o.dump();
        for (const char* key : {"records", "errors", "notices"})
            EXPECT_TRUE(o[key].is_number_unsigned()) << key;
        EXPECT_TRUE(o["stopped"].is_boolean());
        return;
    }
    EXPECT_EQ(o["type"], "problem");
    EXPECT_EQ(WithoutTwins(KeysOf(o)), kProblemKeys) << o.dump();
    EXPECT_EQ(o["schema"], 1);
    EXPECT_TRUE(o["file"].is_string() && o["what"].is_string());
    EXPECT_TRUE(o["record"].is_null() || o["record"].is_number_unsigned());
    EXPECT_TRUE(o["field"].is_null() || o["field"].is_string());
    EXPECT_TRUE(o["block"].is_null() || o["block"].is_number_unsigned());
    EXPECT_TRUE(o["header"].is_boolean());
    ASSERT_TRUE(o["severity"] == "error" || o["severity"] == "notice") << o.dump();
    EXPECT_EQ(o["code"].is_null(), o["severity"] == "notice") << o.dump();
}

class CliReport : public ::testing::Test {
  protected:
    void SetUp() override { gCwd = Tmp.Path; }
    void TearDown() override { gCwd.clear(); }

    // A Merkato table of one record, ARTICLE of `type` with the memo number `memoRef`, its
    // dBASE III memo file beside it (or `memo`).
    std::string WriteMerkato(const std::string& name, char type, const std::string& memoRef = "1",
                             std::uint8_t version = 0x83, const std::string& memo = "") {
        merk::tablegen::TGenTable layout = merk::tablegen::ProductTable();
        layout.Version = version;
        for (auto& f : layout.Fields)
            if (f.Name == "ARTICLE") f.Type = type;
        merk::tablegen::TGenRecord row = merk::tablegen::ProductRecord(1, 0);
        for (std::size_t i = 0; i < layout.Fields.size(); ++i)
            if (layout.Fields[i].Name == "ARTICLE") row[i] = memoRef;
        const std::string path = Tmp / (name + ".DBF");
        EXPECT_TRUE(merk::tablegen::WriteFile(path, merk::tablegen::BuildDbf(layout, {row})));
        std::ofstream(Tmp / (name + ".DBT"), std::ios::binary)
            << (memo.empty() ? test::Block(test::Le32(2)) + test::Block("text\x1A\x1A") : memo);
        return path;
    }
    test::TTempDir Tmp{"merk_rep"};
};

// --info --json: one object a table, every key of its type, the facts as the text gives them;
// real tables of other programs and every damaged header.
TEST_F(CliReport, InfoObjectsHoldEveryFact) {
    const std::string real = MERK_REAL_FIXTURES;
    const TResult r =
        RunPiped({"--info", "--json", real + "/dbase_03.dbf", real + "/dbase_83.dbf"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    std::vector<json> objects = JsonLines(r.Out);
    ASSERT_EQ(objects.size(), 2u) << r.Out;
    for (const json& o : objects)
        ExpectInfoObject(o);
    json& none = objects[0];
    EXPECT_EQ(none["table"], real + "/dbase_03.dbf");
    EXPECT_EQ(none["version"], 3);
    EXPECT_EQ(none["records_in_header"], 14);
    EXPECT_EQ(none["records_by_size"], 14);
    EXPECT_EQ(none["records_read"], 14);
    EXPECT_EQ(none["fields"].size(), 31u);
    EXPECT_EQ(none["field_lengths"], none["record_length"]);
    EXPECT_TRUE(none["memo"].is_null());
    EXPECT_EQ(none["not_read"], json::object());
    json& memo = objects[1];
    EXPECT_EQ(memo["version"], 0x83);
    EXPECT_EQ(memo["version_meaning"], "dBASE III with memo file");
    EXPECT_EQ(memo["records_in_header"], 67);
    EXPECT_EQ(memo["deleted_records"], 0);
    EXPECT_EQ(memo["memo"]["file"], real + "/dbase_83.dbt");
    EXPECT_EQ(memo["memo"]["layout"], "dBASE III");
    EXPECT_EQ(memo["memo"]["block_size"], 512);
    EXPECT_TRUE(memo["memo"]["next_free_block"].is_number_unsigned());
    EXPECT_EQ(memo["memo"]["size_in_blocks"], (fs::file_size(real + "/dbase_83.dbt") + 511) / 512);
    const auto desc = std::find_if(memo["fields"].begin(), memo["fields"].end(),
                                   [](const json& f) { return f["name"] == "DESC"; });
    ASSERT_NE(desc, memo["fields"].end());
    EXPECT_EQ(*desc, (json{{"name", "DESC"}, {"type", "M"}, {"length", 10}, {"decimals", 0}}));

    for (const test::TDamagedHeaderCase& c : test::kDamagedHeaderCases) {
        SCOPED_TRACE(c.What);
        test::TBytes bytes = merk::tablegen::BuildDbf(test::SmallTable(0x83), test::kSmallRecords);
        c.Damage(bytes);
        ASSERT_TRUE(merk::tablegen::WriteFile(Tmp / "T.DBF", bytes));
        const TResult d = RunPiped({"--info", "--json", Tmp / "T.DBF"});
        if (bytes.size() < 32) {
            // Nothing to describe: said on standard error only.
            EXPECT_EQ(d.Status, 1);
            EXPECT_EQ(d.Out, "");
            EXPECT_NE(d.Err.find("header cannot be read"), std::string::npos) << d.Err;
            continue;
        }
        EXPECT_EQ(d.Status, 0) << d.Err;
        std::vector<json> one = JsonLines(d.Out);
        ASSERT_EQ(one.size(), 1u) << d.Out;
        ExpectInfoObject(one[0]);
        // Where the version has a memo file, it is missing: its reason, and no figure of a
        // file that is not there.
        json& memo = one[0]["memo"];
        if (memo.is_object() && memo["layout"] != "FoxPro") {
            EXPECT_EQ(one[0]["not_read"]["memo"], "file not found") << one[0].dump();
            EXPECT_TRUE(memo["size_in_blocks"].is_null());
        }
    }
}

// What the text says "cannot be read" is null in JSON, with the same reason.
TEST_F(CliReport, InfoObjectsSayWhatCouldNotBeRead) {
    test::TBytes dbf = merk::tablegen::BuildDbf(test::SmallTable(0x83), test::kSmallRecords);
    dbf[10] = dbf[11] = 0;             // record length 0
    dbf[test::kSmallHeaderLen] = 0x1A; // irrelevant without a record length
    ASSERT_TRUE(merk::tablegen::WriteFile(Tmp / "Z.DBF", dbf));
    std::ofstream(Tmp / "Z.DBT", std::ios::binary) << "\x05";
    test::TBytes early = merk::tablegen::BuildDbf(test::SmallTable(0x03), test::kSmallRecords);
    early[test::kSmallHeaderLen + test::kSmallRecordLen] = 0x1A;
    ASSERT_TRUE(merk::tablegen::WriteFile(Tmp / "E.DBF", early));
    const TResult r = RunPiped({"--info", "--json", Tmp / "Z.DBF", Tmp / "E.DBF"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::vector<json> objects = JsonLines(r.Out);
    ASSERT_EQ(objects.size(), 2u);
    json& z = objects[0];
    ExpectInfoObject(z);
    EXPECT_EQ(z["not_read"], (json{{"records_by_size", "cannot be told (record length 0)"},
                                   {"memo_next_free_block", "the file is shorter than 4 bytes"},
                                   {"deleted_records", "cannot be counted (record length 0)"}}));
    EXPECT_TRUE(z["records_read"].is_null());
    EXPECT_TRUE(z["memo"]["next_free_block"].is_null());
    EXPECT_EQ(z["memo"]["size_in_blocks"], 1);
    json& e = objects[1];
    ExpectInfoObject(e);
    EXPECT_EQ(e["records_by_size"], 3);
    EXPECT_EQ(e["end_mark_record"], 2);
    EXPECT_EQ(e["records_read"], 1);
}

// --check --json: an object for each problem, as the lines have them, and one summary a
// table; integers are numbers, not texts with separators.
TEST_F(CliReport, CheckObjectsAreTheProblemsAndTheSummary) {
    // A dBASE IV memo block without its signature.
    const std::string bad =
        WriteMerkato("BAD", 'M', "1", 0x8B, test::Block(test::Le32(3)) + test::Block("AB text"));
    const std::string notice = WriteMerkato("NOTICE", 'M', "12x");
    const std::string real = std::string(MERK_REAL_FIXTURES) + "/dbase_83.dbf";

    const TResult r = RunPiped({"-q", "--check", "--json", "--merkato", bad, notice, real});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_EQ(r.Err, "");
    std::vector<json> objects = JsonLines(r.Out);
    for (const json& o : objects)
        ExpectCheckObject(o);
    const TResult text = RunPiped({"-q", "--check", "--merkato", bad, notice, real});
    // One object for each line of the text.
    EXPECT_EQ(objects.size(),
              static_cast<std::size_t>(std::count(text.Out.begin(), text.Out.end(), '\n')));

    ASSERT_GE(objects.size(), 4u) << r.Out;
    EXPECT_EQ(objects[0], (json{{"schema", 1},
                                {"type", "problem"},
                                {"file", Tmp / "BAD.DBT"},
                                {"record", 1},
                                {"field", "ARTICLE"},
                                {"block", 1},
                                {"header", false},
                                {"code", 1005},
                                {"severity", "error"},
                                {"what", "no memo signature 0xFF 0xFF: a damaged block, or no "
                                         "dBASE IV memo file (table version 0x8B)"}}));
    EXPECT_EQ(objects[1], (json{{"schema", 1},
                                {"type", "summary"},
                                {"file", bad},
                                {"records", 1},
                                {"errors", 1},
                                {"notices", 0},
                                {"stopped", false}}));
    EXPECT_EQ(objects[2]["severity"], "notice");
    EXPECT_TRUE(objects[2]["code"].is_null());
    EXPECT_EQ(objects[2]["what"], "memo block number \"12x\" is not a number (no memo read)");
    EXPECT_EQ(objects[3]["type"], "summary");
    EXPECT_EQ(objects[3]["errors"], 0);
    EXPECT_EQ(objects[3]["notices"], 1);
    // A problem of the table's make-up names no record.
    const auto structural = std::find_if(objects.begin() + 4, objects.end(), [](const json& o) {
        return o["type"] == "problem" && o["field"] == "TAX";
    });
    ASSERT_NE(structural, objects.end()) << r.Out;
    EXPECT_TRUE((*structural)["record"].is_null());
    EXPECT_EQ((*structural)["code"], 1003);
    EXPECT_EQ(objects.back()["type"], "summary");
    EXPECT_EQ(objects.back()["file"], real);
}

TEST_F(CliReport, JsonGoesWithInfoOrCheckOnly) {
    const std::string table = WriteMerkato("DBF001", 'M');
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--json", "--merkato", table},
          {"--json"},
          {"--json", "-o", "/tmp", "--merkato", table}}) {
        const TResult r = RunPiped(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_TRUE(r.Err.starts_with("merkext: --json goes with --info or --check\n")) << r.Err;
    }
    EXPECT_FALSE(fs::exists(Tmp / "DBF001.CVT"));
}

// Crafted bytes of a table and of its name in every mode: each line stays one line and ends
// as it should, on a pipe and on a terminal; JSON carries the bytes as JSON does.
TEST_F(CliReport, CraftedBytesNeverReachTheOutputRaw) {
    struct TCase {
        const char* What;
        std::string Name; // of the table, without .DBF
        char Type;        // of ARTICLE: a conversion fails on any other than M
        std::string MemoRef;
        std::string Shown;    // the name on a pipe
        std::string Terminal; // the name on a terminal
        std::string Detail;   // the conversion's failure, after the file's name; "" none
        std::string Notice;   // the check's notice, "" none
    };
    const std::string noMemo =
        "field \"ARTICLE\" of type \\x00 is no memo field (type M needed) (run-time error 1004)";
    const TCase cases[] = {
        {"NUL type byte", "DBF001", '\0', "1", "DBF001", "DBF001", noMemo, ""},
        {"ESC type byte", "DBF001", '\x1b', "1", "DBF001", "DBF001",
         "field \"ARTICLE\" of type \\x1b is no memo field (type M needed) (run-time error 1004)",
         ""},
        {"memo number with ESC, BEL and a line end", "GOOD", 'M', "9\x1b]0;\x07\nZ", "GOOD", "GOOD",
         "", "memo block number \"9\\x1b]0;\\x07\\x0aZ\" is not a number (no memo read)"},
        {"name with a line end, ESC and no UTF-8", "A\nB\x1b[2J\x8E", '\0', "1",
         "A\\x0aB\\x1b[2J\x8E", "A\\x0aB\\x1b[2J\\x8e", noMemo, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        for (const auto& e : fs::directory_iterator(Tmp.Path))
            fs::remove_all(e.path());
        const std::string table = WriteMerkato(c.Name, c.Type, c.MemoRef);
        const std::string dir = Tmp.Path.string() + "/";

        const TResult convert = RunPiped({"-q", "--merkato", table});
        EXPECT_TRUE(OnlyLineEnds(convert.Err)) << convert.Err;
        if (!c.Detail.empty()) {
            EXPECT_EQ(convert.Status, 1);
            EXPECT_EQ(convert.Err, "merkext: " + dir + c.Shown + ".DBF: " + c.Detail + "\n");
        } else {
            EXPECT_EQ(convert.Status, 0) << convert.Err;
        }
        const TResult onTerminal = RunOnTerminal({"-q", "--merkato", table});
        EXPECT_TRUE(OnlyLineEnds(onTerminal.Out)) << onTerminal.Out;
        if (!c.Detail.empty()) {
            EXPECT_EQ(onTerminal.Out, "merkext: " + dir + c.Terminal + ".DBF: " + c.Detail + "\n");
        }

        for (const bool terminal : {false, true}) {
            SCOPED_TRACE(terminal ? "terminal" : "pipe");
            const std::vector<std::string> check = {"-q", "--check", "--merkato", table};
            const TResult text = terminal ? RunOnTerminal(check) : RunPiped(check);
            const std::string name = terminal ? c.Terminal : c.Shown;
            EXPECT_TRUE(OnlyLineEnds(text.Out)) << text.Out;
            if (!c.Detail.empty()) {
                EXPECT_NE(text.Out.find(dir + name + ".DBF: field ARTICLE: " + c.Detail + "\n"),
                          std::string::npos)
                    << text.Out;
            }
            if (!c.Notice.empty()) {
                EXPECT_NE(text.Out.find(dir + name + ".DBF: record 1, field ARTICLE: " + c.Notice +
                                        " (notice)\n"),
                          std::string::npos)
                    << text.Out;
            }
            EXPECT_NE(text.Out.find(dir + name + ".DBF: 1 record read, "), std::string::npos)
                << text.Out;

            const TResult info =
                terminal ? RunOnTerminal({"--info", table}) : RunPiped({"--info", table});
            EXPECT_EQ(info.Status, 0) << info.Err;
            EXPECT_TRUE(OnlyLineEnds(info.Out)) << info.Out;
            EXPECT_NE(info.Out.find("Table: " + dir + name + ".DBF"), std::string::npos)
                << info.Out;
            const std::string type = c.Type == '\0' ? "0x00" : c.Type == '\x1b' ? "0x1B" : "";
            if (!type.empty()) {
                EXPECT_NE(info.Out.find("\nARTICLE      " + type + "      10"), std::string::npos)
                    << info.Out;
            }
        }

        // JSON is the same on a terminal as on a pipe: JSON's escapes, nothing more.
        const std::vector<std::string> infoJson = {"--info", "--json", table};
        const TResult piped = RunPiped(infoJson);
        const TResult shown = RunOnTerminal(infoJson);
        EXPECT_TRUE(OnlyLineEnds(piped.Out)) << piped.Out;
        EXPECT_EQ(shown.Out, piped.Out);
        std::vector<json> info = JsonLines(piped.Out);
        ASSERT_EQ(info.size(), 1u);
        ExpectInfoObject(info[0]);
        json article = *std::find_if(info[0]["fields"].begin(), info[0]["fields"].end(),
                                     [](const json& f) { return f["name"] == "ARTICLE"; });
        EXPECT_EQ(article["type"], std::string(1, c.Type));
        EXPECT_EQ(info[0]["table"].get<std::string>().ends_with(".DBF"), true);

        const TResult check = RunPiped({"-q", "--check", "--json", "--merkato", table});
        EXPECT_TRUE(OnlyLineEnds(check.Out)) << check.Out;
        std::vector<json> objects = JsonLines(check.Out);
        ASSERT_FALSE(objects.empty());
        for (const json& o : objects)
            ExpectCheckObject(o);
        if (c.Type != 'M') {
            EXPECT_EQ(objects[0]["what"], "field \"ARTICLE\" of type " + std::string(1, c.Type) +
                                              " is no memo field (type M needed)");
        } else {
            EXPECT_EQ(objects[0]["what"],
                      "memo block number \"" + c.MemoRef + "\" is not a number (no memo read)");
        }
    }
}

// A name that is no UTF-8: U+FFFD in its place and the exact bytes in the twin key, so that a
// script gets the path back; a field name too.
TEST_F(CliReport, NamesThatAreNoUtf8HaveTheirBytesBeside) {
    const std::string name = "K\x8E"
                             "SE";
    merk::tablegen::TGenTable layout = test::SmallTable(0x03);
    layout.Fields[0].Name = "N\x8E\x1b";
    const std::string table = Tmp / (name + ".DBF");
    ASSERT_TRUE(merk::tablegen::WriteFile(table, merk::tablegen::BuildDbf(layout, {})));
    const auto hex = [](const std::string& bytes) {
        std::string out;
        char two[3];
        for (const char ch : bytes) {
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(ch));
            out += two;
        }
        return out;
    };
    const TResult r = RunPiped({"--info", "--json", table});
    std::vector<json> objects = JsonLines(r.Out);
    ASSERT_EQ(objects.size(), 1u) << r.Out;
    json& o = objects[0];
    ExpectInfoObject(o);
    EXPECT_EQ(o["table"], Tmp.Path.string() + "/K\uFFFDSE.DBF");
    EXPECT_EQ(o["table_hex"], hex(table));
    EXPECT_EQ(o["fields"][0]["name"], "N\uFFFD\x1b");
    EXPECT_EQ(o["fields"][0]["name_hex"], "4e8e1b");
    EXPECT_FALSE(o["fields"][1].contains("name_hex"));

    // The text: the control byte escaped once, on a terminal too; the byte that is no UTF-8
    // escaped on a terminal only.
    const std::string row = "       C         10         0\n";
    const TResult piped = RunPiped({"--info", table});
    EXPECT_NE(piped.Out.find("\nN\x8E\\x1b" + row), std::string::npos) << piped.Out;
    const TResult shown = RunOnTerminal({"--info", table});
    EXPECT_NE(shown.Out.find("\nN\\x8e\\x1b" + row), std::string::npos) << shown.Out;
    EXPECT_NE(shown.Out.find("Table: " + Tmp.Path.string() + "/K\\x8eSE.DBF\n"), std::string::npos)
        << shown.Out;

    const TResult check = RunPiped({"-q", "--check", "--json", "--orvalo", table});
    std::vector<json> lines = JsonLines(check.Out);
    ASSERT_FALSE(lines.empty()) << check.Out;
    EXPECT_EQ(lines.back()["file_hex"], hex(table));
    EXPECT_EQ(lines.front()["file_hex"], hex(table));
}

} // namespace
