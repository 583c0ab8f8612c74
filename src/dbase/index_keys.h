// Key descriptions of a table's indexes and what the table asks of an index object.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace merk {

class TIndexedTable;

// Location and error code of key compiling.
enum : std::uint16_t {
    whCompileKey = 2101,
    dbeKeyField = 1006, // a key term names no field of the table
};

// A key expression may name at most this many fields; the entry after the last one used is
// always 0, so KeyFields has one entry more.
constexpr int kMaxKeyFields = 32;

// Extra move code of an index: the entry at which its last find stopped.
constexpr std::int32_t mvFound = -5;

// A compiled key expression: the fields whose texts, joined, make the key of a record.
struct TKeyDesc {
    // 'C' for a character key, else the type letter of the one non-character field keyed on.
    char KeyType = 'C';
    std::uint8_t KeyDecimals = 0;
    // Sum of the lengths of all fields named, empty terms aside.
    std::uint16_t KeyLength = 0;
    // Field numbers from 1, in expression order, ended by the first 0.
    std::array<std::uint16_t, kMaxKeyFields + 1> KeyFields{};
};

// An index of a table. The table owns its index objects and uses nothing of them but this:
// find a key, move along the index, refresh the key of a record, and the end and beginning
// flags that finds and moves leave.
class TIndex {
  public:
    TIndex(TIndexedTable& owner, const TKeyDesc& keyDesc) : Owner(owner), KeyDesc(keyDesc) {}
    virtual ~TIndex() = default;
    TIndex(const TIndex&) = delete;
    TIndex& operator=(const TIndex&) = delete;

    // The record of the first entry whose key is `key`; 0 or less when there is none.
    virtual std::int32_t Find(const std::string& key) = 0;
    // The record of the entry reached by a move code (mvNext, mvPrev, mvFirst, mvLast or
    // mvFound); 0 or less when there is none.
    virtual std::int32_t Move(std::int32_t code) = 0;
    // Gives record `recNo` the key `key`; `isNew` for a record just appended.
    virtual void UpdateKey(std::int32_t recNo, const std::string& key, bool isNew) = 0;

    TIndexedTable& Owner;
    TKeyDesc KeyDesc;
    bool Eof = false;
    bool Bof = false;
};

// Builds the key of the current record of the index's table with `desc` and hands it, with
// `recNo` and `isNew`, to the index's key update.
void UpdateIndexKey(std::int32_t recNo, const TKeyDesc& desc, bool isNew, TIndex& index);

} // namespace merk
