// The work areas: slots, current area, the Area operations and the closing exit handler.
#include "dbase/work_area.h"

#include "dbase/text_utils.h"
#include "platform/runtime.h"

#include <array>
#include <memory>

namespace merk {

std::uint8_t CurrentArea = 1;

namespace {

std::array<std::unique_ptr<TWorkAreaTable>, MaxAreas> Areas;
TExitProc SavedExitProc = nullptr;

// The table of the current area; an empty area ends the program.
TWorkAreaTable& Current() {
    TWorkAreaTable* table = Areas[CurrentArea - 1].get();
    if (!table) RunError(dbeNoTable);
    return *table;
}

// Takes the table out of its slot before closing it, so that the slot is empty and the
// table released even when closing reports a failure that ends the program.
void CloseArea(int Area) {
    std::unique_ptr<TWorkAreaTable> table = std::move(Areas[Area - 1]);
    if (table) table->Close();
}

// A close that fails ends only that table's close: the areas after it are still closed
// before the locks are released.
void CloseAreasAtExit() {
    ExitProc = SavedExitProc;
    while (RunBody(AreaCloseAll)) {
    }
}

} // namespace

void InitWorkAreas() {
    for (auto& area : Areas)
        area.reset();
    CurrentArea = 1;
    AreaErrorHandler = DefaultAreaErrorHandler;
    InstallExitProc(SavedExitProc, CloseAreasAtExit);
}

TWorkAreaTable* AreaTable(int Area) {
    if (Area < 1 || Area > MaxAreas) return nullptr;
    return Areas[Area - 1].get();
}

void AreaSelect(std::uint8_t Area) {
    if (Area < 1 || Area > MaxAreas) return;
    CurrentArea = Area;
    TWorkAreaTable* table = Areas[Area - 1].get();
    if (!table || !table->CurrentIndex) return;
    if (table->RecNo == 0) {
        AreaGoTop();
        return;
    }
    // Brings the index to the entry of the current record without moving the table.
    TIndex& index = *table->CurrentIndex;
    std::int32_t r = index.Find(table->KeyValue(index.KeyDesc));
    while (r > 0 && r != table->RecNo)
        r = index.Move(mvNext);
}

namespace {

void UseIn(const std::string& Name, bool ReadOnly) {
    CloseArea(CurrentArea);
    if (Name.empty()) return;
    auto table = std::make_unique<TWorkAreaTable>(Name, ReadOnly);
    table->Open();
    Areas[CurrentArea - 1] = std::move(table);
}

} // namespace

void AreaUse(const std::string& Name) {
    UseIn(Name, false);
}

void AreaUseReadOnly(const std::string& Name) {
    UseIn(Name, true);
}

void AreaGoTop() {
    Current().GoTo(mvFirst);
}

void AreaSkip(std::int32_t Count) {
    Current().Skip(Count);
}

bool AreaEof() {
    return Current().Eof;
}

std::int32_t AreaRecNo() {
    return Current().RecNo;
}

std::string AreaFieldString(std::string_view Name) {
    return Current().GetString(Name);
}

double AreaFieldNumber(std::string_view Name) {
    return Current().GetNumber(Name);
}

void AreaLoadMemo(std::string_view Name) {
    Current().LoadMemo(Name);
}

void AreaSetMemoWidth(std::uint16_t Width) {
    Current().SetMemoWidth(Width);
}

std::uint16_t AreaMemoLineCount() {
    return Current().MemoLineCount();
}

std::string AreaMemoLine(std::uint16_t N) {
    return Current().MemoLine(N);
}

void AreaSetReadAhead(bool On) {
    TWorkAreaTable& table = Current();
    table.SetReadAhead(On);
    if (table.Memo) table.Memo->SetReadAhead(On);
}

TFieldDesc* TAreaField::In(TWorkAreaTable& Table) {
    if (Table_ != Table.Serial) {
        Field_ = Table.FieldByName(Name_);
        Table_ = Table.Serial;
    }
    return Field_;
}

std::string_view AreaFieldView(TAreaField& Field) {
    TWorkAreaTable& table = Current();
    TFieldDesc* f = Field.In(table);
    table.CurField = f;
    if (!f) return {};
    return {reinterpret_cast<const char*>(f->Data), f->Length};
}

double AreaFieldNumber(TAreaField& Field) {
    TWorkAreaTable& table = Current();
    TFieldDesc* f = Field.In(table);
    // A missing or other field is reported as by name.
    if (!f || f->FieldType != 'N') return table.GetNumber(Field.Name());
    table.CurField = f;
    return StrToReal(std::string_view(reinterpret_cast<const char*>(f->Data), f->Length));
}

namespace {

// The memo of `Field` in the current record handed to `Take` (a sink or a copy); a field
// the table lacks is reported by its name.
template <typename TTaker> void LoadFieldMemo(TAreaField& Field, TTaker& Take) {
    TWorkAreaTable& table = Current();
    TFieldDesc* f = Field.In(table);
    if (f == nullptr) {
        table.CurField = nullptr;
        table.NoMemo(nullptr, Field.Name());
        return;
    }
    table.LoadMemo(f, Take);
}

} // namespace

void AreaMemoLines(TAreaField& Field, TMemoLineSink& Sink) {
    LoadFieldMemo(Field, Sink);
}

void AreaMemoText(TAreaField& Field, TMemoTextCopy& Copy) {
    LoadFieldMemo(Field, Copy);
}

std::int32_t AreaTakeRecords(std::int32_t Max, std::string& Records,
                             std::vector<std::int32_t>& RecNos) {
    return Current().TakeRecords(Max, Records, RecNos);
}

std::string_view AreaRecordView() {
    TWorkAreaTable& table = Current();
    return {reinterpret_cast<const char*>(table.RecBuf.get()), table.RecordLen};
}

bool AreaFieldSpan(TAreaField& Field, std::size_t& Offset, std::size_t& Length) {
    TWorkAreaTable& table = Current();
    const TFieldDesc* f = Field.In(table);
    if (!f) return false;
    Offset = static_cast<std::size_t>(f->Data - table.RecBuf.get());
    Length = f->Length;
    return true;
}

void AreaCloseAll() {
    for (int area = 1; area <= MaxAreas; ++area)
        CloseArea(area);
}

} // namespace merk
