// Flush of the terminal driver into a pseudo-terminal: bytes written for a full redraw of
// a desktop with a dialog and for a change of one cell.
#include "platform/terminal.h"
#include "pty_sink.h"
#include "screen/cp437.h"
#include "screen/key_decoder.h"
#include "screen/terminal_driver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using namespace merk;
using namespace merk::ui;
using merk::bench::OpenOn;
using merk::bench::TPtySink;

// The desktop pattern, a dialog with a frame, a title, texts and two buttons.
void DrawDesktop(TScreenBuffer& s, std::uint8_t pattern) {
    s.Fill(0, 0, 80, 1, TCell{' ', 0x70});
    s.PutText(2, 0, "\xF0  Extracter", 0x70);
    // Fill is handed the character already converted to Unicode, while Put below is handed the
    // bare code page 437 byte.
    s.Fill(0, 1, 80, 23, TCell{Cp437ToUnicode(pattern), 0x71});
    s.Fill(0, 24, 80, 1, TCell{' ', 0x70});
    s.PutText(1, 24, "Alt-X Exit  Alt-F3 Close  F1 Help", 0x70);
    const int x = 10, y = 6, w = 60, h = 13;
    s.Fill(x, y, w, h, TCell{' ', 0x7F});
    // The loops leave out the corners: with x = 10 and w = 60 the edge covers columns 11 to 68,
    // and the corners go to 10 and 69 afterwards.
    for (int i = 1; i < w - 1; ++i) {
        s.Put(x + i, y, 0xCD, 0x7F);
        s.Put(x + i, y + h - 1, 0xCD, 0x7F);
    }
    for (int j = 1; j < h - 1; ++j) {
        s.Put(x, y + j, 0xBA, 0x7F);
        s.Put(x + w - 1, y + j, 0xBA, 0x7F);
    }
    s.Put(x, y, 0xC9, 0x7F), s.Put(x + w - 1, y, 0xBB, 0x7F);
    s.Put(x, y + h - 1, 0xC8, 0x7F), s.Put(x + w - 1, y + h - 1, 0xBC, 0x7F);
    s.PutText(x + 28, y, " Info ", 0x7F);
    s.PutText(x + 18, y + 2, "Merkato Extracter v2.20", 0x70);
    s.PutText(x + 20, y + 5, "Tandrel Developments", 0x70);
    s.PutText(x + 10, y + 10, "  O K   ", 0x2F);
    s.PutText(x + 25, y + 10, "  Tandrel Developments   ", 0x20);
}

// The byte counts are differences between readings of Settled. The first is taken before the
// driver opens, so the first draw includes what opening wrote.
void BM_FullRedraw(benchmark::State& state) {
    TPtySink pty;
    long opened = pty.Settled();
    auto driver = OpenOn(pty);
    DrawDesktop(driver->Screen(), 0xB0);
    driver->FlushNow();
    long start = pty.Settled();
    state.counters["first_draw_bytes"] = static_cast<double>(start - opened);
    // The screen already holds 0xB0, so starting at 0xB1 makes the first pass a change too.
    std::uint8_t pattern = 0xB1;
    for (auto _ : state) {
        // A different pattern each time, so every cell of the desktop changes.
        DrawDesktop(driver->Screen(), pattern);
        pattern = pattern == 0xB1 ? 0xB2 : 0xB1;
        driver->FlushNow();
    }
    // Read before the driver goes, so that nothing it may write on closing is counted among the
    // flushes.
    long bytes = pty.Settled() - start;
    state.counters["bytes_per_flush"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
    driver.reset();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

void BM_OneCellChange(benchmark::State& state) {
    TPtySink pty;
    auto driver = OpenOn(pty);
    DrawDesktop(driver->Screen(), 0xB0);
    driver->FlushNow();
    long start = pty.Settled();
    // Column 70 of the top bar is blank at first, so even '0' changes it; after '9' comes '0'
    // again, so no pass repeats the digit already there.
    std::uint8_t digit = '0';
    for (auto _ : state) {
        driver->Screen().Put(70, 0, digit, 0x70); // the clock's last digit
        digit = digit == '9' ? '0' : static_cast<std::uint8_t>(digit + 1);
        driver->FlushNow();
    }
    long bytes = pty.Settled() - start;
    state.counters["bytes_per_flush"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
    driver.reset();
}
BENCHMARK(BM_OneCellChange)->Unit(benchmark::kMicrosecond);

// The input mixes plain bytes, a two-byte UTF-8 letter and escape sequences of several lengths, a
// mouse press among them.
void BM_DecodeKeys(benchmark::State& state) {
    const std::string input = "a\x1b[A\x1bx\x1b[1;3R\x1b[<0;10;5M\xc3\xa4\r\x1b[21~";
    for (auto _ : state) {
        std::string_view rest = input;
        int events = 0;
        while (!rest.empty()) {
            TDecoded d = DecodeInput(rest, 0);
            // The loop ends only if each call takes at least one byte, and Length must not exceed
            // what is left.
            rest.remove_prefix(d.Length);
            events += d.Status == TDecoded::TStatus::Event;
        }
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_DecodeKeys);

} // namespace
