// gen-tables: writes generated .DBF tables (gen-tables [--records N] [--seed S] FILE).
#include "tablegen/table_gen.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool ParseCount(const char* text, std::uint64_t& value) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && p == end;
}

int Usage() {
    std::fprintf(stderr, "usage: gen-tables [--records N] [--seed S] FILE.DBF\n"
                         "writes a product table of N records (default 200000)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t records = 200000;
    std::uint64_t seed = 1;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--records" || arg == "--seed") && i + 1 < argc) {
            if (!ParseCount(argv[++i], arg == "--records" ? records : seed)) return Usage();
        } else if (!arg.starts_with("-") && path == nullptr) {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (path == nullptr || records > 0x7FFFFFFF) return Usage();
    if (!merk::tablegen::WriteProductTable(path, static_cast<std::uint32_t>(records), seed)) {
        std::fprintf(stderr, "gen-tables: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
