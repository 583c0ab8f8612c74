// The table library's growable list of item references.
#include "dbase/ptr_list.h"

#include "platform/runtime.h"

#include <algorithm>

namespace merk {

// Count and Limit are still 0 here, so SetLimit has no entries to carry over.
TPtrList::TPtrList(int aLimit, int aDelta) : Delta(static_cast<std::int16_t>(aDelta)) {
    SetLimit(aLimit);
}

TPtrList::~TPtrList() {
    // Calls from a destructor bind to this class's own operations; a derived list that frees
    // its items differently empties itself in its own destructor first.
    FreeAll();
}

void TPtrList::Error(std::int16_t code, std::int16_t) {
    RunError(code);
}

void TPtrList::FreeItem(void* item) {
    // The unnamed owner dies at the end of the statement and deletes through TObject's virtual
    // destructor, so the item must have been stored as a TObject pointer.
    std::unique_ptr<TObject>(static_cast<TObject*>(item));
}

std::int16_t TPtrList::IndexOf(const void* item) {
    for (std::int16_t i = 0; i < Count; ++i) {
        if (Items[i] == item) return i;
    }
    return -1;
}

void TPtrList::Insert(void* item) {
    AtInsert(Count, item);
}

void TPtrList::SetLimit(int aLimit) {
    aLimit = std::clamp(aLimit, static_cast<int>(Count), MaxListSize);
    if (aLimit == Limit) return;
    std::unique_ptr<void*[]> items;
    if (aLimit > 0) items = std::make_unique<void*[]>(static_cast<std::size_t>(aLimit));
    if (Count > 0 && Items) std::copy_n(Items.get(), Count, items.get());
    Items = std::move(items);
    Limit = static_cast<std::int16_t>(aLimit);
}

void* TPtrList::At(int index) {
    if (index < 0 || index >= Count) {
        // Error is virtual; if an override returns, null is given instead of reading outside the
        // array.
        Error(leIndexRange, 0);
        return nullptr;
    }
    return Items[index];
}

void TPtrList::AtInsert(int index, void* item) {
    if (index < 0 || index > Count) {
        Error(leIndexRange, 0);
        return;
    }
    if (Count == Limit) SetLimit(Limit + Delta);
    // Still full if SetLimit clamped the growth away, as with Delta 0; Limit 16379 with Delta 10
    // still gains one entry.
    if (Count == Limit) {
        Error(leListFull, 0);
        return;
    }
    // Copied from the back because the ranges overlap: a forward copy would overwrite entries not
    // yet moved.
    std::copy_backward(Items.get() + index, Items.get() + Count, Items.get() + Count + 1);
    Items[index] = item;
    ++Count;
}

void TPtrList::AtDelete(int index) {
    if (index < 0 || index >= Count) {
        Error(leIndexRange, 0);
        return;
    }
    std::copy(Items.get() + index + 1, Items.get() + Count, Items.get() + index);
    --Count;
}

void TPtrList::Delete(const void* item) {
    // The -1 for a missing item fails AtDelete's range check.
    AtDelete(IndexOf(item));
}

void TPtrList::FreeAll() {
    for (int i = 0; i < Count; ++i)
        FreeItem(At(i));
    // Reset only after the loop, since At checks each index against Count.
    Count = 0;
}

} // namespace merk
