// Reading a record live from the table or from the walk's copy.
#include "extract/record_view.h"

#include "dbase/text_utils.h"
#include "extract/import_writer.h"

namespace merk {

void TRecordField::Locate() {
    Present = AreaFieldSpan(Area, Offset, Length);
}

std::string_view TRecordView::RTrim(TRecordField& field) const {
    return RTrimBlanks(Raw(field));
}

double TRecordView::Number(TRecordField& field) const {
    if (Live_) return AreaFieldNumber(field.Area);
    return StrToReal(Raw(field));
}

void TRecordView::MemoLines(TRecordField& field, TMemoLineSink& sink) const {
    if (Live_) return AreaMemoLines(field.Area, sink);
    TMemoWrap wrap(sink);
    WrapMemoCopy(wrap, MemoWidth_, MemoText_);
}

} // namespace merk
