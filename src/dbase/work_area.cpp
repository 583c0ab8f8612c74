// The work areas: slots, current area, the Area operations and the closing exit handler.
#include "dbase/work_area.h"

#include "dbase/text_utils.h"
#include "platform/runtime.h"

#include <array>
#include <memory>
#include <string>
#include <thread>

namespace merk {

std::uint8_t CurrentArea = 1;

namespace {

std::array<std::unique_ptr<TWorkAreaTable>, kMaxAreas> gAreas;
TExitProc gSavedExitProc = nullptr;

#ifndef NDEBUG
// The thread that set the work areas up: the only one that may use them.
std::thread::id gAreaThread = std::this_thread::get_id();
#endif

// The table of the current area, for the operation `call`; an empty area ends the program.
TWorkAreaTable& Current(const char* call) {
    CheckAreaThread(call);
    TWorkAreaTable* table = gAreas[CurrentArea - 1].get();
    if (!table) RunError(dbeNoTable);
    return *table;
}

// Takes the table out of its slot before closing it, so that the slot is empty and the
// table released even when closing reports a failure that ends the program.
void CloseArea(int area) {
    std::unique_ptr<TWorkAreaTable> table = std::move(gAreas[area - 1]);
    if (table) table->Close();
}

// A close that fails ends only that table's close: the areas after it are still closed
// before the locks are released.
void CloseAreasAtExit() {
    ExitProc = gSavedExitProc;
    while (RunBody(AreaCloseAll)) {
    }
}

} // namespace

void CheckAreaThread(const char* call) {
#ifndef NDEBUG
    if (std::this_thread::get_id() != gAreaThread) {
        TProblem problem;
        problem.Code = dbeWrongThread;
        problem.What = std::string(call) + " called on a thread that does not own the work areas";
        RaiseProblem(std::move(problem));
    }
#else
    (void)call;
#endif
}

void InitWorkAreas() {
#ifndef NDEBUG
    gAreaThread = std::this_thread::get_id();
#endif
    for (auto& area : gAreas)
        area.reset();
    CurrentArea = 1;
    AreaErrorHandler = DefaultAreaErrorHandler;
    InstallExitProc(gSavedExitProc, CloseAreasAtExit);
}

TWorkAreaTable* AreaTable(int area) {
    CheckAreaThread("AreaTable");
    if (area < 1 || area > kMaxAreas) return nullptr;
    return gAreas[area - 1].get();
}

void AreaSelect(std::uint8_t area) {
    CheckAreaThread("AreaSelect");
    if (area < 1 || area > kMaxAreas) return;
    CurrentArea = area;
    TWorkAreaTable* table = gAreas[area - 1].get();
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

void UseIn(const std::string& name, bool readOnly, const std::string& memoFile = {}) {
    CheckAreaThread("AreaUse");
    CloseArea(CurrentArea);
    if (name.empty()) return;
    auto table = std::make_unique<TWorkAreaTable>(name, readOnly, memoFile);
    table->Open();
    gAreas[CurrentArea - 1] = std::move(table);
}

} // namespace

void AreaUse(const std::string& name) {
    UseIn(name, false);
}

void AreaUseReadOnly(const std::string& name, const std::string& memoFile) {
    UseIn(name, true, memoFile);
}

void AreaGoTop() {
    Current("AreaGoTop").GoTo(mvFirst);
}

void AreaSkip(std::int32_t count) {
    Current("AreaSkip").Skip(count);
}

bool AreaEof() {
    return Current("AreaEof").Eof;
}

std::int32_t AreaRecNo() {
    return Current("AreaRecNo").RecNo;
}

std::int32_t AreaRecCount() {
    return Current("AreaRecCount").RecCount;
}

std::string AreaFieldString(std::string_view name) {
    return Current("AreaFieldString").GetString(name);
}

double AreaFieldNumber(std::string_view name) {
    return Current("AreaFieldNumber").GetNumber(name);
}

void AreaLoadMemo(std::string_view name) {
    Current("AreaLoadMemo").LoadMemo(name);
}

void AreaSetMemoWidth(std::uint16_t width) {
    Current("AreaSetMemoWidth").SetMemoWidth(width);
}

std::uint16_t AreaMemoLineCount() {
    return Current("AreaMemoLineCount").MemoLineCount();
}

std::string AreaMemoLine(std::uint16_t n) {
    return Current("AreaMemoLine").MemoLine(n);
}

void AreaSetReadAhead(bool on) {
    TWorkAreaTable& table = Current("AreaSetReadAhead");
    table.SetReadAhead(on);
    if (table.Memo) table.Memo->SetReadAhead(on);
}

TFieldDesc* TAreaField::In(TWorkAreaTable& table) {
    if (Table_ != table.Serial) {
        Field_ = table.FieldByName(Name_);
        Table_ = table.Serial;
    }
    return Field_;
}

std::string_view AreaFieldView(TAreaField& field) {
    TWorkAreaTable& table = Current("AreaFieldView");
    TFieldDesc* f = field.In(table);
    table.CurField = f;
    if (!f) return {};
    return {reinterpret_cast<const char*>(f->Data), f->Length};
}

double AreaFieldNumber(TAreaField& field) {
    TWorkAreaTable& table = Current("AreaFieldNumber");
    TFieldDesc* f = field.In(table);
    // A missing or other field is reported as by name.
    if (!f || f->FieldType != 'N') return table.GetNumber(field.Name());
    table.CurField = f;
    return table.NumberOf(*f);
}

namespace {

// The memo of `field` in the current record handed to `take` (a sink or a copy); a field
// the table lacks is reported by its name.
template <typename TTaker> void LoadFieldMemo(const char* call, TAreaField& field, TTaker& take) {
    TWorkAreaTable& table = Current(call);
    TFieldDesc* f = field.In(table);
    if (f == nullptr) {
        table.CurField = nullptr;
        table.NoMemo(nullptr, field.Name());
        return;
    }
    table.LoadMemo(f, take);
}

} // namespace

void AreaMemoLines(TAreaField& field, TMemoLineSink& sink) {
    LoadFieldMemo("AreaMemoLines", field, sink);
}

void AreaMemoText(TAreaField& field, TMemoTextTaker& take) {
    LoadFieldMemo("AreaMemoText", field, take);
}

std::int32_t AreaTakeRecords(std::int32_t max, std::string& records,
                             std::vector<std::int32_t>& recNos) {
    return Current("AreaTakeRecords").TakeRecords(max, records, recNos);
}

void AreaGoTo(std::int32_t recNo) {
    Current("AreaGoTo").GoTo(recNo);
}

std::unique_ptr<TTableReader> AreaTableReader(TAreaField* memoField) {
    TWorkAreaTable& table = Current("AreaTableReader");
    if (table.CurrentIndex || !table.AcceptsEveryRecord() || !table.RecBuf) return nullptr;
    const TFieldDesc* memo = nullptr;
    if (memoField != nullptr) {
        memo = memoField->In(table);
        if (memo == nullptr || memo->FieldType != 'M' || !table.Memo) return nullptr;
    }
    return std::make_unique<TTableReader>(table, memo);
}

std::string_view AreaRecordView() {
    TWorkAreaTable& table = Current("AreaRecordView");
    return {reinterpret_cast<const char*>(table.RecBuf.get()), table.RecordLen};
}

bool AreaFieldSpan(TAreaField& field, std::size_t& offset, std::size_t& length) {
    TWorkAreaTable& table = Current("AreaFieldSpan");
    const TFieldDesc* f = field.In(table);
    if (!f) return false;
    offset = static_cast<std::size_t>(f->Data - table.RecBuf.get());
    length = f->Length;
    return true;
}

void AreaCloseAll() {
    CheckAreaThread("AreaCloseAll");
    for (int area = 1; area <= kMaxAreas; ++area)
        CloseArea(area);
}

} // namespace merk
