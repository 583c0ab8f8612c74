// The table library's growable list of item references.
#pragma once

#include <cstdint>
#include <memory>

namespace merk {

// Base of the objects a TPtrList may own and destroy (FreeItem).
class TObject {
  public:
    virtual ~TObject() = default;
};

// Largest number of entries of a list: an item array of at most 65520 bytes of 4-byte
// references on the original platform.
constexpr int MaxListSize = 16380;

// Error codes of the lists.
enum : std::int16_t {
    leIndexRange = 213, // index out of range
    leListFull = 214,   // no room for another item
};

// A growable array of references compared by identity; entries 0 to Count - 1 are valid and
// an entry may be null. 0 <= Count <= Limit <= MaxListSize.
class TPtrList {
  public:
    TPtrList(int aLimit, int aDelta);
    // Frees every item (FreeItem) and the array.
    virtual ~TPtrList();
    TPtrList(const TPtrList&) = delete;
    TPtrList& operator=(const TPtrList&) = delete;

    // Ends the program with run-time error `code`; `info` is not used.
    virtual void Error(std::int16_t code, std::int16_t info);
    // Destroys an item as a TObject (null is left alone).
    virtual void FreeItem(void* item);
    // The first index holding `item`, or -1.
    virtual std::int16_t IndexOf(const void* item);
    // Adds at the end.
    virtual void Insert(void* item);
    // Resizes the array to `aLimit` entries, kept between Count and MaxListSize.
    virtual void SetLimit(int aLimit);

    // Entry `index`; out of range: Error(213, 0) and null.
    void* At(int index);
    // Puts `item` at `index`, moving the later entries up, growing by Delta when full. An
    // index outside 0..Count gives Error(213, 0); no room even after growing (the list holds
    // MaxListSize items, or Delta gives no growth) gives Error(214, 0). Nothing changes then.
    void AtInsert(int index, void* item);
    // Removes entry `index` without freeing the item; out of range: Error(213, 0).
    void AtDelete(int index);
    // Removes `item`; an item not in the list gives Error(213, 0).
    void Delete(const void* item);
    // Frees every item, then Count := 0; Limit and the array stay.
    void FreeAll();

    std::unique_ptr<void*[]> Items;
    std::int16_t Count = 0;
    std::int16_t Limit = 0;
    std::int16_t Delta = 0;
};

} // namespace merk
