// What reading a memo must give, worked out from the bytes of the whole .DBT at once: the
// targets compare the memo file's block-by-block reading against it.
#pragma once

#include "dbase/memo_wrap.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace merk::fuzz {

struct TExpectedMemo {
    // The run-time error reading it must end with (1005 for a damaged dBASE IV block
    // header), or 0.
    int Code = 0;
    std::vector<TMemoLine> Lines;
};

// The run-time error of reading the memo into the memo file's own line list: that of the
// memo, or 214 for more lines than a line list holds.
int KeptCode(const TExpectedMemo& memo);

// The memo at `block` of the file `dbt` wrapped to `width` (clamped): dBASE III from the
// block's start to the first end mark or the end of the file; dBASE IV after its block header
// from the text offset to its length, cut by the end of the file.
TExpectedMemo ExpectedMemo(std::span<const std::uint8_t> dbt, bool dBase4, std::int64_t block,
                           std::uint16_t width);

// Keeps the lines a memo file hands on as it wraps them, checking that none is longer than
// `Width` (clamped) plus the blank a wrap may keep after its last word.
class TLineCollector final : public TMemoLineSink {
  public:
    explicit TLineCollector(std::uint16_t width) : Width(ClampMemoWidth(width)) {}
    void AddLine(std::uint8_t tag, std::string_view text) override;
    std::vector<TMemoLine> Lines;

  private:
    std::size_t Width;
};

// The lines and end tags of a memo as read, against those expected; aborts when they differ.
void CheckMemo(const TExpectedMemo& expected, const std::vector<TMemoLine>& read);

} // namespace merk::fuzz
