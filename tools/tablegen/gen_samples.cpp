// gen-samples: writes the sample tables, DBF001 and DBF002 (Merkato, dBASE III and dBASE IV
// memos) and ORVALO (gen-samples [--records N] [--seed S] DIR).
#include "tablegen/shop_tables.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

bool ParseCount(const char* Text, std::uint64_t& Value) {
    const char* End = Text + std::strlen(Text);
    auto [P, Ec] = std::from_chars(Text, End, Value);
    return Ec == std::errc() && P == End;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: gen-samples [--records N] [--seed S] DIR\n"
                 "writes DIR/DBF001.DBF+.DBT, DIR/DBF002.DBF+.DBT and DIR/ORVALO.DBF with N\n"
                 "records each (default 36); the same N and S always give the same files\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace merk::tablegen;
    std::uint64_t Records = 36;
    std::uint64_t Seed = 1;
    const char* Dir = nullptr;
    for (int I = 1; I < argc; ++I) {
        const std::string_view Arg = argv[I];
        if ((Arg == "--records" || Arg == "--seed") && I + 1 < argc) {
            if (!ParseCount(argv[++I], Arg == "--records" ? Records : Seed)) return Usage();
        } else if (!Arg.starts_with("-") && Dir == nullptr) {
            Dir = argv[I];
        } else {
            return Usage();
        }
    }
    if (Dir == nullptr || Records > 0x7FFFFFFF) return Usage();
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    const std::string Base = std::string(Dir) + "/";
    const auto N = static_cast<std::uint32_t>(Records);
    struct {
        const char* Name;
        bool Ok;
    } Results[] = {
        {"DBF001", WriteMerkatoTable(Base + "DBF001", Dbase3Style(), N, Seed)},
        {"DBF002", WriteMerkatoTable(Base + "DBF002", Dbase4Style(), N, Seed)},
        {"ORVALO", WriteOrvaloTable(Base + "ORVALO", N, Seed)},
    };
    int Status = 0;
    for (const auto& R : Results) {
        if (!R.Ok) {
            std::fprintf(stderr, "gen-samples: cannot write %s%s\n", Base.c_str(), R.Name);
            Status = 1;
        }
    }
    return Status;
}
