// Reading a record live from the table or from the walk's copy.
#include "extract/record_view.h"

#include "dbase/text_utils.h"
#include "extract/import_writer.h"
#include "platform/problem.h"

#include <string>

namespace merk {

void TRecordField::Locate() {
    Present = AreaFieldSpan(Area, Offset, Length);
    Numeric = false;
    if (TWorkAreaTable* table = AreaTable(CurrentArea); Present && table) {
        const TFieldDesc* f = Area.In(*table);
        Numeric = f != nullptr && f->FieldType == 'N';
    }
}

void TRecordView::Report(TProblem problem) const {
    problem.Record = RecNo_;
    if (problem.File.empty()) problem.File = RunErrorContext().File;
    ReportProblem(std::move(problem));
}

void TRecordView::NotNumeric(TRecordField& field) const {
    // Only a table whose first record, read live, already failed at this field gets here.
    Report(FieldProblem(field.Name(), field.Present, 'N'));
}

std::string_view TRecordView::RTrim(TRecordField& field) const {
    return RTrimBlanks(Raw(field));
}

double TRecordView::Number(TRecordField& field) const {
    if (Live_) return AreaFieldNumber(field.Area);
    if (!field.Present || !field.Numeric) [[unlikely]] {
        NotNumeric(field);
        return field.Present ? StrToReal(Bytes_.substr(field.Offset, field.Length)) : 0;
    }
    const std::string_view text = Bytes_.substr(field.Offset, field.Length);
    double value = 0;
    if (!ReadReal(text, value)) [[unlikely]]
        Report(NotANumberNotice(field.Name(), text));
    return value;
}

void TRecordView::MemoLines(TRecordField& field, TMemoLineSink& sink) const {
    if (!sink.WantsLines()) {
        // Read whole through the same calls, its text dropped as it comes, so that a memo
        // of any length costs no memory: wrapping it cannot fail. A kept memo is read already.
        if (Live_) {
            TMemoTextDrop drop;
            AreaMemoText(field.Area, drop);
        }
        return;
    }
    if (Live_) return AreaMemoLines(field.Area, sink);
    TMemoWrap wrap(sink);
    WrapMemoCopy(wrap, MemoWidth_, MemoText_);
}

} // namespace merk
