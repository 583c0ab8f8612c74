// A pseudo-terminal for the benchmarks whose other side a thread reads and counts, as a
// terminal emulator would take the program's output, and the terminal driver on it.
#pragma once

#include "platform/terminal.h"
#include "ui/terminal_driver.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace merk::bench {

// A pseudo-terminal of 80 x 25 whose other side is read (and counted) by a thread.
class TPtySink {
  public:
    TPtySink() {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&Master, &Slave, nullptr, nullptr, &ws) != 0) std::abort();
        Reader = std::thread([this] {
            char buf[65536];
            while (!Stop.load()) {
                pollfd p{Master, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                ssize_t n = read(Master, buf, sizeof buf);
                if (n > 0) Bytes.fetch_add(n);
            }
        });
    }
    ~TPtySink() {
        Stop.store(true);
        Reader.join();
        close(Master);
        close(Slave);
    }
    // Waits until the reader has taken everything written so far.
    long Settled() {
        long last = -1;
        while (last != Bytes.load()) {
            last = Bytes.load();
            usleep(30000);
        }
        return last;
    }
    int Master = -1;
    int Slave = -1;
    std::atomic<long> Bytes{0};
    std::atomic<bool> Stop{false};
    std::thread Reader;
};

// The real terminal adapter (ncursesw, xterm-256color) and the driver over it.
inline std::unique_ptr<ui::TTerminalDriver> OpenOn(TPtySink& pty) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("MERK_TEST_SYNC");
    std::string error;
    auto terminal = OpenTerminal(error, pty.Slave, pty.Slave);
    if (!terminal) std::abort();
    return std::make_unique<ui::TTerminalDriver>(std::move(terminal));
}

} // namespace merk::bench
