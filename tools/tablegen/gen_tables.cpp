// gen-tables: writes generated .DBF tables, with a memo file when asked
// (gen-tables [--records N] [--seed S] [--memo 3|4] FILE).
#include "tablegen/memo_gen.h"
#include "tablegen/table_gen.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// from_chars needs no terminator and reports where it stopped; comparing that with the end rejects
// trailing characters, as in "3x".
bool ParseCount(const char* text, std::uint64_t& value) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && p == end;
}

int Usage() {
    std::fprintf(stderr, "usage: gen-tables [--records N] [--seed S] [--memo 3|4] FILE.DBF\n"
                         "writes a product table of N records (default 200000); with --memo\n"
                         "as NAME.DBF with a memo of about 1.5 KB a record in NAME.DBT, in the\n"
                         "dBASE III (3) or dBASE IV (4) layout\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t records = 200000;
    std::uint64_t seed = 1;
    // Zero means that no memo file is wanted. It cannot be asked for on the command line, since
    // --memo accepts only 3 or 4.
    std::uint64_t memo = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--memo" && i + 1 < argc) {
            if (!ParseCount(argv[++i], memo) || (memo != 3 && memo != 4)) return Usage();
        } else if ((arg == "--records" || arg == "--seed") && i + 1 < argc) {
            // The increment consumes the option's value, so the loop does not see it again as a
            // file name.
            if (!ParseCount(argv[++i], arg == "--records" ? records : seed)) return Usage();
        } else if (!arg.starts_with("-") && path == nullptr) {
            // Only the first plain argument is taken as the file; a second one falls through to
            // the usage text.
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (path == nullptr || records > 0x7FFFFFFF) return Usage();
    bool written = false;
    // Without memos the path is used exactly as given, extension included. With memos two files
    // share one base name, so the extension has to come off first.
    if (memo == 0) {
        written =
            merk::tablegen::WriteProductTable(path, static_cast<std::uint32_t>(records), seed);
    } else {
        // NAME.DBF and NAME.DBT: an extension .DBF or .dbf given is not part of NAME.
        std::string base = path;
        // "GOODS.DBF" becomes "GOODS". The size test leaves a bare ".DBF" alone, as cutting it
        // would give an empty name, and a mixed-case ".Dbf" stays part of the name.
        if (base.size() > 4 && (base.ends_with(".DBF") || base.ends_with(".dbf"))) {
            base.resize(base.size() - 4);
        }
        written = merk::tablegen::WriteProductTableWithMemos(
            base, static_cast<std::uint32_t>(records), seed,
            memo == 4 ? merk::tablegen::TDbtLayout::Dbase4 : merk::tablegen::TDbtLayout::Dbase3);
    }
    // Both branches report through the same flag. A failed write returns 1, which keeps it
    // distinct from the 2 returned for wrong arguments.
    if (!written) {
        std::fprintf(stderr, "gen-tables: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
