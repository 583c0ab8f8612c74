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

void WriteHeader(TImportWriter& out) {
    out.Line("@NO_TAX");
    out.Line("@NO_WARRANTY");
    out.Line("@VALUTA=$");
    out.Line("@SHOPTYPE=MEMO");
}

void WriteRecord(TImportWriter& out) {
    std::string category = FieldRaw("CATEGORY");
    out.Line(category);
    out.Joined("Category: ", category);
    double markup = FieldNum("MARKUP");
    double cost = FieldNum("COST");
    double product = cost * markup;
    out.Line(NumText(product + cost, 12, 2));
    out.Line(FieldRaw("NOMENCLA"));
    out.Joined("Manufactury : ", FieldRaw("MANUFACTU"));
    out.Joined("Vendor      : ", FieldRaw("VENDER"));
    out.Joined("Weight      : ", FieldNumText("WEIGHT", 10, 3));
    out.InParts("@BUY_PRICE1=", NumText(cost, 12, 2));
    out.JoinedIfNotEmpty("@ARTICLENO=", FieldRTrim("STOCKNO"));
    out.JoinedIfNotEmpty("@GIFNAME=", FieldRTrim("GIFNAME"));
    out.Line("@");
}

} // namespace

void ExtractOrvalo(const std::string& path) {
    Progress().Start();
    TTablePath table = SplitTablePath(path);
    OrvaloCreatedFile = ImportFilePath(table);
    TImportWriter out(OrvaloCreatedFile);
    AreaSelect(1);
    AreaUse(table.Dir + table.Name);
    AreaSetReadAhead(true);
    AreaGoTop();
    while (!AreaEof()) {
        CheckBreak();
        Progress().Counter(AreaRecNo());
        if (AreaRecNo() == 1) WriteHeader(out);
        WriteRecord(out);
        AreaSkip(1);
    }
    AreaCloseAll();
    out.Close();
}

} // namespace merk
