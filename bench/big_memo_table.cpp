// bench-big-memo: writes a Merkato table of two records (dBASE III memos) whose first memo
// holds about BYTES bytes of text and whose second is an ordinary one, as DIR/BIGMEMO.DBF and
// DIR/BIGMEMO.DBT (bench-big-memo DIR BYTES). The whole-program benchmark measures the peak
// memory of a conversion and of a check of it: a memo of any size is to cost neither of them
// its size.
#include "tablegen/memo_gen.h"
#include "tablegen/shop_tables.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    using namespace merk::tablegen;
    std::size_t bytes = 0;
    if (argc != 3 ||
        std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), bytes).ptr !=
            argv[2] + std::strlen(argv[2]) ||
        bytes == 0) {
        std::fprintf(stderr, "usage: bench-big-memo DIR BYTES\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    const std::string base = std::string(argv[1]) + "/BIGMEMO";
    const TMerkatoStyle style = Dbase3Style();
    constexpr std::uint64_t kSeed = 1;
    TShopTableWriter writer(base, MerkatoTable(style.Version));
    TShopRecord first = MerkatoRecord(style, kSeed, 0);
    first.Memo = ProductMemoText(kSeed, 0, bytes);
    writer.Add(first);
    writer.Add(MerkatoRecord(style, kSeed, 1));
    if (!writer.Finish()) {
        std::fprintf(stderr, "bench-big-memo: cannot write %s\n", base.c_str());
        return 1;
    }
    return 0;
}
