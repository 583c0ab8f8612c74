// A list of owned line records: an end tag and a text each.
#pragma once

#include "dbase/ptr_list.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace merk {

// A line record takes exactly its text length + 2 bytes: byte 0 the end tag, byte 1 the text
// length (0 to 255), then the characters. Texts longer than 255 characters are cut to 255.
//
// The records AddLine and InsertLineAt make are carved from storage the list keeps: once
// every record made from it has been freed (FreeAll, FreeItem), it is reused for the next
// lines, so a list that is filled and emptied over and over (one memo after another) does
// not allocate per line. A record taken out with AtDelete stays valid, and keeps that
// storage from being reused, until it is freed with FreeItem.
class TLineList : public TPtrList {
  public:
    TLineList(int aLimit, int aDelta) : TPtrList(aLimit, aDelta) {}
    ~TLineList() override;

    void FreeItem(void* item) override;
    // Bytes the lines take when each is stored with a two-byte line end.
    virtual std::int32_t TotalSize();
    virtual void AddLine(std::uint8_t tag, std::string_view s);
    virtual void InsertLineAt(std::uint8_t tag, std::string_view s, int index);

  private:
    struct TChunk {
        std::unique_ptr<std::uint8_t[]> Bytes;
        std::size_t Size = 0;
    };
    std::uint8_t* NewRecord(std::uint8_t tag, std::string_view s);
    bool InStorage(const void* item) const;
    class TPending;

    // Chunks of record storage, filled in order; Used bytes of chunk Current are taken.
    std::vector<TChunk> Chunks_;
    std::size_t Current_ = 0;
    std::size_t Used_ = 0;
    // Records of the storage not freed yet; the storage is reused when it drops to 0.
    std::size_t Live_ = 0;
};

// The end tag and the text of a line record.
std::uint8_t LineTag(const void* line);
std::string_view LineText(const void* line);

} // namespace merk
