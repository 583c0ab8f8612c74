// Shop product tables for samples and benchmarks: the Merkato and Orvalo field layouts,
// records of real-looking computer-shop articles, and writers that stream any number of them.
#pragma once

#include "tablegen/table_gen.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace merk::tablegen {

// Table-wide choices of a generated Merkato table. The shop settings (currency, shop type,
// memo screen, colours) are the same in every record, as the shop program stores them.
struct TMerkatoStyle {
    std::uint8_t Version = 0x83; // 0x83: dBASE III memo file; 0x8B: dBASE IV memo file
    std::string Valuta = "DM";
    std::string ShopType = "MEMO";
    std::string MemoScreen;
    std::array<int, 4> Colours{-1, -1, -1, -1}; // FGDCOLOR1, BGDCOLOR1, FGDCOLOR2, BGDCOLOR2
    bool UniformTax = true;                     // otherwise each record gets its own rate
    double Tax = 15;
    bool UniformWarranty = true; // otherwise each record gets its own months
    int Warranty = -1;
    std::uint32_t DeletedEvery = 0; // every n-th record is marked deleted; 0: none
};

// DBF001: dBASE III memos, tax 15 and no warranty throughout, shop type "MEMO" (width 56).
TMerkatoStyle Dbase3Style();
// DBF002: dBASE IV memos, rates and warranties per record, shop type "MEMO3" (width 72),
// every 13th record deleted.
TMerkatoStyle Dbase4Style();

// Field layouts. The Merkato table holds every field the Merkato converter reads plus
// SUPPLIER, CHANGED and ONSALE, which it does not; the Orvalo table likewise with QUANTITY,
// UNIT and UPDATED.
TGenTable MerkatoTable(std::uint8_t version);
TGenTable OrvaloTable();

// One generated record.
struct TShopRecord {
    TGenRecord Values; // texts in layout order; a memo field's value is set by the writer
    std::string Memo;  // text of the memo field: CR LF paragraphs, soft returns 0x8D 0x0A
    bool Deleted = false;
};

// Record `index` (from 0); the same style, seed and index give the same bytes on every
// machine. Texts are code page 437.
TShopRecord MerkatoRecord(const TMerkatoStyle& style, std::uint64_t seed, std::uint64_t index);
TShopRecord OrvaloRecord(std::uint64_t seed, std::uint64_t index);

class TShopWriter;

// Streams a table and, when its layout has a memo field, the .DBT file beside it (the
// layout chosen by the version byte: 0x8B dBASE IV, any other dBASE III). `Base` is the
// path without extension; ".DBF" and ".DBT" are appended.
class TShopTableWriter {
  public:
    TShopTableWriter(const std::string& base, TGenTable table);
    ~TShopTableWriter();
    TShopTableWriter(const TShopTableWriter&) = delete;
    TShopTableWriter& operator=(const TShopTableWriter&) = delete;

    // Writes the memo text (an empty text gives a blank memo field) and the record.
    void Add(const TShopRecord& record);
    // Completes both files; false when any write failed.
    bool Finish();

  private:
    std::unique_ptr<TShopWriter> Impl_;
};

// Whole tables of `records` records (`base` without extension, as above).
bool WriteMerkatoTable(const std::string& base, const TMerkatoStyle& style, std::uint32_t records,
                       std::uint64_t seed);
bool WriteOrvaloTable(const std::string& base, std::uint32_t records, std::uint64_t seed);

// The damaged sample: DBF002 of `records` records (dBASE IV memos) whose memo of record
// `damaged` (from 1) has lost its block signature 0xFF 0xFF, as a block written over by
// something else would; the check lists it as the one error. False when the files could not
// be written or that record has no memo.
bool WriteDamagedMerkatoTable(const std::string& base, std::uint32_t records, std::uint64_t seed,
                              std::uint32_t damaged);

} // namespace merk::tablegen
