// Fuzz target of the table and memo readers: a table with its memo file walked through the
// work areas as a converter walks it; the records visited, every field and every memo are
// checked against what the bytes of the files say.
//
// Input: byte 0 options (bit 0: no memo file at all; bits 1-3: the memo width; bit 4: no
// read-ahead of records and memos; bit 5: deleted records rejected by the accept test), bytes 1-2
// the length of the .DBF part (little-endian, cut to what the input holds), then the .DBF part,
// then the rest as the .DBT part.
#include "fuzz_support.h"
#include "memo_model.h"
#include "table_model.h"

#include "dbase/text_utils.h"
#include "dbase/work_area.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace merk;

// The widths the converters use first, then the edges of the clamped range and beyond.
constexpr std::array<std::uint16_t, 8> kMemoWidths = {70, 56, 72, 78, 1, 254, 0, 1000};

// A table whose header promises millions of records in a small file still ends the walk
// quickly; so does one of many fields, each found by name.
constexpr std::int32_t kMaxRecords = 10000;
constexpr std::int64_t kMaxFieldVisits = 200000;

constexpr const char* kTableName = "T";

// One input: its files and what reading them must give.
struct TInput {
    std::span<const std::uint8_t> Dbf;
    std::span<const std::uint8_t> Dbt; // empty without a memo file
    std::uint16_t Width = 0;
    bool ReadAhead = false;
    fuzz::TExpectedTable Table;
    // The run-time error the walk must end with, once a step that must fail has begun.
    int ExpectedCode = 0;
    bool Opened = false;
    bool WalkedToEnd = false;
    std::size_t Visited = 0;
};

// A memo field read both ways: its lines handed on as they are wrapped (as the converters
// take them), then loaded into the memo file's line list and fetched by number.
void ReadMemo(TInput& in, TWorkAreaTable& table, TAreaField& area, const TFieldDesc& field) {
    if (!table.Memo) {
        // A table without a memo file object: the memo field is reported as no memo field.
        in.ExpectedCode = dbeFieldType;
        fuzz::TLineCollector handed(in.Width);
        AreaMemoLines(area, handed);
        fuzz::Fail("memo of a table without memo file read without an error");
    }
    std::int32_t block = 0;
    ReadWholeLong(std::string_view(reinterpret_cast<const char*>(field.Data), field.Length), block);
    const fuzz::TExpectedMemo expected =
        fuzz::ExpectedMemo(in.Dbt, table.Version == 0x8B, block, table.Memo->Width);

    in.ExpectedCode = expected.Code;
    fuzz::TLineCollector handed(table.Memo->Width);
    AreaMemoLines(area, handed);
    if (in.ExpectedCode != 0) fuzz::Fail("memo read without the run-time error expected");
    if (AreaMemoLineCount() != 0) fuzz::Fail("lines handed on were also kept");
    fuzz::CheckMemo(expected, handed.Lines);

    in.ExpectedCode = fuzz::KeptCode(expected);
    AreaLoadMemo(area.Name());
    if (in.ExpectedCode != 0) fuzz::Fail("memo loaded without the run-time error expected");
    fuzz::TLineCollector kept(table.Memo->Width);
    const std::uint16_t count = AreaMemoLineCount();
    for (std::uint16_t n = 1; n <= count; ++n) {
        std::string text = AreaMemoLine(n);
        kept.AddLine(table.Memo->LineTag, text);
    }
    fuzz::CheckMemo(expected, kept.Lines);
}

void ReadRecord(TInput& in, TWorkAreaTable& table, std::vector<TAreaField>& fields,
                std::int64_t& visits) {
    const std::int32_t recNo = AreaRecNo();
    if (in.Visited >= in.Table.Records.size() || in.Table.Records[in.Visited] != recNo)
        fuzz::Fail("walk on another record than the file holds next");
    ++in.Visited;
    for (int i = 1; i <= table.FieldCount; ++i, ++visits) {
        const std::string_view bytes =
            fuzz::FieldBytes(in.Dbf, in.Table, recNo, std::size_t(i - 1));
        if (table.GetStringNo(i) != bytes) fuzz::Fail("field read otherwise than the record holds");
        table.GetTextNo(i);
        TAreaField& area = fields[std::size_t(i - 1)];
        const std::string raw = AreaFieldString(area.Name());
        if (AreaFieldView(area) != raw) fuzz::Fail("field viewed otherwise than copied");
        // Only names stored in upper case are found; the others give the empty text. Of two
        // fields of the same name the first is found.
        const TFieldDesc* field = table.FieldByName(area.Name());
        if (field == nullptr) continue;
        if (raw != fuzz::FieldBytes(in.Dbf, in.Table, recNo, field->Number - 1u))
            fuzz::Fail("field by name read otherwise than the record holds");
        if (field->FieldType == 'N' &&
            std::bit_cast<std::uint64_t>(AreaFieldNumber(area)) !=
                std::bit_cast<std::uint64_t>(AreaFieldNumber(area.Name())))
            fuzz::Fail("number of a field named once read otherwise than by name");
        if (field->FieldType == 'M') ReadMemo(in, table, area, *field);
    }
}

void Walk(TInput& in) {
    AreaSelect(1);
    in.ExpectedCode = in.Table.Code;
    AreaUse(fuzz::TFuzzDir::Get().Path(kTableName));
    if (in.ExpectedCode != 0) fuzz::Fail("a table opened that must be refused");
    if (AreaTable(1) == nullptr) fuzz::Fail("a table was refused without a run-time error");
    in.Opened = true;
    TWorkAreaTable& table = *AreaTable(1);
    std::vector<TAreaField> fields;
    for (int i = 1; i <= table.FieldCount; ++i)
        fields.emplace_back(table.FieldName(i));
    if (table.Memo) AreaSetMemoWidth(in.Width);
    // The converters read ahead, records and memos alike.
    if (in.ReadAhead) AreaSetReadAhead(true);
    AreaGoTop();
    std::int64_t visits = 0;
    std::int32_t n = 0;
    for (; !AreaEof() && n < kMaxRecords && visits < kMaxFieldVisits; ++n) {
        ReadRecord(in, table, fields, visits);
        AreaSkip(1);
    }
    in.WalkedToEnd = AreaEof();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInputReader input(data, size);
    const std::uint8_t options = input.Byte();
    const std::uint16_t dbfSize = input.Le16();
    TInput in;
    in.Dbf = input.Take(dbfSize);
    const bool hasDbt = !(options & 1);
    if (hasDbt) in.Dbt = input.Rest();
    in.Width = kMemoWidths[(options >> 1) & 7];
    in.ReadAhead = !(options & 0x10);
    IncludeDeleted = !(options & 0x20);
    in.Table = fuzz::ExpectedTable(in.Dbf, hasDbt, IncludeDeleted, kMaxRecords);

    const fuzz::TFuzzDir& dir = fuzz::TFuzzDir::Get();
    dir.Put("T.DBF", in.Dbf);
    if (hasDbt) {
        dir.Put("T.DBT", in.Dbt);
    } else {
        dir.Remove("T.DBT");
    }
    const int code = fuzz::RunInput([&in] { Walk(in); });
    IncludeDeleted = true;
    if (code != in.ExpectedCode) {
        std::fprintf(stderr, "exit code %d, expected %d\n", code, in.ExpectedCode);
        fuzz::Fail(in.Opened ? "walk ended otherwise than expected"
                             : "table opened otherwise than expected");
    }
    if (in.WalkedToEnd && in.Visited != in.Table.Records.size())
        fuzz::Fail("walk ended before the last record of the file");
    return 0;
}
