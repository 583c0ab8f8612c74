// The command-line mode: argument parsing, the conversions, their errors in one line each.
#include "app/command_line.h"

#include "app/build_config.h"
#include "app/json_report.h"
#include "app/kind_guess.h"
#include "app/progress_line.h"
#include "app/table_info.h"
#include "dbase/dbf_header.h"
#include "dbase/work_area.h"
#include "extract/import_writer.h"
#include "extract/kind_conversion.h"
#include "extract/progress.h"
#include "extract/table_salvage.h"
#include "extract/table_walk.h"
#include "platform/ascii.h"
#include "platform/console_io.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/options.h"
#include "platform/runtime.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace merk {

namespace {

// The options besides one per source kind, which follow them in the definitions.
enum : std::size_t {
    opHelp,
    opVersion,
    opQuiet,
    opJobs,
    opOutputDir,
    opCheck,
    opInfo,
    opJson,
    opSalvage,
    opMemo,
    opKinds
};

std::vector<TOptionDef> OptionDefs(std::span<const app::TSourceKind> kinds) {
    std::vector<TOptionDef> defs = {
        {"help", 'h', false}, {"version", 'V', false},   {"quiet", 'q', false},
        {"jobs", 'j', true},  {"output-dir", 'o', true}, {"check", 0, false},
        {"info", 0, false},   {"json", 0, false},        {"salvage", 0, false},
        {"memo", 0, true},
    };
    for (const app::TSourceKind& kind : kinds)
        defs.push_back({kind.Option, 0, false});
    return defs;
}

// A number of jobs from 0 to kMaxConversionJobs; -1 when `text` is none.
int JobsOf(std::string_view text) {
    int jobs = -1;
    const char* end = text.data() + text.size();
    if (text.empty() || std::from_chars(text.data(), end, jobs).ptr != end || jobs < 0 ||
        jobs > kMaxConversionJobs)
        return -1;
    return jobs;
}

std::string KindOptions(std::span<const app::TSourceKind> kinds) {
    std::string list;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) list += i + 1 == kinds.size() ? " or " : ", ";
        list += "--" + std::string(kinds[i].Option);
    }
    return list;
}

TCommandLine Mistake(std::string problem) {
    TCommandLine cmd;
    cmd.Action = TCommandLine::TAction::Usage;
    cmd.Problem = std::move(problem);
    return cmd;
}

// A line on standard error: its control bytes escaped, and bytes that are no UTF-8 too when
// that is a terminal (the exact bytes of a path for a script).
std::string ForStderr(const std::string& text) {
    return SafeText(text, StderrIsTerminal());
}

// The same for standard output.
std::string ForStdout(std::string_view text) {
    return SafeText(text, StdoutIsTerminal());
}

std::string BaseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "Created File: ..." or a failure line could not be written to standard output: a closed
// pipe ends the program quietly, any other failure in one line.
bool StdoutWritten() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    if (errno == EPIPE) EndByPipeSignal();
    std::fprintf(stderr, "merkext: standard output: write failed (%s)\n", std::strerror(errno));
    return false;
}

// Says on stderr why `table` is not read at all, when it is refused; false when it is a name
// that can be read as a table.
bool Refused(const std::string& table) {
    const std::string problem = TableNameProblem(table);
    if (problem.empty()) return false;
    if (table.empty())
        std::fprintf(stderr, "merkext: %s\n", problem.c_str());
    else
        std::fprintf(stderr, "merkext: %s: %s\n", ForStderr(table).c_str(), problem.c_str());
    return true;
}

// Says on stderr that `memo`, named by hand, cannot be the memo file of `table`, when the
// table's version has none; false when it may be (or the table's failure will say more).
bool MemoRefused(const std::string& table, const std::string& memo) {
    std::uint8_t version = 0;
    if (memo.empty() || !app::TableVersion(table, version)) return false;
    const TMemoLayout layout = MemoLayoutOf(version);
    if (layout == TMemoLayout::III || layout == TMemoLayout::IV) return false;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", version);
    std::fprintf(stderr,
                 "merkext: %s: not read: a table of version %s, as %s is, has no memo file\n",
                 ForStderr(memo).c_str(), hex, ForStderr(table).c_str());
    return true;
}

// "an Orvalo", "a Merkato".
std::string WithArticle(std::string_view name) {
    const bool vowel =
        !name.empty() && std::string_view("AEIOUaeiou").find(name[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(name);
}

// "; it has the fields of an Orvalo table: try --orvalo" for a table of a kind other than
// `given`, else empty.
std::string OtherKindAdvice(const std::string& table, const app::TSourceKind& given) {
    const app::TSourceKind* other = app::OtherKindOfTable(table, given);
    if (other == nullptr) return {};
    return "; it has the fields of " + WithArticle(other->Name) + " table: try --" +
           std::string(other->Option);
}

// A table of the command line and its output.
struct TPlanned {
    TFailedFile Names;
    bool Refused = false;   // not a name of a table: not converted, not an output
    std::string Dir;        // the output's directory, resolved
    std::size_t SameAs = 0; // the first table of the same output (itself: none before it)
};

// Every table's output, worked out before any is converted: a table whose output is that of
// an earlier one is refused, not written over the first one's. Names are found regardless of
// case here, so DBF001.CVT and dbf001.CVT in one directory are one output.
std::vector<TPlanned> PlanOutputs(const std::vector<std::string>& tables,
                                  const std::string& shownDir) {
    std::vector<TPlanned> plan;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        TPlanned p;
        p.Names.Table = tables[i];
        p.SameAs = i;
        p.Refused = !TableNameProblem(tables[i]).empty();
        if (p.Refused) {
            plan.push_back(std::move(p));
            continue;
        }
        p.Names.OutputPath = ImportFilePath(SplitTablePath(tables[i]).Name);
        p.Names.OutputShown = shownDir + BaseNameOf(p.Names.OutputPath);
        p.Dir = ResolvedDirectory(DirOf(p.Names.OutputPath));
        for (std::size_t j = 0; j < i && p.SameAs == i; ++j) {
            if (!plan[j].Refused && plan[j].SameAs == j && plan[j].Dir == p.Dir &&
                EqualNoCase(BaseNameOf(plan[j].Names.OutputPath), BaseNameOf(p.Names.OutputPath)))
                p.SameAs = j;
        }
        plan.push_back(std::move(p));
    }
    return plan;
}

} // namespace

std::string TableNameProblem(const std::string& table) {
    if (table.empty()) return "a table's name is empty";
    constexpr std::string_view kSuffix = ".DBF";
    const std::string base = BaseNameOf(table);
    if (base.size() > kSuffix.size() &&
        EqualNoCase(std::string_view(base).substr(base.size() - kSuffix.size()), kSuffix))
        return {};
    // Said apart from the other names, as the tools beside it say it; a link to a directory
    // is one too.
    struct stat st {};
    if (::stat(table.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "is a directory, not a table";
    return "not a table: a table is a .DBF file, with its memo file beside it as .DBT";
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args, const char* jobsVariable,
                              std::span<const app::TSourceKind> kinds) {
    const std::vector<TOptionDef> defs = OptionDefs(kinds);
    const TParsedArgs parsed = ParseOptions(args, defs);
    TCommandLine cmd;
    // --help and --version act where they stand, as in the GNU tools: a mistake after them
    // is not seen.
    for (const TParsedOption& o : parsed.Options) {
        if (o.Index == opHelp || o.Index == opVersion) {
            cmd.Action =
                o.Index == opHelp ? TCommandLine::TAction::Help : TCommandLine::TAction::Version;
            return cmd;
        }
    }
    if (!parsed.Problem.empty()) return Mistake(parsed.Problem);
    bool convertOption = false; // an option that only the conversions have
    // The first option given that --info has no use for, and one that --check has none for.
    const char* notForInfo = nullptr;
    const char* notForCheck = nullptr;
    bool salvage = false;
    for (const TParsedOption& o : parsed.Options) {
        switch (o.Index) {
        case opHelp:
            cmd.Action = TCommandLine::TAction::Help;
            return cmd;
        case opVersion:
            cmd.Action = TCommandLine::TAction::Version;
            return cmd;
        case opQuiet:
            cmd.Quiet = true;
            convertOption = true;
            if (notForInfo == nullptr) notForInfo = "--quiet";
            break;
        case opJobs:
            cmd.Jobs = JobsOf(o.Argument);
            if (cmd.Jobs < 0)
                return Mistake("invalid number of jobs '" + o.Argument + "' (0 to " +
                               std::to_string(kMaxConversionJobs) + ")");
            if (notForInfo == nullptr) notForInfo = "--jobs";
            break;
        case opOutputDir:
            if (o.Argument.empty()) return Mistake("empty output directory");
            cmd.OutputDir = o.Argument;
            convertOption = true;
            if (notForInfo == nullptr) notForInfo = "--output-dir";
            if (notForCheck == nullptr) notForCheck = "--output-dir";
            break;
        case opJson:
            cmd.Json = true;
            break;
        case opSalvage:
            salvage = true;
            convertOption = true;
            break;
        case opMemo:
            if (o.Argument.empty()) return Mistake("empty memo file name");
            cmd.Memo = o.Argument;
            break;
        case opCheck:
        case opInfo: {
            const auto mode =
                o.Index == opCheck ? TCommandLine::TAction::Check : TCommandLine::TAction::Info;
            if (cmd.Action != TCommandLine::TAction::Interactive && cmd.Action != mode)
                return Mistake("choose either --check or --info");
            cmd.Action = mode;
            break;
        }
        default: {
            const app::TSourceKind& kind = kinds[o.Index - opKinds];
            if (cmd.Kind != nullptr && cmd.Kind != &kind)
                return Mistake("choose one kind of table: " + KindOptions(kinds));
            cmd.Kind = &kind;
            break;
        }
        }
    }
    cmd.Tables = parsed.Operands;
    if (!cmd.Memo.empty() && cmd.Tables.size() > 1)
        return Mistake("--memo names the memo file of one table, not of " +
                       std::to_string(cmd.Tables.size()));
    // An empty MERKEXT_JOBS is one not set, as an empty NO_COLOR is.
    if (jobsVariable != nullptr && *jobsVariable != '\0' && JobsOf(jobsVariable) < 0) {
        cmd.Warnings.push_back("ignoring MERKEXT_JOBS='" + std::string(jobsVariable) +
                               "' (not a number from 0 to " + std::to_string(kMaxConversionJobs) +
                               ")");
    }
    // --info needs no kind: it reads no table as a converter would.
    // It writes no file and shows no progress: an option of the conversions is a mistake, not
    // silently dropped.
    // A salvage is a conversion of its own: it writes the files the report of the others
    // would only describe.
    if (salvage && cmd.Action == TCommandLine::TAction::Info)
        return Mistake("--salvage cannot be used with --info");
    if (salvage && cmd.Action == TCommandLine::TAction::Check)
        return Mistake("--salvage cannot be used with --check");
    if (salvage && cmd.Json) return Mistake("--json goes with --info or --check");
    if (cmd.Action == TCommandLine::TAction::Info) {
        if (notForInfo != nullptr)
            return Mistake(std::string(notForInfo) + " cannot be used with --info");
        if (cmd.Tables.empty()) return Mistake("no table given");
        return cmd;
    }
    const bool check = cmd.Action == TCommandLine::TAction::Check;
    if (check && notForCheck != nullptr)
        return Mistake(std::string(notForCheck) + " cannot be used with --check");
    // JSON is the report of --info and --check; a conversion's output is its files.
    if (cmd.Json && !check) return Mistake("--json goes with --info or --check");
    if (cmd.Kind == nullptr && cmd.Tables.empty() && !convertOption && !check)
        return cmd; // full screen
    if (cmd.Kind == nullptr) return Mistake("say which kind of table: " + KindOptions(kinds));
    if (cmd.Tables.empty()) return Mistake("no table given");
    cmd.Action = check     ? TCommandLine::TAction::Check
                 : salvage ? TCommandLine::TAction::Salvage
                           : TCommandLine::TAction::Convert;
    return cmd;
}

std::string HelpText(std::span<const app::TSourceKind> kinds) {
    std::string text =
        "Usage: merkext [OPTION]... [--salvage] --KIND TABLE...\n"
        "  or:  merkext [-q] [--json] --check --KIND TABLE...\n"
        "  or:  merkext [--json] --info TABLE...\n"
        "  or:  merkext\n"
        "Convert dBASE product tables (a .DBF file with its .DBT memo file) into\n"
        "import text files NAME.CVT, each named after its table. Without arguments,\n"
        "start the full-screen program.\n"
        "\n"
        "The kind of the tables, one of:\n";
    for (const app::TSourceKind& kind : kinds) {
        std::string line = "      --" + std::string(kind.Option);
        line.resize(26, ' ');
        text += line + std::string(kind.Name) + " product tables (" + std::string(kind.FileMask) +
                ")\n";
    }
    text += "\n"
            "Options:\n"
            "  -o, --output-dir=DIR    write each NAME.CVT into DIR, not the current\n"
            "                            directory\n"
            "  -j, --jobs=N            read and format the records with N threads, 0 to 8\n"
            "                            (0, the default: MERKEXT_JOBS, else from the cores)\n"
            "  -q, --quiet             show no progress line (errors are always shown)\n"
            "      --memo=FILE         the memo file of the one table given, by its own\n"
            "                            name (else the table's name with .DBT)\n"
            "      --salvage           convert what a damaged table still holds: a memo\n"
            "                            that fails to read is left empty, a record that\n"
            "                            cannot be written is left out, each loss a line\n"
            "                            on standard error; the tables are only read\n"
            "      --check             convert nothing: list every problem each table's\n"
            "                            conversion would meet, one line each (notices:\n"
            "                            damage it works around), and write no file\n"
            "      --info              describe each table (header, fields, memo file);\n"
            "                            needs no kind\n"
            "      --json              with --check or --info: JSON Lines on standard\n"
            "                            output, one object a line\n"
            "  -h, --help              display this help and exit\n"
            "  -V, --version           output version information and exit\n"
            "\n"
            "The tables are converted in turn. A table that fails is reported in one line\n"
            "on standard error, leaves no output (an earlier NAME.CVT is kept), and the\n"
            "next table is converted.\n"
            "\n"
            "Exit status:\n"
            " 0  every table was converted (--check: no table would fail)\n"
            " 1  a table failed, or the output directory or standard output cannot be used\n"
            "      (--check: a table would fail; --info: a table cannot be read)\n"
            " 2  a mistake in the arguments\n"
            " 3  --salvage: converted with losses (an output lacks something of its table)\n"
            "Ended by SIGINT, SIGTERM or SIGHUP, it removes its partial output and ends by\n"
            "that signal.\n"
            "\n"
            "Full documentation: man merkext\n";
    return text;
}

std::string VersionText() {
    return std::string("merkext ") + kProgramVersion +
           "\n"
           "Copyright (c) 2026 the merkext authors\n"
           "License: MIT\n";
}

std::string UsageProblemText(const std::string& problem) {
    return "merkext: " + problem + "\nTry 'merkext --help' for more information.\n";
}

std::string FailureLine(const TFailedFile& names, const TProblem& fault) {
    std::string shown = names.Table;
    const std::string& file = fault.File;
    std::string what = file.empty() ? DetailLine(fault) : DetailText(fault);
    if (what.empty()) what = "failed";
    if (!file.empty()) {
        if (file == names.OutputPath) {
            shown = names.OutputShown;
        } else if (!(DirOf(file) == DirOf(names.Table) &&
                     EqualNoCase(BaseNameOf(file), BaseNameOf(names.Table))) &&
                   file != names.Table) {
            // The memo file, or another file the library opened beside the table: named as
            // it was opened, in the directory form the table was given in.
            shown = file;
        }
    }
    // One line that ends with its code, whatever bytes of the table the names and the text
    // carry.
    return SafeText(shown + ": " + what + " (run-time error " + std::to_string(fault.Code) + ")",
                    false);
}

namespace {

// The exit status of a run whose salvaged outputs lack something, none failing.
constexpr int kConvertedWithLosses = 3;

// The lines of a salvage on stderr, the progress line cleared before each; a table refused
// is one line as its conversion's failure is.
class TSalvageLines final : public TSalvageReport {
  public:
    TSalvageLines(TProgressSink& progress, const TFailedFile& names, const app::TSourceKind& kind)
        : Progress_(progress), Names_(names), Kind_(kind) {}
    void Line(std::string_view text) override {
        Progress_.Finish();
        std::fprintf(stderr, "%s\n", ForStderr(std::string(text)).c_str());
    }
    void Refused(const TProblem& problem, std::string_view) override {
        Progress_.Finish();
        if (problem.Code == 0) {
            std::fprintf(stderr, "merkext: %s: not converted: nothing could be read\n",
                         ForStderr(Names_.Table).c_str());
            return;
        }
        TRunFault fault = problem;
        if (fault.Structural && !fault.Field.empty() && !fault.What.empty())
            fault.What += OtherKindAdvice(Names_.Table, Kind_);
        std::fprintf(stderr, "merkext: %s\n", ForStderr(FailureLine(Names_, fault)).c_str());
    }

  private:
    TProgressSink& Progress_;
    const TFailedFile& Names_;
    const app::TSourceKind& Kind_;
};

} // namespace

int RunConversions(const TCommandLine& cmd) {
    EnableSignalEnds();
    SetConversionJobs(cmd.Jobs);
    if (!cmd.OutputDir.empty()) {
        if (std::string problem = DirectoryWriteProblem(cmd.OutputDir); !problem.empty()) {
            std::fprintf(stderr, "merkext: output directory %s: %s\n",
                         ForStderr(cmd.OutputDir).c_str(), problem.c_str());
            return 1;
        }
        // Named in "Created File" by its full path, as the current directory is.
        SetImportFileDir(ResolvedDirectory(cmd.OutputDir));
    }
    const bool showProgress = !cmd.Quiet && StderrIsTerminal();
    const std::string shownDir =
        cmd.OutputDir.empty() || cmd.OutputDir.back() == '/' ? cmd.OutputDir : cmd.OutputDir + "/";
    const bool salvage = cmd.Action == TCommandLine::TAction::Salvage;
    bool lossy = false; // a salvaged output lacks something of its table
    const int status = RunProgram([&] {
        bool failed = false;
        const std::vector<TPlanned> plan = PlanOutputs(cmd.Tables, shownDir);
        for (std::size_t i = 0; i < plan.size(); ++i) {
            // A break that came between two tables, or after the last, ends the run too.
            CheckBreak();
            const TPlanned& p = plan[i];
            if (p.Refused) {
                Refused(p.Names.Table);
                failed = true;
                continue;
            }
            if (MemoRefused(p.Names.Table, cmd.Memo)) {
                failed = true;
                continue;
            }
            if (p.SameAs != i) {
                std::fprintf(stderr, "merkext: %s: not converted: its output %s is that of %s\n",
                             ForStderr(p.Names.Table).c_str(),
                             ForStderr(p.Names.OutputShown).c_str(),
                             ForStderr(plan[p.SameAs].Names.Table).c_str());
                failed = true;
                continue;
            }
            TRunFault fault;
            TSalvageCounts counts;
            const bool broken = RunRecoverable(
                [&] {
                    // The sink of this conversion however it ends; the line is cleared by its
                    // own end.
                    TProgressLine line(TerminalSafe(BaseNameOf(p.Names.Table)));
                    const TProgressScope sink(showProgress ? static_cast<TProgressSink&>(line)
                                                           : NoProgress());
                    if (!salvage) return ConvertAs(*cmd.Kind->Conversion, p.Names.Table, cmd.Memo);
                    TSalvageLines lines(line, p.Names, *cmd.Kind);
                    counts = SalvageAs(*cmd.Kind->Conversion, p.Names.Table, lines, cmd.Memo);
                },
                fault);
            if (broken) {
                // What the failed conversion left open is closed before the next one.
                TRunFault ignored;
                RunRecoverable([] { AreaCloseAll(); }, ignored);
                // A table of another kind lacks a field of this one: the line says which
                // option its fields are those of.
                if (fault.Structural && !fault.Field.empty() && !fault.What.empty())
                    fault.What += OtherKindAdvice(p.Names.Table, *cmd.Kind);
                std::fprintf(stderr, "merkext: %s\n",
                             ForStderr(FailureLine(p.Names, fault)).c_str());
                failed = true;
                continue;
            }
            if (counts.Refused) {
                failed = true;
                continue;
            }
            lossy = lossy || counts.Lost();
            // The file written: an output that was there under another case of its name was
            // replaced and kept that name.
            const std::string created =
                ForStdout(ResolveDosName(*cmd.Kind->Conversion->CreatedFile));
            std::printf("Created File: %s\n", created.c_str());
            // A script that cannot be told which file was written learns it from the status.
            if (!StdoutWritten()) Halt(1);
        }
        CheckBreak();
        if (failed) Halt(1);
    });
    if (status == 255) EndByBreakSignal();
    // Lost data is never a success; a table that failed is the worse news.
    return status == 0 && lossy ? kConvertedWithLosses : status;
}

namespace {

// A line, or an object's line, of --check or --info on stdout.
void WriteStdout(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// The lines of a check on stdout, the progress line cleared before each (it is drawn again
// with the next record).
class TStdoutReport final : public TCheckReport {
  public:
    explicit TStdoutReport(TProgressSink& progress) : Progress_(progress) {}
    void Line(std::string_view text) override {
        Progress_.Finish();
        WriteStdout(ForStdout(text) + '\n');
    }

  private:
    TProgressSink& Progress_;
};

// A check of a table that has the fields of another kind: the first field it lacks is said
// once, with the option its fields are those of, as the conversion's line says it; the other
// fields it lacks are not listed, nor counted. The table's fields are read only once a field
// is found missing.
class TOtherKindReport final : public TCheckReport {
  public:
    TOtherKindReport(TCheckReport& report, const std::string& table, const app::TSourceKind& kind)
        : Report_(report), Table_(table), Kind_(kind) {}
    void Problem(const TProblem& problem, std::string_view file) override {
        if (problem.Kind != TProblemKind::Error || !problem.Structural || problem.Field.empty())
            return Report_.Problem(problem, file);
        if (!Asked_) {
            Asked_ = true;
            Advice_ = OtherKindAdvice(Table_, Kind_);
        } else if (!Advice_.empty()) {
            ++Dropped_;
            return;
        }
        TProblem said = problem;
        said.What += Advice_;
        Report_.Problem(said, file);
    }
    void Summary(std::string_view file, const TCheckCounts& counts) override {
        TCheckCounts shown = counts;
        shown.Errors -= Dropped_;
        Report_.Summary(file, shown);
    }
    void Line(std::string_view text) override { Report_.Line(text); }

  private:
    TCheckReport& Report_;
    const std::string& Table_;
    const app::TSourceKind& Kind_;
    bool Asked_ = false;
    std::string Advice_; // empty: the table is of no other kind, and every line is shown
    int Dropped_ = 0;
};

} // namespace

int RunChecks(const TCommandLine& cmd) {
    EnableSignalEnds();
    const bool showProgress = !cmd.Quiet && StderrIsTerminal();
    const int status = RunProgram([&] {
        bool failed = false;
        for (const std::string& table : cmd.Tables) {
            CheckBreak();
            if (Refused(table) || MemoRefused(table, cmd.Memo)) {
                failed = true;
                continue;
            }
            TProgressLine line(TerminalSafe(BaseNameOf(table)));
            TProgressSink& progress =
                showProgress ? static_cast<TProgressSink&>(line) : NoProgress();
            TStdoutReport text(progress);
            TJsonCheckReport json([&](const std::string& object) {
                progress.Finish();
                WriteStdout(object);
            });
            TCheckReport& shown = cmd.Json ? static_cast<TCheckReport&>(json) : text;
            TOtherKindReport report(shown, table, *cmd.Kind);
            {
                const TProgressScope sink(progress);
                if (CheckAs(*cmd.Kind->Conversion, table, report, cmd.Memo).Errors > 0)
                    failed = true;
            }
            if (!StdoutWritten()) Halt(1);
        }
        CheckBreak();
        if (failed) Halt(1);
    });
    if (status == 255) EndByBreakSignal();
    return status;
}

int RunInfo(const TCommandLine& cmd) {
    bool failed = false;
    bool first = true;
    for (const std::string& table : cmd.Tables) {
        if (Refused(table) || MemoRefused(table, cmd.Memo)) {
            failed = true;
            continue;
        }
        TTableFacts facts;
        std::string failure;
        if (!ReadTableFacts(table, facts, failure, cmd.Memo)) {
            failed = true;
            std::fprintf(stderr, "merkext: %s\n", ForStderr(failure).c_str());
            continue;
        }
        if (cmd.Json) {
            WriteStdout(JsonLine(TableInfoJson(facts)));
        } else {
            if (!first) std::fputc('\n', stdout);
            first = false;
            // Line by line: the text's line ends are its own.
            const std::string text = TableInfoText(facts);
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t end = text.find('\n', at);
                WriteStdout(ForStdout(std::string_view(text).substr(at, end - at)) + '\n');
                at = end + 1;
            }
        }
        if (!StdoutWritten()) return 1;
    }
    return failed ? 1 : 0;
}

} // namespace merk
