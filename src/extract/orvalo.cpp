// The Orvalo converter: a fixed header block and one block per record with the sale price
// computed from cost and markup.
#include "extract/converters.h"

#include "extract/table_walk.h"

namespace merk {

// Turns each record of a table into a block of import lines. Prepare finds where the fields lie,
// WriteHeader emits fixed settings, and WriteRecord then builds a block that ends with a lone "@".
// ExtractOrvalo and CheckOrvalo both go through kOrvaloConversion, so a check runs the same field
// reads and arithmetic as a conversion.
std::string OrvaloCreatedFile;

namespace {

// The fields the converter reads, each named once.
struct TOrvaloFields {
    TRecordField Category{"CATEGORY"};
    TRecordField Markup{"MARKUP"};
    TRecordField Cost{"COST"};
    TRecordField Nomencla{"NOMENCLA"};
    TRecordField Manufactu{"MANUFACTU"};
    TRecordField Vender{"VENDER"};
    TRecordField Weight{"WEIGHT"};
    TRecordField StockNo{"STOCKNO"};
    TRecordField GifName{"GIFNAME"};
};

class TOrvaloConversion final : public TConversion {
  public:
    void Prepare() override {
        TOrvaloFields& f = Fields_;
        // A kept record copy is read through the position Locate stores. A field left out of this
        // list would stay not Present there: its text would read as empty, its number as 0 with a
        // problem reported.
        for (TRecordField* field : {&f.Category, &f.Markup, &f.Cost, &f.Nomencla, &f.Manufactu,
                                    &f.Vender, &f.Weight, &f.StockNo, &f.GifName})
            field->Locate();
    }

    void WriteHeader(const TRecordView&, TImportWriter& out) override {
        out.Line("@NO_TAX");
        out.Line("@NO_WARRANTY");
        out.Line("@VALUTA=$");
        out.Line("@SHOPTYPE=MEMO");
    }

    void WriteRecord(const TRecordView& rec, TImportWriter& out) override {
        TOrvaloFields& f = Fields_;
        const std::string_view category = rec.Raw(f.Category);
        out.Line(category);
        out.Joined("Category: ", category);
        const double markup = rec.Number(f.Markup);
        const double cost = rec.Number(f.Cost);
        // Markup is a fraction of the cost, not a percentage: cost 10 and markup 0.25 give product
        // 2.5 and a price of 12.5.
        const double product = cost * markup;
        out.Line(TNumText(product + cost, 2));
        out.Line(rec.Raw(f.Nomencla));
        out.Joined("Manufactury : ", rec.Raw(f.Manufactu));
        out.Joined("Vendor      : ", rec.Raw(f.Vender));
        out.Joined("Weight      : ", TNumText(rec.Number(f.Weight), 3));
        out.InParts("@BUY_PRICE1=", TNumText(cost, 2));
        // Trailing blanks are cut first, so that a field of blanks alone counts as empty.
        out.JoinedIfNotEmpty("@ARTICLENO=", rec.RTrim(f.StockNo));
        out.JoinedIfNotEmpty("@GIFNAME=", rec.RTrim(f.GifName));
        out.Line("@");
    }

    TRecordField* MemoField() override { return nullptr; }

  private:
    TOrvaloFields Fields_;
};

} // namespace

const TKindConversion kOrvaloConversion{MakeConversion<TOrvaloConversion>, &OrvaloCreatedFile};

void ExtractOrvalo(const std::string& path) {
    ConvertAs(kOrvaloConversion, path);
}

TCheckCounts CheckOrvalo(const std::string& path, TCheckReport& report) {
    return CheckAs(kOrvaloConversion, path, report);
}

} // namespace merk
