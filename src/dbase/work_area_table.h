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
// run-time error `code`.
using TAreaErrorHandler = void (*)(std::uint16_t code, std::uint16_t where);
extern TAreaErrorHandler AreaErrorHandler;
void DefaultAreaErrorHandler(std::uint16_t code, std::uint16_t where);

// Receives the arguments of every Notify of a work-area table. The default does nothing.
using TNotifyHandler = void (*)(std::uint16_t code, std::int32_t info);
extern TNotifyHandler NotifyHandler;
void DefaultNotifyHandler(std::uint16_t code, std::int32_t info);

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
    using TCompileKeyHook = std::function<bool(const std::string& expr, TKeyDesc& desc)>;
    using TKeyValueHook = std::function<bool(std::string& key, const TKeyDesc& desc)>;

    explicit TWorkAreaTable(const std::string& name, bool readOnly = false,
                            const std::string& memoFile = {});

    void Error(std::uint16_t code, std::uint16_t where) override;
    TFieldDesc* FieldByName(std::string_view name) override;
    void CompileKey(const std::string& expr, TKeyDesc& desc) override;
    std::string KeyValue(const TKeyDesc& desc) override;
    void Notify(std::uint16_t code, std::int32_t info) override;
    bool Accept() override;

    TAcceptHook AcceptHook;
    // Whether AcceptHook is still the default, which accepts every record.
    bool AcceptsEveryRecord() const;
    TCompileKeyHook CompileKeyHook;
    TKeyValueHook KeyValueHook;

    // Told apart from every other table constructed in this run, also one at the same
    // address later: field handles (TAreaField) know by it where they were looked up.
    const std::uint64_t Serial;

  private:
    struct TNameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, TFieldDesc*, TNameHash, std::equal_to<>> FieldCache_;
};

} // namespace merk
