// gen-samples: writes the sample tables, DBF001 and DBF002 (Merkato, dBASE III and dBASE IV
// memos) and ORVALO, and damaged/DBF002 with one memo block damaged (gen-samples [--records N]
// [--seed S] DIR).
#include "tablegen/shop_tables.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// The record of the damaged sample whose memo block is damaged.
constexpr std::uint32_t kDamagedRecord = 6;

// The whole text must be a number: "12x" stops before the end, an empty text or a minus sign does
// not parse, and a value beyond 64 bits is out of range.
bool ParseCount(const char* text, std::uint64_t& value) {
    const char* end = text + std::strlen(text);
    auto [P, Ec] = std::from_chars(text, end, value);
    return Ec == std::errc() && P == end;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: gen-samples [--records N] [--seed S] DIR\n"
                 "writes DIR/DBF001.DBF+.DBT, DIR/DBF002.DBF+.DBT and DIR/ORVALO.DBF with N\n"
                 "records each (default 36); without --records also DIR/damaged/DBF002.DBF+.DBT,\n"
                 "whose memo of record 6 is damaged. The same N and S give the same files\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace merk::tablegen;
    std::uint64_t records = 36;
    bool recordsGiven = false;
    std::uint64_t seed = 1;
    const char* dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--records" || arg == "--seed") && i + 1 < argc) {
            if (!ParseCount(argv[++i], arg == "--records" ? records : seed)) return Usage();
            recordsGiven = recordsGiven || arg == "--records";
        } else if (!arg.starts_with("-") && dir == nullptr) {
            dir = argv[i];
        } else {
            return Usage();
        }
    }
    if (dir == nullptr || records > 0x7FFFFFFF) return Usage();
    std::error_code ec;
    // The damaged table goes with the samples only, not with the benchmarks' large tables.
    std::filesystem::create_directories(std::string(dir) + (recordsGiven ? "" : "/damaged"), ec);
    const std::string base = std::string(dir) + "/";
    const auto n = static_cast<std::uint32_t>(records);
    struct {
        const char* Name;
        bool Ok;
    } results[] = {
        {"DBF001", WriteMerkatoTable(base + "DBF001", Dbase3Style(), n, seed)},
        {"DBF002", WriteMerkatoTable(base + "DBF002", Dbase4Style(), n, seed)},
        {"ORVALO", WriteOrvaloTable(base + "ORVALO", n, seed)},
        {"damaged/DBF002", recordsGiven || WriteDamagedMerkatoTable(base + "damaged/DBF002", n,
                                                                    seed, kDamagedRecord)},
    };
    int status = 0;
    for (const auto& r : results) {
        if (!r.Ok) {
            std::fprintf(stderr, "gen-samples: cannot write %s%s\n", base.c_str(), r.Name);
            status = 1;
        }
    }
    return status;
}
