// The Merkato converter: uniform-value scans, the header block, one block per record with
// the article's memo text.
#include "extract/converters.h"

#include "dbase/work_area.h"
#include "extract/import_writer.h"
#include "extract/progress.h"
#include "platform/runtime.h"

#include <array>

namespace merk {

std::string MerkatoCreatedFile;

namespace {

// The fields the converter reads, each looked up once per table.
struct TMerkatoFields {
    TAreaField Tax{"TAX"};
    TAreaField Warranty{"WARRANTY"};
    TAreaField Valuta{"VALUTA"};
    TAreaField ShopType{"SHOPTYPE"};
    TAreaField MemoScreen{"MEMOSCREEN"};
    std::array<TAreaField, 4> Colours{TAreaField("FGDCOLOR1"), TAreaField("BGDCOLOR1"),
                                      TAreaField("FGDCOLOR2"), TAreaField("BGDCOLOR2")};
    TAreaField RecType{"RECTYPE"};
    TAreaField Item{"ITEM"};
    TAreaField SellPrice{"SELL_PRICE"};
    TAreaField Article{"ARTICLE"};
    TAreaField Storage{"STORAGE"};
    std::array<TAreaField, 5> Transfers{TAreaField("TRANSFER1"), TAreaField("TRANSFER2"),
                                        TAreaField("TRANSFER3"), TAreaField("TRANSFER4"),
                                        TAreaField("TRANSFER5")};
    std::array<TAreaField, 3> BuyPrices{TAreaField("BUY_PRICE1"), TAreaField("BUY_PRICE2"),
                                        TAreaField("BUY_PRICE3")};
    TAreaField ArticleNo{"ARTICLENO"};
    TAreaField GifName{"GIFNAME"};
};

// Writes each memo line as it comes.
class TMemoLinesOut final : public TMemoLineSink {
  public:
    explicit TMemoLinesOut(TImportWriter& out) : Out_(out) {}
    void AddLine(std::uint8_t, std::string_view text) override { Out_.Line(text); }

  private:
    TImportWriter& Out_;
};

// Whether every record holds the first record's value of a numeric field.
struct TUniform {
    bool Same = true;
    double First = 0;
};

// The TAX scan and the WARRANTY scan, taken in one walk from the top: each stops at the
// first record whose value differs from the first record's, and the walk goes on while one
// of them goes on. Each scan compares the records it would compare in a walk of its own,
// so the results are the same; a missing or other field fails at the first record, TAX
// before WARRANTY, as in two walks.
void ScanUniform(TAreaField& taxField, TUniform& tax, TAreaField& warrantyField,
                 TUniform& warranty) {
    AreaGoTop();
    RunErrorContext().Record = AreaRecNo();
    tax.First = AreaFieldNumber(taxField);
    warranty.First = AreaFieldNumber(warrantyField);
    AreaSkip(1);
    while (!AreaEof() && (tax.Same || warranty.Same)) {
        CheckBreak();
        RunErrorContext().Record = AreaRecNo();
        if (tax.Same && AreaFieldNumber(taxField) != tax.First) tax.Same = false;
        if (warranty.Same && AreaFieldNumber(warrantyField) != warranty.First)
            warranty.Same = false;
        AreaSkip(1);
    }
}

int MemoWidthFor(std::string_view shopType) {
    if (shopType == "MEMO") return 56;
    if (shopType == "MEMO2" || shopType == "PICKLIST") return 78;
    if (shopType == "MEMO3") return 72;
    return 0; // unchanged
}

// "@" + the field's name + "=" with its value in parts.
void TagLine(TImportWriter& out, const TAreaField& field, double value, int decimals) {
    out.TagInParts(field.Name(), TNumText(value, decimals));
}

void WriteHeader(TImportWriter& out, TMerkatoFields& f, const TUniform& tax,
                 const TUniform& warranty) {
    if (tax.Same) {
        if (tax.First == -1)
            out.Line("@NO_TAX");
        else
            out.InParts("@TAX=", TNumText(tax.First, 2));
    }
    if (warranty.Same) {
        if (warranty.First == -1)
            out.Line("@NO_WARRANTY");
        else
            out.InParts("@WARRANTY=", TNumText(warranty.First, 0));
    }
    out.Joined("@VALUTA=", FieldRaw(f.Valuta));
    const std::string_view shopType = FieldRTrim(f.ShopType);
    out.Joined("@SHOPTYPE=", shopType);
    const int width = MemoWidthFor(shopType);
    out.JoinedIfNotEmpty("@MEMOSCREEN=", FieldRTrim(f.MemoScreen));
    if (width != 0) AreaSetMemoWidth(static_cast<std::uint16_t>(width));
    for (TAreaField& colour : f.Colours) {
        const double value = AreaFieldNumber(colour);
        if (value != -1) TagLine(out, colour, value, 0);
    }
}

void WriteRecord(TImportWriter& out, TMerkatoFields& f, const TUniform& tax,
                 const TUniform& warranty) {
    if (!tax.Same) out.Joined("@TAX=", TNumText(AreaFieldNumber(f.Tax), 2));
    if (!warranty.Same) out.Joined("@WARRANTY=", TNumText(AreaFieldNumber(f.Warranty), 0));
    out.Line(FieldRaw(f.RecType));
    out.Line(FieldRaw(f.Item));
    out.Line(FieldRaw(f.SellPrice));
    // The description lines: the memo's lines, one output line each, in order.
    TMemoLinesOut lines(out);
    AreaMemoLines(f.Article, lines);
    const double storage = AreaFieldNumber(f.Storage);
    if (storage != 0) out.InParts("@STORAGE=", TNumText(storage, 0));
    for (TAreaField& field : f.Transfers) {
        const double value = AreaFieldNumber(field);
        if (value != -1) TagLine(out, field, value, 2);
    }
    for (TAreaField& field : f.BuyPrices) {
        const double value = AreaFieldNumber(field);
        if (value != 0) TagLine(out, field, value, 2);
    }
    out.JoinedIfNotEmpty("@ARTICLENO=", FieldRTrim(f.ArticleNo));
    out.JoinedIfNotEmpty("@GIFNAME=", FieldRTrim(f.GifName));
    out.Line("@");
}

} // namespace

void ExtractMerkato(const std::string& path) {
    TTablePath table = SplitTablePath(path);
    // Failures of the conversion name the table and the record they happened at.
    TErrorContextScope context(path);
    MerkatoCreatedFile = ImportFilePath(table);
    TImportWriter out(MerkatoCreatedFile);
    AreaSelect(1);
    // The table is opened by its full path: the current directory stays where it is, so
    // there is nothing to restore and the error log stays in the program's directory.
    AreaUseReadOnly(table.Dir + table.Name);
    // The converter only reads, record after record and memo after memo.
    AreaSetReadAhead(true);
    Progress().Start(AreaRecCount());
    TMerkatoFields fields;
    TUniform tax;
    TUniform warranty;
    ScanUniform(fields.Tax, tax, fields.Warranty, warranty);
    AreaGoTop();
    while (!AreaEof()) {
        CheckBreak();
        RunErrorContext().Record = AreaRecNo();
        Progress().Counter(AreaRecNo());
        if (AreaRecNo() == 1) WriteHeader(out, fields, tax, warranty);
        WriteRecord(out, fields, tax, warranty);
        AreaSkip(1);
    }
    Progress().Finish();
    AreaCloseAll();
    out.Close();
}

} // namespace merk
