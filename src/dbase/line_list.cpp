// A list of owned line records, carved from storage the list keeps between fillings.
#include "dbase/line_list.h"

#include "platform/short_copy.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace merk {

namespace {

constexpr std::size_t kMaxLineLength = 255;
// The first chunk holds a typical memo; each further one is twice as large, up to the last
// size, so that even a list of the most lines takes a few dozen chunks.
constexpr std::size_t kFirstChunkSize = 4096;
constexpr std::size_t kLargestChunkSize = 256 * 1024;

} // namespace

TLineList::~TLineList() {
    // The base destructor would free the records as objects.
    FreeAll();
}

bool TLineList::InStorage(const void* item) const {
    const auto* p = static_cast<const std::uint8_t*>(item);
    // Searched from the chunk in use: the records freed most are the latest ones.
    for (std::size_t i = Chunks_.size(); i-- > 0;) {
        const std::uint8_t* begin = Chunks_[i].Bytes.get();
        if (std::greater_equal<>()(p, begin) && std::less<>()(p, begin + Chunks_[i].Size))
            return true;
    }
    return false;
}

void TLineList::FreeItem(void* item) {
    if (item == nullptr) return;
    if (!InStorage(item)) {
        // A record this list did not make, handed to it with Insert.
        std::unique_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(item));
        return;
    }
    if (--Live_ == 0) {
        Current_ = 0;
        Used_ = 0;
    }
}

std::uint8_t* TLineList::NewRecord(std::uint8_t tag, std::string_view s) {
    const std::size_t len = std::min(s.size(), kMaxLineLength);
    const std::size_t need = len + 2;
    while (Current_ < Chunks_.size() && Used_ + need > Chunks_[Current_].Size) {
        ++Current_;
        Used_ = 0;
    }
    if (Current_ == Chunks_.size()) {
        const std::size_t size = Chunks_.empty()
                                     ? kFirstChunkSize
                                     : std::min(Chunks_.back().Size * 2, kLargestChunkSize);
        Chunks_.push_back(TChunk{std::make_unique<std::uint8_t[]>(size), size});
        Used_ = 0;
    }
    std::uint8_t* rec = Chunks_[Current_].Bytes.get() + Used_;
    Used_ += need;
    ++Live_;
    rec[0] = tag;
    rec[1] = static_cast<std::uint8_t>(len);
    CopyShort(rec + 2, s.data(), len);
    return rec;
}

// A record until the list holds it: a refused insertion, also one that ends the program,
// frees it again.
class TLineList::TPending {
  public:
    TPending(TLineList& list, std::uint8_t* rec) : List_(list), Rec_(rec), Before_(list.Count) {}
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

void TLineList::AddLine(std::uint8_t tag, std::string_view s) {
    std::uint8_t* rec = NewRecord(tag, s);
    TPending pending(*this, rec);
    Insert(rec);
}

void TLineList::InsertLineAt(std::uint8_t tag, std::string_view s, int index) {
    std::uint8_t* rec = NewRecord(tag, s);
    TPending pending(*this, rec);
    AtInsert(index, rec);
}

std::uint8_t LineTag(const void* line) {
    return static_cast<const std::uint8_t*>(line)[0];
}

std::string_view LineText(const void* line) {
    const auto* rec = static_cast<const std::uint8_t*>(line);
    return {reinterpret_cast<const char*>(rec + 2), rec[1]};
}

} // namespace merk
