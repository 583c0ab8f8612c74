// A list of owned line records: an end tag and a text each.
#pragma once

#include "dbase/ptr_list.h"

#include <cstdint>
#include <string_view>

namespace merk {

// A line record takes exactly its text length + 2 bytes: byte 0 the end tag, byte 1 the text
// length (0 to 255), then the characters. Texts longer than 255 characters are cut to 255.
class TLineList : public TPtrList {
  public:
    TLineList(int ALimit, int ADelta) : TPtrList(ALimit, ADelta) {}
    ~TLineList() override;

    void FreeItem(void* Item) override;
    // Bytes the lines take when each is stored with a two-byte line end.
    virtual std::int32_t TotalSize();
    virtual void AddLine(std::uint8_t Tag, std::string_view S);
    virtual void InsertLineAt(std::uint8_t Tag, std::string_view S, int Index);
};

// The end tag and the text of a line record.
std::uint8_t LineTag(const void* Line);
std::string_view LineText(const void* Line);

} // namespace merk
