// bench-interactive: a conversion as the full-screen program runs it, with the start line,
// the live record counter and the final message going through the terminal driver into a
// pseudo-terminal, beside the same conversion without progress (the command line's -q).
//   bench-interactive RUNS --merkato|--orvalo TABLE.DBF
// Prints the best time of each, in seconds, and the median of the ratios of the runs taken
// in pairs, which a spike of the machine's load moves least: "interactive_s quiet_s ratio".
// The .CVT goes into the current directory.
#include "dbase/dates.h"
#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "extract/converters.h"
#include "extract/progress.h"
#include "extraction_dialogs/screen_progress.h"
#include "platform/runtime.h"
#include "pty_sink.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace merk;

class TQuiet : public TProgressSink {
  public:
    void Start(std::int32_t) override {}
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
    TScreenProgress screen;
    double interactive = 1e30;
    double plain = 1e30;
    std::vector<double> ratios;
    const bool merkato = kind == "--merkato";
    const std::string& created = merkato ? MerkatoCreatedFile : OrvaloCreatedFile;
    auto convert = [&] {
        if (merkato)
            ExtractMerkato(table);
        else
            ExtractOrvalo(table);
    };
    // As the extraction dialog runs it: the converter, then the final message.
    auto convertShown = [&] {
        convert();
        ShowFinalMessage(created);
        driver->FlushNow();
    };
    const bool ok = !RunBody([&] {
        // Alternating, so that both see the same state of the page cache; each run writes a
        // new file rather than replacing the last one's.
        for (int i = 0; i < runs; ++i) {
            SetProgressSink(&screen);
            const double shown = Seconds(convertShown);
            std::remove(created.c_str());
            SetProgressSink(&quiet);
            const double bare = Seconds(convert);
            std::remove(created.c_str());
            interactive = std::min(interactive, shown);
            plain = std::min(plain, bare);
            ratios.push_back(shown / bare);
        }
        SetProgressSink(nullptr);
    });
    driver.reset();
    if (!ok) {
        std::fprintf(stderr, "bench-interactive: the conversion of %s failed\n", table.c_str());
        return 1;
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    const double median = n % 2 == 1 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    std::printf("%.3f %.3f %.3f\n", interactive, plain, median);
    return 0;
}
