// Reading a record live from the table or from the walk's copy.
#include "extract/record_view.h"

#include "dbase/text_utils.h"
#include "extract/import_writer.h"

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

TRecordView TRecordView::Current(std::int32_t recNo) {
    TRecordView view;
    view.Current_ = true;
    view.RecNo_ = recNo;
    view.Bytes_ = AreaRecordView();
    return view;
}

TRecordView TRecordView::Checked(std::int32_t recNo, std::string_view bytes) {
    TRecordView view(recNo, bytes, {}, 0);
    view.Checked_ = true;
    return view;
}

std::string_view TRecordView::RTrim(TRecordField& field) const {
    return RTrimBlanks(Raw(field));
}

double TRecordView::Number(TRecordField& field) const {
    if (Current_ && field.Present && field.Numeric) {
        double value = 0;
        if (ReadReal(Bytes_.substr(field.Offset, field.Length), value)) return value;
        // Not a number: the live read gives the notice.
    }
    if (Checked_) {
        double value = 0;
        if (!field.Present || !field.Numeric ||
            !ReadReal(Bytes_.substr(field.Offset, field.Length), value))
            throw TNotCopied();
        return value;
    }
    if (Live_) return AreaFieldNumber(field.Area);
    return StrToReal(Raw(field));
}

void TRecordView::MemoLines(TRecordField& field, TMemoLineSink& sink) const {
    if (Checked_) throw TNotCopied();
    if (!sink.WantsLines()) {
        // Read whole through the same calls, its text dropped as it comes, so that a memo
        // of any length costs no memory: wrapping it cannot fail.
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
