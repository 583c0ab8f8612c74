// A terminal for tests: records the cells written to it and plays scripted input on a
// clock of its own.
#pragma once

#include "platform/terminal_adapter.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace merk::test {

// Stands in for a terminal without real waiting: Read takes its input from Script and moves Now
// forward by the time that would have passed. Output goes to Grid, Controls, the cursor fields and
// the counters, which are public, so a test can fill the script beforehand and look at the results
// afterwards.
class TRecordingTerminal final : public TTerminalAdapter {
  public:
    struct TInput {
        TTermInput Kind = TTermInput::Data;
        std::string Bytes;
        int AfterMs = 0; // the clock moves on this much before it arrives
    };

    TRecordingTerminal(int width = 80, int height = 25, int colors = 16)
        : W(width), H(height), ColorCount(colors), Grid(static_cast<std::size_t>(width) * height) {}

    int Width() const override { return W; }
    int Height() const override { return H; }
    int Colors() const override { return ColorCount; }
    bool HasMouse() const override { return true; }

    void WriteCells(int x, int y, std::span<const TTermCell> cells) override {
        for (const TTermCell& c : cells) {
            // A cell outside the grid is dropped but still counted, so three cells written at x =
            // 78 on 80 columns store two and add three to CellsWritten.
            if (x >= 0 && x < W && y >= 0 && y < H) Grid[static_cast<std::size_t>(y) * W + x] = c;
            ++x;
            ++CellsWritten;
        }
    }
    void SetCursor(int x, int y, TCursorShape shape) override {
        CursorX = x;
        CursorY = y;
        Shape = shape;
    }
    void Flush() override { ++Flushes; }
    void WriteControl(std::string_view bytes) override { Controls.emplace_back(bytes); }
    void Beep() override { ++Beeps; }
    TTermInput Read(std::string& bytes, int timeoutMs) override {
        ++Reads;
        // An input due after the timeout stays queued with its delay shortened: AfterMs 50 read
        // with timeout 20 gives two timeouts, then arrives 10 ms into the third read.
        if (Script.empty() || Script.front().AfterMs > timeoutMs) {
            Now += timeoutMs;
            if (!Script.empty()) Script.front().AfterMs -= timeoutMs;
            return TTermInput::Timeout;
        }
        TInput in = Script.front();
        Script.pop_front();
        Now += in.AfterMs;
        // The new size comes from NextW and NextH, which must be set before this input is read;
        // the grid restarts blank.
        if (in.Kind == TTermInput::Resized) {
            W = NextW;
            H = NextH;
            Grid.assign(static_cast<std::size_t>(W) * H, TTermCell{});
        }
        bytes += in.Bytes;
        return in.Kind;
    }
    void EndFullScreen() override { Ended = true; }

    const TTermCell& At(int x, int y) const { return Grid[static_cast<std::size_t>(y) * W + x]; }

    int W, H, ColorCount;
    int NextW = 80, NextH = 25;
    std::vector<TTermCell> Grid;
    std::deque<TInput> Script;
    std::int64_t Now = 1000;
    long CellsWritten = 0;
    int Flushes = 0;
    int Reads = 0;
    int Beeps = 0;
    int CursorX = -1, CursorY = -1;
    TCursorShape Shape = TCursorShape::Hidden;
    std::vector<std::string> Controls;
    bool Ended = false;
};

} // namespace merk::test
