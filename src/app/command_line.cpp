// The command-line mode: argument parsing, the conversions, a progress line on stderr.
#include "app/command_line.h"

#include "app/table_info.h"
#include "errors/error_report.h"
#include "extract/converters.h"
#include "extract/progress.h"
#include "extract/table_walk.h"
#include "platform/console_io.h"
#include "platform/runtime.h"
#include "screen/cp437.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace merk {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// One line on a terminal's stderr, redrawn in place: table, bar, percent, records, time.
class TProgressLine : public TProgressSink {
  public:
    // Shown only on a terminal: the name's control bytes are escaped.
    explicit TProgressLine(std::string name) : Name_(TerminalSafe(name)) {}
    ~TProgressLine() override { Finish(); }

    void Start(std::int32_t recordCount) override {
        Total_ = recordCount;
        Begin_ = std::chrono::steady_clock::now();
        Shown_ = false;
        Draw(0);
    }
    void Counter(std::int32_t recNo) override {
        auto now = std::chrono::steady_clock::now();
        if (now - Last_ < kRedrawEvery) return;
        Last_ = now;
        Draw(recNo);
    }
    void Finish() override {
        if (Shown_) std::fputs("\r\x1b[K", stderr);
        Shown_ = false;
    }

  private:
    void Draw(std::int32_t done) {
        const std::int32_t total = Total_;
        int percent = total > 0 ? static_cast<int>(static_cast<double>(done) * 100 / total) : 0;
        int filled = percent * kBarWidth / 100;
        auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::steady_clock::now() - Begin_)
                        .count();
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
        std::fprintf(stderr, "\r%s [%s] %3d%% %d/%d %lld:%02lld\x1b[K", Name_.c_str(), bar.c_str(),
                     percent, done, total, static_cast<long long>(secs / 60),
                     static_cast<long long>(secs % 60));
        std::fflush(stderr);
        Shown_ = true;
    }

    std::string Name_;
    std::int32_t Total_ = 0;
    std::chrono::steady_clock::time_point Begin_;
    std::chrono::steady_clock::time_point Last_;
    bool Shown_ = false;
};

class TQuietProgress : public TProgressSink {
  public:
    void Start(std::int32_t) override {}
    void Counter(std::int32_t) override {}
};

// The report of a run-time error as lines on stderr: no clearing, no colours, no bells.
class TStderrConsole : public TReportConsole {
  public:
    void ClearScreen() override {}
    void SetColors(int, int) override {}
    void Write(std::string_view text) override {
        std::string utf8 = ui::Cp437ToUtf8(text);
        std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    }
    void EndLine() override { std::fputc('\n', stderr); }
    void Bell() override {}
};

std::string BaseNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine cmd;
    bool kindGiven = false;
    bool check = false;
    bool info = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            cmd.Action = TCommandLine::TAction::Help;
            return cmd;
        }
        if (arg == "-V" || arg == "--version") {
            cmd.Action = TCommandLine::TAction::Version;
            return cmd;
        }
        if (arg == "-q" || arg == "--quiet") {
            cmd.Quiet = true;
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--info") {
            info = true;
        } else if (arg == "-j" || arg == "--jobs") {
            int jobs = 0;
            const std::string text = i + 1 < args.size() ? args[++i] : std::string();
            const char* end = text.data() + text.size();
            if (text.empty() || std::from_chars(text.data(), end, jobs).ptr != end || jobs < 1 ||
                jobs > kMaxConversionJobs) {
                cmd.Action = TCommandLine::TAction::Usage;
                cmd.Problem =
                    "--jobs needs a number from 1 to " + std::to_string(kMaxConversionJobs);
                return cmd;
            }
            cmd.Jobs = jobs;
        } else if (arg == "--merkato" || arg == "--orvalo") {
            TSourceKind kind = arg == "--merkato" ? TSourceKind::Merkato : TSourceKind::Orvalo;
            if (kindGiven && kind != cmd.Kind) {
                cmd.Action = TCommandLine::TAction::Usage;
                cmd.Problem = "choose either --merkato or --orvalo";
                return cmd;
            }
            cmd.Kind = kind;
            kindGiven = true;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            cmd.Action = TCommandLine::TAction::Usage;
            cmd.Problem = "unknown option " + arg;
            return cmd;
        } else {
            cmd.Tables.push_back(arg);
        }
    }
    if (!kindGiven && cmd.Tables.empty() && !cmd.Quiet && !check && !info) return cmd;
    if (check && info) {
        cmd.Action = TCommandLine::TAction::Usage;
        cmd.Problem = "choose either --check or --info";
    } else if (info) {
        cmd.Action =
            cmd.Tables.empty() ? TCommandLine::TAction::Usage : TCommandLine::TAction::Info;
        if (cmd.Tables.empty()) cmd.Problem = "no table given";
    } else if (!kindGiven) {
        cmd.Action = TCommandLine::TAction::Usage;
        cmd.Problem = "say which kind of table: --merkato or --orvalo";
    } else if (cmd.Tables.empty()) {
        cmd.Action = TCommandLine::TAction::Usage;
        cmd.Problem = "no table given";
    } else {
        cmd.Action = check ? TCommandLine::TAction::Check : TCommandLine::TAction::Convert;
    }
    return cmd;
}

std::string UsageText() {
    return "usage: merkext                        the full-screen program\n"
           "       merkext --merkato TABLE...   convert Merkato tables into NAME.CVT in the "
           "current directory\n"
           "       merkext --orvalo TABLE...    convert Orvalo tables\n"
           "       merkext --check --merkato|--orvalo TABLE...\n"
           "                                     list every problem a conversion would meet,\n"
           "                                     writing nothing (status 1: one would fail)\n"
           "       merkext --info TABLE...      the make-up of each table\n"
           "  -q, --quiet                       no progress\n"
           "  -j, --jobs N                      threads formatting the records (1: one thread)\n"
           "  -h, --help                        this text\n"
           "  -V, --version                     the program's version\n"
           "See merkext(1) for the full description.\n";
}

int RunConversions(const TCommandLine& cmd) {
    static TStderrConsole console;
    SetReportConsole(&console);
    bool showProgress = !cmd.Quiet && StderrIsTerminal();
    if (cmd.Jobs > 0) SetConversionJobs(cmd.Jobs);
    return RunProgram([&] {
        InstallErrorReport();
        for (const std::string& table : cmd.Tables) {
            TQuietProgress quiet;
            TProgressLine line(BaseNameOf(table));
            SetProgressSink(showProgress ? static_cast<TProgressSink*>(&line) : &quiet);
            std::string created;
            if (cmd.Kind == TSourceKind::Merkato) {
                ExtractMerkato(table);
                created = MerkatoCreatedFile;
            } else {
                ExtractOrvalo(table);
                created = OrvaloCreatedFile;
            }
            line.Finish();
            SetProgressSink(nullptr);
            if (StdoutIsTerminal()) created = TerminalSafe(created);
            std::printf("Created File: %s\n", created.c_str());
            // A script that cannot be told which file was written learns it from the status.
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                RunFileError(101, "standard output",
                             std::string("write failed (") + std::strerror(errno) + ")");
            }
        }
        RemoveErrorReport();
    });
}

namespace {

// The lines of a check on stdout.
class TStdoutReport final : public TCheckReport {
  public:
    void Line(std::string_view text) override {
        std::string line = StdoutIsTerminal() ? TerminalSafe(std::string(text)) : std::string(text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
};

// A script that reads the lines must learn that some were lost.
void FlushStdout() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        RunFileError(101, "standard output",
                     std::string("write failed (") + std::strerror(errno) + ")");
    }
}

} // namespace

int RunChecks(const TCommandLine& cmd) {
    static TStderrConsole console;
    SetReportConsole(&console);
    const bool showProgress = !cmd.Quiet && StderrIsTerminal();
    bool failed = false;
    const int status = RunProgram([&] {
        InstallErrorReport();
        TStdoutReport report;
        for (const std::string& table : cmd.Tables) {
            TQuietProgress quiet;
            TProgressLine line(BaseNameOf(table));
            SetProgressSink(showProgress ? static_cast<TProgressSink*>(&line) : &quiet);
            const TCheckCounts counts = cmd.Kind == TSourceKind::Merkato
                                            ? CheckMerkato(table, report)
                                            : CheckOrvalo(table, report);
            line.Finish();
            SetProgressSink(nullptr);
            failed = failed || counts.Errors > 0;
            FlushStdout();
        }
        RemoveErrorReport();
    });
    return status == 0 && failed ? 1 : status;
}

int RunInfo(const TCommandLine& cmd) {
    bool failed = false;
    bool first = true;
    for (const std::string& table : cmd.Tables) {
        std::string text;
        if (!DescribeTable(table, text)) {
            failed = true;
            std::fprintf(stderr, "merkext: %s", text.c_str());
            continue;
        }
        if (!first) std::fputc('\n', stdout);
        first = false;
        if (StdoutIsTerminal()) text = TerminalSafe(text);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "merkext: standard output: write failed (%s)\n", std::strerror(errno));
        return 1;
    }
    return failed ? 1 : 0;
}

} // namespace merk
