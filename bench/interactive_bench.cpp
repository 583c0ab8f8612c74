// bench-interactive: a conversion as the full-screen program runs it, with the start line,
// the live record counter and the final message going through the terminal driver into a
// pseudo-terminal, beside the same conversion without progress (the command line's -q).
//   bench-interactive RUNS --merkato|--orvalo TABLE.DBF
// Prints the best time of each, in seconds: "interactive_s quiet_s". The .CVT goes into
// the current directory.
#include "dbase/dates.h"
#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "extract/converters.h"
#include "extract/progress.h"
#include "platform/runtime.h"
#include "pty_sink.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace merk;

class TQuiet : public TProgressSink {
  public:
    void Start() override {}
    void Counter(std::int32_t) override {}
};

double Seconds(const std::function<void()>& run) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench-interactive RUNS --merkato|--orvalo TABLE.DBF\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const std::string kind = argv[2];
    const std::string table = argv[3];
    if (kind != "--merkato" && kind != "--orvalo") return 2;
    InitRuntime();
    DateInit();
    InitDiskFiles();
    InitWorkAreas();

    bench::TPtySink pty;
    auto driver = bench::OpenOn(pty);
    TQuiet quiet;
    double interactive = 1e30;
    double plain = 1e30;
    const bool ok = !RunBody([&] {
        auto convert = [&] {
            if (kind == "--merkato")
                ExtractMerkato(table);
            else
                ExtractOrvalo(table);
        };
        // Alternating, so that both see the same state of the page cache.
        for (int i = 0; i < runs; ++i) {
            SetProgressSink(nullptr);
            interactive = std::min(interactive, Seconds([&] {
                                       convert();
                                       ShowFinalMessage(kind == "--merkato" ? MerkatoCreatedFile
                                                                            : OrvaloCreatedFile);
                                       driver->FlushNow();
                                   }));
            SetProgressSink(&quiet);
            plain = std::min(plain, Seconds(convert));
        }
        SetProgressSink(nullptr);
    });
    driver.reset();
    if (!ok) {
        std::fprintf(stderr, "bench-interactive: the conversion of %s failed\n", table.c_str());
        return 1;
    }
    std::printf("%.3f %.3f\n", interactive, plain);
    return 0;
}
