// The program: the command-line conversions, or the full-screen interface without arguments.
#include "app/build_config.h"
#include "app/command_line.h"
#include "app/extract_app.h"
#include "app/message_box.h"
#include "app/report_console.h"
#include "dbase/dates.h"
#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "errors/error_report.h"
#include "platform/console_io.h"
#include "platform/dos_files.h"
#include "platform/exe_image.h"
#include "platform/runtime.h"
#include "platform/terminal.h"
#include "screen/terminal_driver.h"

#include "extract/table_walk.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// First the executable must be the one that was built (false when it is not): an altered
// program runs none of the layers' code, not even the set-up of a list. Then the layers in
// the order they take part in the program's end: the work areas close their tables before
// the disk files release what locks are left.
bool InitLayers() {
    std::string problem;
    if (!merk::CheckOwnExecutable(problem)) {
        std::fprintf(stderr, "merkext: %s\n", problem.c_str());
        return false;
    }
    merk::InitRuntime();
    merk::DateInit();
    merk::InitDiskFiles();
    merk::InitWorkAreas();
    // The log goes where the program was started, whatever directory is current later.
    std::string dir;
    if (merk::DosGetDir(dir) == 0) {
        if (dir.empty() || dir.back() != '/') dir += '/';
        merk::SetErrorLogPath(dir + "ERROR.LOG");
    }
    return true;
}

// The full-screen program. The report of a run-time error is installed only while the event
// loop runs; it gives the terminal back before it writes.
int RunInteractive() {
    if (!InitLayers()) return 1;
    static merk::app::TScreenReportConsole console;
    merk::SetReportConsole(&console);
    return merk::RunProgram([] {
        std::string problem;
        auto terminal = merk::OpenTerminal(problem);
        if (!terminal) {
            std::fprintf(stderr, "merkext: %s\n", problem.c_str());
            merk::Halt(1);
        }
        merk::ui::TTerminalDriver driver(std::move(terminal));
        merk::app::InstallMessageBoxHandler();
        merk::app::TExtractApp app(driver);
        merk::InstallErrorReport();
        app.Run();
        merk::RemoveErrorReport();
    });
}

// Writes `text` to standard output as the whole of the program's work: 0 when it was
// written; a closed pipe ends the program quietly by SIGPIPE, any other failure is one line
// and status 1.
int WriteStdout(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int err = errno;
    if (err == EPIPE) merk::EndByPipeSignal();
    std::fprintf(stderr, "merkext: standard output: write failed (%s)\n", std::strerror(err));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    merk::OpenStandardDescriptors();
    std::vector<std::string> args(argv + 1, argv + argc);
    merk::TCommandLine cmd = merk::ParseCommandLine(args, std::getenv("MERKEXT_JOBS"));
    using TAction = merk::TCommandLine::TAction;
    switch (cmd.Action) {
    case TAction::Help:
        return WriteStdout(merk::HelpText());
    case TAction::Version:
        return WriteStdout(merk::VersionText());
    case TAction::Usage:
        // The problem quotes an argument, which may hold any byte.
        std::fputs(
            merk::UsageProblemText(merk::SafeText(cmd.Problem, merk::StderrIsTerminal())).c_str(),
            stderr);
        return 2;
    case TAction::Interactive:
        merk::SetConversionJobs(cmd.Jobs);
        return RunInteractive();
    case TAction::Info:
    case TAction::Check:
    case TAction::Convert:
    case TAction::Salvage:
        break;
    }
    for (const std::string& warning : cmd.Warnings)
        std::fprintf(stderr, "merkext: warning: %s\n",
                     merk::SafeText(warning, merk::StderrIsTerminal()).c_str());
    if (!InitLayers()) return 1;
    if (cmd.Action == TAction::Info) return merk::RunInfo(cmd);
    if (cmd.Action == TAction::Check) return merk::RunChecks(cmd);
    return merk::RunConversions(cmd);
}
