// The run-time error report.
#include "errors/error_report.h"

#include "platform/console_io.h"
#include "platform/runtime.h"
#include "platform/text_file.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace merk {

namespace {

// Turns a failed program end into a report: ErrorReportExit, run as the exit handler, reads
// ExitCode and ErrorAddr, writes to the console and, unless the code is a user break, appends a
// line to the log. Screen and log take their message from the same table of codes. The console,
// log path and clock are file-wide settings looked up at the moment of use, with built-in defaults
// while the console or clock is null. Installing saves the previous handler, and the report puts
// it back before doing anything else.
constexpr char kHexDigits[] = "0123456789ABCDEF";
// A user break has its own short path in ErrorReportExit: its text alone, with no cleared screen,
// no address and no log line.
constexpr int kBreakCode = 255;

TExitProc gSavedExit = nullptr;
TReportConsole* gConsole = nullptr;
std::string gLogPath = "ERROR.LOG";
TClockReading (*gClock)() = nullptr;

struct TCodeText {
    int Code;
    const char* Text;
};

// RunErrorText searches this from the top and compares codes, so the numbers may have gaps, but
// each code should appear once, since the first match wins.
constexpr TCodeText kCodeTexts[] = {
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "No more files"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
    {211, "Call to abstract method"},
    {212, "Stream registration error"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
    {215, "Arithmetic overflow error"},
    {216, "General Protection fault"},
    {255, "User used ^C to abort program"},
};

// Writes to the standard output; what a terminal needs is the console's business, so the
// default writes the bytes as they are.
class TStdoutConsole : public TReportConsole {
  public:
    void ClearScreen() override {}
    void SetColors(int, int) override {}
    void Write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void EndLine() override { std::fputc('\n', stdout); }
    void Bell() override {}
};

TReportConsole& Console() {
    static TStdoutConsole standard;
    // The choice is made anew on each call, so a console set later takes effect at the next write.
    return gConsole ? *gConsole : standard;
}

TClockReading SystemClock() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The C library counts years from 1900 and months from 0, so tm_year 99 with tm_mon 0 becomes
    // year 1999, month 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string AddressText() {
    return HexWord(ErrorAddr.Segment) + ":" + HexWord(ErrorAddr.Offset);
}

void ShowOnScreen(TReportConsole& con) {
    con.ClearScreen();
    con.SetColors(15, 0);
    con.EndLine();
    con.Write("Murphy arround, please contact: Tandrel Developments !!!!!!");
    con.EndLine();
    con.EndLine();
    // The space after \xFE also ends the hexadecimal escape, which would otherwise take in any hex
    // digits that follow it.
    con.Write("\xFE Runtime error " + std::to_string(ExitCode) + " at " + AddressText() + " (" +
              RunErrorText(static_cast<std::int16_t>(ExitCode)) + ")");
    con.Bell();
    con.Bell();
    con.Bell();
    con.EndLine();
    // The detail line names a file and carries bytes of it: written as one line whatever they
    // are. The console's texts are code page 437, so only control bytes are escaped.
    if (const std::string detail = RunErrorDetail(); !detail.empty()) {
        con.Write(SafeText(detail, false));
        con.EndLine();
    }
}

void AppendLogLine() {
    TClockReading t = gClock ? gClock() : SystemClock();
    auto two = [](int v) { return TwoDigits(static_cast<std::int16_t>(v)); };
    // Day comes before month, and the year is written in full, unpadded. At 9:07:02 the time part
    // reads "09:07:02".
    std::string line = two(t.Day) + "/" + two(t.Month) + "/" + std::to_string(t.Year) + " " +
                       two(t.Hour) + ":" + two(t.Minute) + ":" + two(t.Second) + " Runtime error " +
                       std::to_string(ExitCode) + " at " + AddressText() + " (" +
                       RunErrorText(static_cast<std::int16_t>(ExitCode)) + ")";
    TTextFile log;
    // A non-empty result names what kind of thing the path is instead of a regular file. The
    // console then gets a notice and nothing is written to the log.
    if (std::string_view kind = log.Append(gLogPath); !kind.empty()) {
        Console().Write(
            SafeText(FileErrorDetail(gLogPath, "not a regular file (" + std::string(kind) +
                                                   "), nothing logged"),
                     false));
        Console().EndLine();
        return;
    }
    log.WriteLn(line);
    log.Close();
}

} // namespace

void InstallErrorReport() {
    InstallExitProc(gSavedExit, ErrorReportExit);
}

void RemoveErrorReport() {
    ExitProc = gSavedExit;
}

void ErrorReportExit() {
    // Done ahead of the early return, so the earlier handler is current again even when there is
    // no error to report.
    ExitProc = gSavedExit;
    if (ExitCode == 0) return;
    if (ExitCode == kBreakCode) {
        Console().Write(RunErrorText(kBreakCode));
        Console().EndLine();
    } else {
        ShowOnScreen(Console());
        // The detail has been shown by now, and the log line is built without it.
        ClearRunErrorDetail();
        AppendLogLine();
    }
    // Reached by the break path as well as the error path. The code and address are cleared last
    // because the texts above are built from them.
    ExitCode = 0;
    ErrorAddr = TErrorAddr{};
}

std::string RunErrorText(std::int16_t code) {
    for (const TCodeText& entry : kCodeTexts) {
        // Code 201 gives "Range check error", while 19, which has no entry, falls through to
        // "Unknown error (#19)".
        if (entry.Code == code) return entry.Text;
    }
    return "Unknown error (#" + std::to_string(code) + ")";
}

std::string HexWord(std::uint16_t value) {
    std::string out(4, '0');
    // Fills from the right, lowest four bits first: 0x2F puts "F" at index 3 and "2" at index 2,
    // then zeros, giving "002F".
    for (int i = 3; i >= 0; --i) {
        out[i] = kHexDigits[value & 0xF];
        value >>= 4;
    }
    return out;
}

std::string TwoDigits(std::int16_t value) {
    std::string text = std::to_string(value);
    return value < 10 ? "0" + text : text;
}

void SetReportConsole(TReportConsole* console) {
    gConsole = console;
}

void SetErrorLogPath(std::string path) {
    gLogPath = std::move(path);
}

void SetReportClock(TClockReading (*clock)()) {
    gClock = clock;
}

} // namespace merk
