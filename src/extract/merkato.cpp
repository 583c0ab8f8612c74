// The Merkato converter: uniform-value scans, the header block, one block per record with
// the article's memo text.
#include "extract/converters.h"

#include "dbase/work_area.h"
#include "extract/import_writer.h"
#include "extract/progress.h"
#include "platform/runtime.h"

namespace merk {

std::string MerkatoCreatedFile;

namespace {

struct TUniform {
    bool Same = true;
    double First = 0;
};

// Whether every record holds the first record's value of the numeric field.
TUniform ScanUniform(const char* field) {
    TUniform u;
    AreaGoTop();
    u.First = FieldNum(field);
    AreaSkip(1);
    while (!AreaEof()) {
        CheckBreak();
        if (FieldNum(field) != u.First) {
            u.Same = false;
            break;
        }
        AreaSkip(1);
    }
    return u;
}

int MemoWidthFor(const std::string& shopType) {
    if (shopType == "MEMO") return 56;
    if (shopType == "MEMO2" || shopType == "PICKLIST") return 78;
    if (shopType == "MEMO3") return 72;
    return 0; // unchanged
}

void WriteHeader(TImportWriter& out, const TUniform& tax, const TUniform& warranty) {
    if (tax.Same) {
        if (tax.First == -1)
            out.Line("@NO_TAX");
        else
            out.InParts("@TAX=", NumText(tax.First, 5, 2));
    }
    if (warranty.Same) {
        if (warranty.First == -1)
            out.Line("@NO_WARRANTY");
        else
            out.InParts("@WARRANTY=", NumText(warranty.First, 3, 0));
    }
    out.Joined("@VALUTA=", FieldRaw("VALUTA"));
    std::string shopType = FieldRTrim("SHOPTYPE");
    out.Joined("@SHOPTYPE=", shopType);
    out.JoinedIfNotEmpty("@MEMOSCREEN=", FieldRTrim("MEMOSCREEN"));
    if (int width = MemoWidthFor(shopType)) AreaSetMemoWidth(static_cast<std::uint16_t>(width));
    for (const char* colour : {"FGDCOLOR1", "BGDCOLOR1", "FGDCOLOR2", "BGDCOLOR2"}) {
        double value = FieldNum(colour);
        if (value != -1) out.InParts(std::string("@") + colour + "=", NumText(value, 1, 0));
    }
}

void WriteRecord(TImportWriter& out, const TUniform& tax, const TUniform& warranty) {
    if (!tax.Same) out.Joined("@TAX=", FieldNumText("TAX", 5, 2));
    if (!warranty.Same) out.Joined("@WARRANTY=", FieldNumText("WARRANTY", 3, 0));
    out.Line(FieldRaw("RECTYPE"));
    out.Line(FieldRaw("ITEM"));
    out.Line(FieldRaw("SELL_PRICE"));
    AreaLoadMemo("ARTICLE");
    std::uint16_t lines = AreaMemoLineCount();
    for (std::uint16_t n = 1; n <= lines; ++n)
        out.Line(AreaMemoLineView(n));
    double storage = FieldNum("STORAGE");
    if (storage != 0) out.InParts("@STORAGE=", NumText(storage, 10, 0));
    static const char* const kTransfers[] = {"TRANSFER1", "TRANSFER2", "TRANSFER3", "TRANSFER4",
                                             "TRANSFER5"};
    for (const char* field : kTransfers) {
        double value = FieldNum(field);
        if (value != -1) out.InParts(std::string("@") + field + "=", NumText(value, 12, 2));
    }
    static const char* const kBuyPrices[] = {"BUY_PRICE1", "BUY_PRICE2", "BUY_PRICE3"};
    for (const char* field : kBuyPrices) {
        double value = FieldNum(field);
        if (value != 0) out.InParts(std::string("@") + field + "=", NumText(value, 12, 2));
    }
    out.JoinedIfNotEmpty("@ARTICLENO=", FieldRTrim("ARTICLENO"));
    out.JoinedIfNotEmpty("@GIFNAME=", FieldRTrim("GIFNAME"));
    out.Line("@");
}

} // namespace

void ExtractMerkato(const std::string& path) {
    Progress().Start();
    TTablePath table = SplitTablePath(path);
    MerkatoCreatedFile = ImportFilePath(table);
    TImportWriter out(MerkatoCreatedFile);
    AreaSelect(1);
    // The table is opened by its full path: the current directory stays where it is, so
    // there is nothing to restore and the error log stays in the program's directory.
    AreaUse(table.Dir + table.Name);
    AreaSetReadAhead(true);
    TUniform tax = ScanUniform("TAX");
    TUniform warranty = ScanUniform("WARRANTY");
    AreaGoTop();
    while (!AreaEof()) {
        CheckBreak();
        Progress().Counter(AreaRecNo());
        if (AreaRecNo() == 1) WriteHeader(out, tax, warranty);
        WriteRecord(out, tax, warranty);
        AreaSkip(1);
    }
    AreaCloseAll();
    out.Close();
}

} // namespace merk
