// A list of owned line records.
#include "dbase/line_list.h"

#include <algorithm>
#include <memory>

namespace merk {

namespace {

constexpr std::size_t MaxLineLength = 255;

std::unique_ptr<std::uint8_t[]> NewLine(std::uint8_t Tag, std::string_view S) {
    const std::size_t len = std::min(S.size(), MaxLineLength);
    auto rec = std::make_unique<std::uint8_t[]>(len + 2);
    rec[0] = Tag;
    rec[1] = static_cast<std::uint8_t>(len);
    std::copy_n(S.data(), len, rec.get() + 2);
    return rec;
}

} // namespace

TLineList::~TLineList() {
    // The base destructor would free the records as objects.
    FreeAll();
}

void TLineList::FreeItem(void* Item) {
    std::unique_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(Item));
}

std::int32_t TLineList::TotalSize() {
    std::int32_t total = 0;
    for (int i = 0; i < Count; ++i) {
        if (Items[i] != nullptr) total += static_cast<std::uint8_t*>(Items[i])[1] + 2;
    }
    return total;
}

void TLineList::AddLine(std::uint8_t Tag, std::string_view S) {
    auto rec = NewLine(Tag, S);
    const std::int16_t before = Count;
    Insert(rec.get());
    // The list owns the record once it holds it; a refused insertion leaves it here.
    if (Count != before) rec.release();
}

void TLineList::InsertLineAt(std::uint8_t Tag, std::string_view S, int Index) {
    auto rec = NewLine(Tag, S);
    const std::int16_t before = Count;
    AtInsert(Index, rec.get());
    if (Count != before) rec.release();
}

std::uint8_t LineTag(const void* Line) {
    return static_cast<const std::uint8_t*>(Line)[0];
}

std::string_view LineText(const void* Line) {
    const auto* rec = static_cast<const std::uint8_t*>(Line);
    return {reinterpret_cast<const char*>(rec + 2), rec[1]};
}

} // namespace merk
