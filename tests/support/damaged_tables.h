// The damaged tables of the tests, in one place: the table library's, the converters' and the
// command line's cases, each test taking the ones of its kind and the check's agreement test
// taking them all.
#pragma once

#include "dbase/memo_wrap.h"
#include "tablegen/table_gen.h"
#include "test_files.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace merk::test {

using TBytes = std::vector<std::uint8_t>;

// NAME C10, PRICE N8.2, BORN D8, OK L1, NOTE M10: records of 38 bytes, a header of 193.
tablegen::TGenTable SmallTable(std::uint8_t version = 0x03);
extern const std::vector<tablegen::TGenRecord> kSmallRecords;
constexpr int kSmallRecordLen = 38;
constexpr int kSmallHeaderLen = 193;

// The small table changed into one whose header is refused with `Code` at the open.
struct TDamagedHeaderCase {
    const char* What;
    std::function<void(TBytes&)> Damage;
    int Code;
};
extern const std::vector<TDamagedHeaderCase> kDamagedHeaderCases;

// A dBASE IV memo block 1: `Head` (signature and text offset), the length, then
// "12345678Text" from byte 8 and "More" at the start of block 2.
struct TMemoHeaderCase : TNamedCase {
    std::string Head;
    std::uint32_t Length;
    bool Fails; // damaged: 1005
    std::vector<TMemoLine> Lines;
};
extern const std::vector<TMemoHeaderCase> kMemoHeaderCases;
// The memo file of a case, block 0 included.
std::string MemoHeaderImage(const TMemoHeaderCase& c);
// A dBASE IV memo block 1 cut short by the end of the file after these bytes, and whether
// they are a damaged block header (1005) rather than one that holds nothing.
extern const std::vector<std::pair<std::string, bool>> kCutBlockCases;

// Memo file bytes: a block of 512 bytes from the start of `bytes`, a little-endian number,
// and a dBASE IV memo block (signature, text offset, length, text).
std::string Block(std::string bytes);
std::string Le32(std::uint32_t v);
std::string Memo4(std::uint16_t offset, std::uint32_t length, const std::string& text);

// A Merkato table of one product record (tablegen::ProductTable) whose ARTICLE memo starts
// at block 1, with its memo file.
struct TMerkatoMemoCase {
    const char* Name;
    std::uint8_t Version; // of the table
    char ArticleType;     // of the ARTICLE field
    std::string Memo;     // the .DBT file's bytes; "-" for none
    int Code;             // the conversion's run-time error, 0 for none
    const char* Detail;   // its detail line
};
std::vector<TMerkatoMemoCase> MerkatoMemoCases();
// The table of a case as DBF bytes.
std::vector<std::uint8_t> MerkatoMemoTable(const TMerkatoMemoCase& c);

// The Merkato layout of the converter tests and layouts that a conversion refuses; each is
// written with one record of "1" in every field and the memo file of one memo "text".
tablegen::TGenTable MerkatoLayout();
struct TMerkatoLayoutCase {
    const char* What;
    tablegen::TGenTable Layout;
    int Code;
    const char* Detail;
};
std::vector<TMerkatoLayoutCase> MerkatoLayoutCases();
// A dBASE III memo file: block 0 with the next free block, then each memo from a block of
// its own, ended by two end marks and padded with zeros; `blocks` gets their first blocks.
std::vector<std::uint8_t> MemoFileIII(const std::vector<std::string>& memos,
                                      std::vector<int>& blocks);

// The Orvalo layout and its rows, and sale prices that are no finite number: record 2 of
// three has MARKUP and COST below, COST 20 wide.
tablegen::TGenTable OrvaloLayout();
tablegen::TGenRecord OrvaloRow(std::uint32_t i);
struct TNotFiniteCase {
    const char* Markup;
    const char* Cost;
    const char* Detail;
};
extern const std::vector<TNotFiniteCase> kNotFiniteCases;
std::vector<std::uint8_t> NotFiniteTable(const TNotFiniteCase& c);

// Large tables damaged in the middle of a batch of the walk: a dBASE IV memo block without
// its signature, and sale prices that overflow. `Write` puts the table (and its memo file)
// into `dir` and returns the table's path; the conversion ends with `Code` at `Record`.
struct TBatchDamageCase {
    const char* Name;
    bool Orvalo;
    int Code;
    std::int32_t Record;
    std::function<std::string(const std::string& dir)> Write;
};
std::vector<TBatchDamageCase> BatchDamageCases();
// The dBASE IV Merkato table of the walk tests (3,000 records) with the memo block of
// record `record` without its signature.
std::string WriteMemoDamagedTable(const std::string& dir, std::int32_t record);

// Tables a conversion works around: each has a notice and no error.
struct TToleratedCase {
    const char* Name;
    std::vector<std::uint8_t> Dbf;
    std::string Dbt; // "-": none
};
std::vector<TToleratedCase> ToleratedCases();

} // namespace merk::test
