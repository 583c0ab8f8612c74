// The program: the command-line conversions, or the full-screen interface without arguments.
#include "app/command_line.h"
#include "dbase/dates.h"
#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "errors/error_report.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kVersion = "merkext 0.1.0";

// Layers in the order they take part in the program's end: the work areas close their
// tables before the disk files release what locks are left.
void InitLayers() {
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
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    merk::TCommandLine cmd = merk::ParseCommandLine(args);
    using TAction = merk::TCommandLine::TAction;
    switch (cmd.Action) {
    case TAction::Help:
        std::fputs(merk::UsageText().c_str(), stdout);
        return 0;
    case TAction::Version:
        std::printf("%s\n", kVersion);
        return 0;
    case TAction::Usage:
        std::fprintf(stderr, "merkext: %s\n%s", cmd.Problem.c_str(), merk::UsageText().c_str());
        return 2;
    case TAction::Interactive:
        std::fprintf(stderr, "merkext: the full-screen program is not part of this build yet; "
                             "convert from the command line:\n%s",
                     merk::UsageText().c_str());
        return 2;
    case TAction::Convert:
        break;
    }
    InitLayers();
    return merk::RunConversions(cmd);
}
