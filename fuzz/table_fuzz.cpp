// Fuzz target of the table and memo readers: a table with its memo file walked through the
// work areas as a converter walks it, every memo checked against what its bytes say.
//
// Input: byte 0 options (bit 0: no memo file at all; bits 1-3: the memo width; bit 4: the
// read-ahead buffer on; bit 5: deleted records rejected by the accept test), bytes 1-2 the
// length of the .DBF part (little-endian, cut to what the input holds), then the .DBF part,
// then the rest as the .DBT part.
#include "fuzz_support.h"
#include "memo_model.h"

#include "dbase/text_utils.h"
#include "dbase/work_area.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace merk;

// The widths the converters use first, then the edges of the clamped range and beyond.
constexpr std::array<std::uint16_t, 8> MemoWidths = {70, 56, 72, 78, 1, 254, 0, 1000};

// A table whose header promises millions of records in a small file still ends the walk
// quickly; so does one of many fields, each found by name.
constexpr std::int32_t MaxRecords = 10000;
constexpr std::int64_t MaxFieldVisits = 200000;

constexpr const char* TableName = "T";

// The memo file's bytes, to work out what each memo must read as; empty without one.
std::span<const std::uint8_t> gDbt;
// The run-time error a memo about to be read must end the walk with.
int gExpectedCode = 0;

void ReadMemo(TWorkAreaTable& table, const std::string& name, const TFieldDesc& field) {
    if (!table.Memo) {
        // A table without a memo file object: the memo field is reported as no memo field.
        gExpectedCode = dbeFieldType;
        AreaLoadMemo(name);
        fuzz::Fail("memo of a table without memo file read without an error");
    }
    std::int32_t block = 0;
    ReadWholeLong(std::string_view(reinterpret_cast<const char*>(field.Data), field.Length), block);
    const fuzz::TExpectedMemo expected =
        fuzz::ExpectedMemo(gDbt, table.Version == 0x8B, block, table.Memo->Width);
    gExpectedCode = expected.Code;
    AreaLoadMemo(name);
    if (gExpectedCode != 0) fuzz::Fail("memo read without the run-time error expected");
    const std::uint16_t width = table.Memo->Width;
    std::vector<TMemoLine> lines;
    const std::uint16_t count = AreaMemoLineCount();
    for (std::uint16_t n = 1; n <= count; ++n) {
        std::string text = AreaMemoLine(n);
        // A wrapped line may keep the blank after its last word beyond the width.
        if (text.size() > std::size_t(width) + 1) fuzz::Fail("memo line wider than the width");
        lines.push_back({table.Memo->LineTag, std::move(text)});
    }
    fuzz::CheckMemo(expected, lines);
}

void Walk(std::uint16_t width, bool readAhead) {
    AreaSelect(1);
    AreaUse(fuzz::TFuzzDir::Get().Path(TableName));
    if (AreaTable(1) == nullptr) fuzz::Fail("a table was refused without a run-time error");
    TWorkAreaTable& table = *AreaTable(1);
    if (table.Memo) AreaSetMemoWidth(width);
    if (readAhead) table.SetReadAhead(true);
    AreaGoTop();
    std::int32_t last = 0;
    std::int64_t visits = 0;
    for (std::int32_t n = 0; !AreaEof() && n < MaxRecords && visits < MaxFieldVisits; ++n) {
        const std::int32_t recNo = AreaRecNo();
        if (recNo <= last || recNo > table.RecCount) fuzz::Fail("walk on a record out of order");
        last = recNo;
        for (int i = 1; i <= table.FieldCount; ++i, ++visits) {
            const std::string name = table.FieldName(i);
            table.GetTextNo(i);
            const std::string raw = AreaFieldString(name);
            // Only names stored in upper case are found; the others give the empty text.
            const TFieldDesc* field = table.FieldByName(name);
            if (field == nullptr) continue;
            if (raw.size() != field->Length) fuzz::Fail("field text not of the field's length");
            if (field->FieldType == 'N') AreaFieldNumber(name);
            if (field->FieldType == 'M') ReadMemo(table, name, *field);
        }
        AreaSkip(1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInputReader input(data, size);
    const std::uint8_t options = input.Byte();
    const std::uint16_t dbfSize = input.Le16();
    const auto dbf = input.Take(dbfSize);
    const auto dbt = input.Rest();

    const fuzz::TFuzzDir& dir = fuzz::TFuzzDir::Get();
    dir.Put("T.DBF", dbf);
    if (options & 1) {
        dir.Remove("T.DBT");
    } else {
        dir.Put("T.DBT", dbt);
    }
    const std::uint16_t width = MemoWidths[(options >> 1) & 7];
    const bool readAhead = options & 0x10;
    IncludeDeleted = !(options & 0x20);
    gDbt = options & 1 ? std::span<const std::uint8_t>() : dbt;
    gExpectedCode = 0;
    const int code = fuzz::RunInput([width, readAhead] { Walk(width, readAhead); });
    if (gExpectedCode != 0 && code != gExpectedCode)
        fuzz::Fail("memo read ended otherwise than expected");
    IncludeDeleted = true;
    return 0;
}
