// The Orvalo converter: a fixed header block and one block per record with the sale price
// computed from cost and markup.
#include "extract/converters.h"

#include "dbase/work_area.h"
#include "extract/import_writer.h"
#include "extract/progress.h"
#include "platform/runtime.h"

namespace merk {

std::string OrvaloCreatedFile;

namespace {

// The fields the converter reads, each looked up once per table.
struct TOrvaloFields {
    TAreaField Category{"CATEGORY"};
    TAreaField Markup{"MARKUP"};
    TAreaField Cost{"COST"};
    TAreaField Nomencla{"NOMENCLA"};
    TAreaField Manufactu{"MANUFACTU"};
    TAreaField Vender{"VENDER"};
    TAreaField Weight{"WEIGHT"};
    TAreaField StockNo{"STOCKNO"};
    TAreaField GifName{"GIFNAME"};
};

void WriteHeader(TImportWriter& out) {
    out.Line("@NO_TAX");
    out.Line("@NO_WARRANTY");
    out.Line("@VALUTA=$");
    out.Line("@SHOPTYPE=MEMO");
}

void WriteRecord(TImportWriter& out, TOrvaloFields& f) {
    const std::string_view category = FieldRaw(f.Category);
    out.Line(category);
    out.Joined("Category: ", category);
    const double markup = AreaFieldNumber(f.Markup);
    const double cost = AreaFieldNumber(f.Cost);
    const double product = cost * markup;
    out.Line(TNumText(product + cost, 2));
    out.Line(FieldRaw(f.Nomencla));
    out.Joined("Manufactury : ", FieldRaw(f.Manufactu));
    out.Joined("Vendor      : ", FieldRaw(f.Vender));
    out.Joined("Weight      : ", TNumText(AreaFieldNumber(f.Weight), 3));
    out.InParts("@BUY_PRICE1=", TNumText(cost, 2));
    out.JoinedIfNotEmpty("@ARTICLENO=", FieldRTrim(f.StockNo));
    out.JoinedIfNotEmpty("@GIFNAME=", FieldRTrim(f.GifName));
    out.Line("@");
}

} // namespace

void ExtractOrvalo(const std::string& path) {
    TTablePath table = SplitTablePath(path);
    // Failures of the conversion name the table and the record they happened at.
    TErrorContextScope context(path);
    OrvaloCreatedFile = ImportFilePath(table);
    TImportWriter out(OrvaloCreatedFile);
    AreaSelect(1);
    AreaUseReadOnly(table.Dir + table.Name);
    // The converter only reads, record after record.
    AreaSetReadAhead(true);
    Progress().Start(AreaRecCount());
    TOrvaloFields fields;
    AreaGoTop();
    while (!AreaEof()) {
        CheckBreak();
        RunErrorContext().Record = AreaRecNo();
        Progress().Counter(AreaRecNo());
        if (AreaRecNo() == 1) WriteHeader(out);
        WriteRecord(out, fields);
        AreaSkip(1);
    }
    Progress().Finish();
    AreaCloseAll();
    out.Close();
}

} // namespace merk
