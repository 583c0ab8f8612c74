// The Lindo converter: a kind the program does not have, converted by the engine's walk.
#include "lindo_kind.h"

#include "extract/import_writer.h"
#include "extract/table_walk.h"

namespace merk::test {

std::string LindoCreatedFile;

namespace {

class TLindoConversion final : public TConversion {
  public:
    void Prepare() override {
        Name_.Locate();
        Price_.Locate();
    }

    void WriteHeader(const TRecordView&, TImportWriter& out) override {
        out.Line("@SHOPTYPE=LIST");
    }

    void WriteRecord(const TRecordView& rec, TImportWriter& out) override {
        out.Line(rec.RTrim(Name_));
        out.InParts("@PRICE=", TNumText(rec.Number(Price_), 2));
        out.Line("@");
    }

    TRecordField* MemoField() override { return nullptr; }

  private:
    TRecordField Name_{"NAME"};
    TRecordField Price_{"PRICE"};
};

} // namespace

const TKindConversion kLindoConversion{MakeConversion<TLindoConversion>, &LindoCreatedFile};

} // namespace merk::test
