// The Merkato converter: uniform-value scans, the header block, one block per record with
// the article's memo text.
#include "extract/converters.h"

#include "dbase/dbf_table.h"
#include "dbase/text_utils.h"
#include "dbase/work_area.h"
#include "extract/table_walk.h"
#include "platform/problem.h"
#include "platform/runtime.h"

#include <array>
#include <string>
#include <vector>

namespace merk {

std::string MerkatoCreatedFile;

namespace {

// The fields the converter reads, each named once.
struct TMerkatoFields {
    TRecordField Tax{"TAX"};
    TRecordField Warranty{"WARRANTY"};
    TRecordField Valuta{"VALUTA"};
    TRecordField ShopType{"SHOPTYPE"};
    TRecordField MemoScreen{"MEMOSCREEN"};
    std::array<TRecordField, 4> Colours{TRecordField("FGDCOLOR1"), TRecordField("BGDCOLOR1"),
                                        TRecordField("FGDCOLOR2"), TRecordField("BGDCOLOR2")};
    TRecordField RecType{"RECTYPE"};
    TRecordField Item{"ITEM"};
    TRecordField SellPrice{"SELL_PRICE"};
    TRecordField Article{"ARTICLE"};
    TRecordField Storage{"STORAGE"};
    std::array<TRecordField, 5> Transfers{TRecordField("TRANSFER1"), TRecordField("TRANSFER2"),
                                          TRecordField("TRANSFER3"), TRecordField("TRANSFER4"),
                                          TRecordField("TRANSFER5")};
    std::array<TRecordField, 3> BuyPrices{TRecordField("BUY_PRICE1"), TRecordField("BUY_PRICE2"),
                                          TRecordField("BUY_PRICE3")};
    TRecordField ArticleNo{"ARTICLENO"};
    TRecordField GifName{"GIFNAME"};

    void Locate() {
        for (TRecordField* f : {&Tax, &Warranty, &Valuta, &ShopType, &MemoScreen, &RecType, &Item,
                                &SellPrice, &Article, &Storage, &ArticleNo, &GifName})
            f->Locate();
        for (TRecordField& f : Colours)
            f.Locate();
        for (TRecordField& f : Transfers)
            f.Locate();
        for (TRecordField& f : BuyPrices)
            f.Locate();
    }
};

// Writes each memo line as it comes.
class TMemoLinesOut final : public TMemoLineSink {
  public:
    explicit TMemoLinesOut(TImportWriter& out) : Out_(out) {}
    void AddLine(std::uint8_t, std::string_view text) override { Out_.Line(text); }
    bool WantsLines() const override { return Out_.KeepsText(); }

  private:
    TImportWriter& Out_;
};

// Whether every record holds the first record's value of a numeric field.
struct TUniform {
    bool Same = true;
    double First = 0;
};

// Records the uniform scans take at a time, between two looks for a user break.
constexpr std::int32_t kScanRun = 1024;

// The value of `field` in the copy `rec` of record `recNo`, as the live read gives it, a text
// that is no number reported as it reports it.
double ScanValue(const TRecordField& field, std::string_view rec, std::int32_t recNo) {
    const std::string_view text = rec.substr(field.Offset, field.Length);
    double value = 0;
    if (!ReadReal(text, value) && field.Numeric) [[unlikely]] {
        TProblem notice = NotANumberNotice(field.Name(), text);
        notice.Record = recNo;
        notice.File = RunErrorContext().File;
        ReportProblem(std::move(notice));
    }
    return value;
}

// The current record's text of `field` when it is a number field holding a number, else
// none: the text a record may be compared with instead of read.
std::string SameText(TRecordField& field) {
    if (!field.Present || !field.Numeric) return {};
    const std::string_view text = AreaFieldView(field.Area);
    double value = 0;
    return ReadReal(text, value) ? std::string(text) : std::string();
}

// Whether the copy `rec` holds `text` in `field` (never for an empty `text`).
bool HasText(const TRecordField& field, std::string_view rec, std::string_view text) {
    return !text.empty() && rec.substr(field.Offset, field.Length) == text;
}

// The TAX scan and the WARRANTY scan, taken in one walk from the top: each stops at the
// first record whose value differs from the first record's, and the walk goes on while one
// of them goes on. Each scan compares the records it would compare in a walk of its own,
// so the results are the same; a missing or other field fails at the first record, TAX
// before WARRANTY, as in two walks. Once the first record has shown both fields numeric,
// the records after it are taken in runs and their values read from the copies.
void ScanUniform(TRecordField& taxField, TUniform& tax, TRecordField& warrantyField,
                 TUniform& warranty) {
    AreaGoTop();
    RunErrorContext().Record = AreaRecNo();
    tax.First = AreaFieldNumber(taxField.Area);
    warranty.First = AreaFieldNumber(warrantyField.Area);
    // A record whose text is the first record's, a number, holds its value: the scan of a
    // uniform table, which reads every record, compares bytes and parses none.
    const std::string firstTax = SameText(taxField);
    const std::string firstWarranty = SameText(warrantyField);
    AreaSkip(1);
    const std::size_t recordLen = AreaRecordView().size();
    std::string records;
    std::vector<std::int32_t> recNos;
    while (!AreaEof() && (tax.Same || warranty.Same)) {
        CheckBreak();
        RunErrorContext().Record = AreaRecNo();
        records.clear();
        recNos.clear();
        AreaTakeRecords(kScanRun, records, recNos);
        const std::string_view taken = records;
        for (std::size_t i = 0; i < recNos.size() && (tax.Same || warranty.Same); ++i) {
            const std::string_view rec = taken.substr(i * recordLen, recordLen);
            if (tax.Same && !HasText(taxField, rec, firstTax) &&
                ScanValue(taxField, rec, recNos[i]) != tax.First)
                tax.Same = false;
            if (warranty.Same && !HasText(warrantyField, rec, firstWarranty) &&
                ScanValue(warrantyField, rec, recNos[i]) != warranty.First)
                warranty.Same = false;
        }
    }
}

int MemoWidthFor(std::string_view shopType) {
    if (shopType == "MEMO") return 56;
    if (shopType == "MEMO2" || shopType == "PICKLIST") return 78;
    if (shopType == "MEMO3") return 72;
    return 0; // unchanged
}

// "@" + the field's name + "=" with its value in parts.
void TagLine(TImportWriter& out, const TRecordField& field, double value, int decimals) {
    out.TagInParts(field.Name(), TNumText(value, decimals));
}

class TMerkatoConversion final : public TConversion {
  public:
    void Prepare() override {
        Fields_.Locate();
        ScanUniform(Fields_.Tax, Tax_, Fields_.Warranty, Warranty_);
    }

    void WriteRecord(const TRecordView& rec, TImportWriter& out) override {
        TMerkatoFields& f = Fields_;
        if (!Tax_.Same) out.Joined("@TAX=", TNumText(rec.Number(f.Tax), 2));
        if (!Warranty_.Same) out.Joined("@WARRANTY=", TNumText(rec.Number(f.Warranty), 0));
        out.Line(rec.Raw(f.RecType));
        out.Line(rec.Raw(f.Item));
        out.Line(rec.Raw(f.SellPrice));
        // The description lines: the memo's lines, one output line each, in order.
        TMemoLinesOut lines(out);
        rec.MemoLines(f.Article, lines);
        const double storage = rec.Number(f.Storage);
        if (storage != 0) out.InParts("@STORAGE=", TNumText(storage, 0));
        for (TRecordField& field : f.Transfers) {
            const double value = rec.Number(field);
            if (value != -1) TagLine(out, field, value, 2);
        }
        for (TRecordField& field : f.BuyPrices) {
            const double value = rec.Number(field);
            if (value != 0) TagLine(out, field, value, 2);
        }
        out.JoinedIfNotEmpty("@ARTICLENO=", rec.RTrim(f.ArticleNo));
        out.JoinedIfNotEmpty("@GIFNAME=", rec.RTrim(f.GifName));
        out.Line("@");
    }

    TRecordField* MemoField() override { return &Fields_.Article; }

    // Record 1 is always read live: the memo width is set on the table for the memos after it.
    void WriteHeader(const TRecordView& rec, TImportWriter& out) override {
        TMerkatoFields& f = Fields_;
        if (Tax_.Same) {
            if (Tax_.First == -1)
                out.Line("@NO_TAX");
            else
                out.InParts("@TAX=", TNumText(Tax_.First, 2));
        }
        if (Warranty_.Same) {
            if (Warranty_.First == -1)
                out.Line("@NO_WARRANTY");
            else
                out.InParts("@WARRANTY=", TNumText(Warranty_.First, 0));
        }
        out.Joined("@VALUTA=", rec.Raw(f.Valuta));
        const std::string_view shopType = rec.RTrim(f.ShopType);
        out.Joined("@SHOPTYPE=", shopType);
        const int width = MemoWidthFor(shopType);
        out.JoinedIfNotEmpty("@MEMOSCREEN=", rec.RTrim(f.MemoScreen));
        if (width != 0) AreaSetMemoWidth(static_cast<std::uint16_t>(width));
        for (TRecordField& colour : f.Colours) {
            const double value = rec.Number(colour);
            if (value != -1) TagLine(out, colour, value, 0);
        }
    }

  private:
    TMerkatoFields Fields_;
    TUniform Tax_;
    TUniform Warranty_;
};

} // namespace

const TKindConversion kMerkatoConversion{MakeConversion<TMerkatoConversion>, &MerkatoCreatedFile};

void ExtractMerkato(const std::string& path) {
    ConvertAs(kMerkatoConversion, path);
}

TCheckCounts CheckMerkato(const std::string& path, TCheckReport& report) {
    return CheckAs(kMerkatoConversion, path, report);
}

} // namespace merk
