// The report of a fatal run-time error: on the screen and as a line appended to ERROR.LOG.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace merk {

// Where the screen part of the report is written. Texts are code page 437 bytes.
class TReportConsole {
  public:
    virtual ~TReportConsole() = default;
    virtual void ClearScreen() = 0;
    virtual void SetColors(int foreground, int background) = 0;
    virtual void Write(std::string_view text) = 0;
    virtual void EndLine() = 0;
    virtual void Bell() = 0;
};

struct TClockReading {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0;
};

// Remembers the current exit handler and makes ErrorReportExit the current one.
void InstallErrorReport();
// Makes the remembered handler current again.
void RemoveErrorReport();
// The exit handler: reports a non-zero exit code on the console and in the log, then clears
// the code so that the run-time reports nothing more.
void ErrorReportExit();

std::string RunErrorText(std::int16_t code);
// Exactly four upper-case hexadecimal digits.
std::string HexWord(std::uint16_t value);
// Decimal, with a "0" in front of values below 10.
std::string TwoDigits(std::int16_t value);

// Settings, made before the report is installed. The console must outlive the report;
// nullptr restores the default, which writes to the standard output.
void SetReportConsole(TReportConsole* console);
// The log file, by default "ERROR.LOG" in whatever directory is current when the report
// runs. The program sets the full path at its start, so the log is the one of the directory
// the program was started in.
void SetErrorLogPath(std::string path);
// The clock read for the log line; nullptr restores the system clock (local time).
void SetReportClock(TClockReading (*clock)());

} // namespace merk
