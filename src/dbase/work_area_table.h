// TWorkAreaTable: the table of a work area, its hooks and the area error handler.
#pragma once

#include "dbase/indexed_table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace merk {

// Receives every error a work-area table reports. The default ends the program with
// run-time error `Code`.
using TAreaErrorHandler = void (*)(std::uint16_t Code, std::uint16_t Where);
extern TAreaErrorHandler AreaErrorHandler;
void DefaultAreaErrorHandler(std::uint16_t Code, std::uint16_t Where);

// Receives the arguments of every Notify of a work-area table. The default does nothing.
using TNotifyHandler = void (*)(std::uint16_t Code, std::int32_t Info);
extern TNotifyHandler NotifyHandler;
void DefaultNotifyHandler(std::uint16_t Code, std::int32_t Info);

// The only table class the program instantiates. Each hook is asked first: the accept hook
// may reject a record before the inherited test; the key hooks may compile a key or build a
// key value themselves (returning true) instead of the inherited operation. The defaults
// leave everything to the inherited behaviour.
//
// Field look-ups by name are remembered per name: the converters look fields up by name for
// every field of every record, and a table's fields never change once it is constructed.
class TWorkAreaTable : public TIndexedTable {
  public:
    using TAcceptHook = std::function<bool()>;
    using TCompileKeyHook = std::function<bool(const std::string& Expr, TKeyDesc& Desc)>;
    using TKeyValueHook = std::function<bool(std::string& Key, const TKeyDesc& Desc)>;

    explicit TWorkAreaTable(const std::string& Name, bool ReadOnly = false);

    void Error(std::uint16_t Code, std::uint16_t Where) override;
    TFieldDesc* FieldByName(std::string_view Name) override;
    void CompileKey(const std::string& Expr, TKeyDesc& Desc) override;
    std::string KeyValue(const TKeyDesc& Desc) override;
    void Notify(std::uint16_t Code, std::int32_t Info) override;
    bool Accept() override;

    TAcceptHook AcceptHook;
    TCompileKeyHook CompileKeyHook;
    TKeyValueHook KeyValueHook;

    // Told apart from every other table constructed in this run, also one at the same
    // address later: field handles (TAreaField) know by it where they were looked up.
    const std::uint64_t Serial;

  private:
    struct TNameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view S) const {
            return std::hash<std::string_view>{}(S);
        }
    };
    std::unordered_map<std::string, TFieldDesc*, TNameHash, std::equal_to<>> FieldCache;
};

} // namespace merk
