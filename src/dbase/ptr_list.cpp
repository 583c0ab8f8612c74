// The table library's growable list of item references.
#include "dbase/ptr_list.h"

#include "platform/runtime.h"

#include <algorithm>

namespace merk {

TPtrList::TPtrList(int ALimit, int ADelta) : Delta(static_cast<std::int16_t>(ADelta)) {
    SetLimit(ALimit);
}

TPtrList::~TPtrList() {
    // Calls from a destructor bind to this class's own operations; a derived list that frees
    // its items differently empties itself in its own destructor first.
    FreeAll();
}

void TPtrList::Error(std::int16_t Code, std::int16_t) {
    RunError(Code);
}

void TPtrList::FreeItem(void* Item) {
    std::unique_ptr<TObject>(static_cast<TObject*>(Item));
}

std::int16_t TPtrList::IndexOf(const void* Item) {
    for (std::int16_t i = 0; i < Count; ++i) {
        if (Items[i] == Item) return i;
    }
    return -1;
}

void TPtrList::Insert(void* Item) {
    AtInsert(Count, Item);
}

void TPtrList::SetLimit(int ALimit) {
    ALimit = std::clamp(ALimit, static_cast<int>(Count), MaxListSize);
    if (ALimit == Limit) return;
    std::unique_ptr<void*[]> items;
    if (ALimit > 0) items = std::make_unique<void*[]>(static_cast<std::size_t>(ALimit));
    if (Count > 0 && Items) std::copy_n(Items.get(), Count, items.get());
    Items = std::move(items);
    Limit = static_cast<std::int16_t>(ALimit);
}

void* TPtrList::At(int Index) {
    if (Index < 0 || Index >= Count) {
        Error(leIndexRange, 0);
        return nullptr;
    }
    return Items[Index];
}

void TPtrList::AtInsert(int Index, void* Item) {
    if (Index < 0 || Index > Count) {
        Error(leIndexRange, 0);
        return;
    }
    if (Count == Limit) SetLimit(Limit + Delta);
    if (Count == Limit) {
        Error(leListFull, 0);
        return;
    }
    std::copy_backward(Items.get() + Index, Items.get() + Count, Items.get() + Count + 1);
    Items[Index] = Item;
    ++Count;
}

void TPtrList::AtDelete(int Index) {
    if (Index < 0 || Index >= Count) {
        Error(leIndexRange, 0);
        return;
    }
    std::copy(Items.get() + Index + 1, Items.get() + Count, Items.get() + Index);
    --Count;
}

void TPtrList::Delete(const void* Item) {
    AtDelete(IndexOf(Item));
}

void TPtrList::FreeAll() {
    for (int i = 0; i < Count; ++i)
        FreeItem(At(i));
    Count = 0;
}

} // namespace merk
