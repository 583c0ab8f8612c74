// A list of owned line records, carved from storage the list keeps between fillings.
#include "dbase/line_list.h"

#include "platform/short_copy.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace merk {

namespace {

constexpr std::size_t MaxLineLength = 255;
// The first chunk holds a typical memo; each further one is twice as large, up to the last
// size, so that even a list of the most lines takes a few dozen chunks.
constexpr std::size_t FirstChunkSize = 4096;
constexpr std::size_t LargestChunkSize = 256 * 1024;

} // namespace

TLineList::~TLineList() {
    // The base destructor would free the records as objects.
    FreeAll();
}

bool TLineList::InStorage(const void* Item) const {
    const auto* p = static_cast<const std::uint8_t*>(Item);
    // Searched from the chunk in use: the records freed most are the latest ones.
    for (std::size_t i = Chunks.size(); i-- > 0;) {
        const std::uint8_t* begin = Chunks[i].Bytes.get();
        if (std::greater_equal<>()(p, begin) && std::less<>()(p, begin + Chunks[i].Size))
            return true;
    }
    return false;
}

void TLineList::FreeItem(void* Item) {
    if (Item == nullptr) return;
    if (!InStorage(Item)) {
        // A record this list did not make, handed to it with Insert.
        std::unique_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(Item));
        return;
    }
    if (--Live == 0) {
        Current = 0;
        Used = 0;
    }
}

std::uint8_t* TLineList::NewRecord(std::uint8_t Tag, std::string_view S) {
    const std::size_t len = std::min(S.size(), MaxLineLength);
    const std::size_t need = len + 2;
    while (Current < Chunks.size() && Used + need > Chunks[Current].Size) {
        ++Current;
        Used = 0;
    }
    if (Current == Chunks.size()) {
        const std::size_t size =
            Chunks.empty() ? FirstChunkSize : std::min(Chunks.back().Size * 2, LargestChunkSize);
        Chunks.push_back(TChunk{std::make_unique<std::uint8_t[]>(size), size});
        Used = 0;
    }
    std::uint8_t* rec = Chunks[Current].Bytes.get() + Used;
    Used += need;
    ++Live;
    rec[0] = Tag;
    rec[1] = static_cast<std::uint8_t>(len);
    CopyShort(rec + 2, S.data(), len);
    return rec;
}

// A record until the list holds it: a refused insertion, also one that ends the program,
// frees it again.
class TLineList::TPending {
  public:
    TPending(TLineList& List, std::uint8_t* Rec) : List_(List), Rec_(Rec), Before_(List.Count) {}
    ~TPending() {
        if (List_.Count == Before_) List_.FreeItem(Rec_);
    }
    TPending(const TPending&) = delete;
    TPending& operator=(const TPending&) = delete;

  private:
    TLineList& List_;
    std::uint8_t* Rec_;
    std::int16_t Before_;
};

std::int32_t TLineList::TotalSize() {
    std::int32_t total = 0;
    for (int i = 0; i < Count; ++i) {
        if (Items[i] != nullptr) total += static_cast<std::uint8_t*>(Items[i])[1] + 2;
    }
    return total;
}

void TLineList::AddLine(std::uint8_t Tag, std::string_view S) {
    std::uint8_t* rec = NewRecord(Tag, S);
    TPending pending(*this, rec);
    Insert(rec);
}

void TLineList::InsertLineAt(std::uint8_t Tag, std::string_view S, int Index) {
    std::uint8_t* rec = NewRecord(Tag, S);
    TPending pending(*this, rec);
    AtInsert(Index, rec);
}

std::uint8_t LineTag(const void* Line) {
    return static_cast<const std::uint8_t*>(Line)[0];
}

std::string_view LineText(const void* Line) {
    const auto* rec = static_cast<const std::uint8_t*>(Line);
    return {reinterpret_cast<const char*>(rec + 2), rec[1]};
}

} // namespace merk
