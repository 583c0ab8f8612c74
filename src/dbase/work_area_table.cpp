// TWorkAreaTable: its hooks, errors to the area error handler, field look-ups cached.
#include "dbase/work_area_table.h"

#include "platform/runtime.h"

namespace merk {

namespace {

// Names remembered per table at most; a caller that keeps inventing names is still served,
// only no longer from the cache.
constexpr std::size_t MaxCachedNames = 256;

} // namespace

TAreaErrorHandler AreaErrorHandler = DefaultAreaErrorHandler;
TNotifyHandler NotifyHandler = DefaultNotifyHandler;

void DefaultAreaErrorHandler(std::uint16_t Code, std::uint16_t) {
    RunError(Code);
}

void DefaultNotifyHandler(std::uint16_t, std::int32_t) {}

namespace {

// Failures raised while the table and its memo file are constructed cannot reach the Error
// override yet; the route takes them, and those of the memo file, to the same handler.
void ToAreaErrorHandler(TDiskFile&, std::uint16_t Code, std::uint16_t Where) {
    (AreaErrorHandler ? AreaErrorHandler : DefaultAreaErrorHandler)(Code, Where);
}

std::uint64_t NextSerial() {
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

TWorkAreaTable::TWorkAreaTable(const std::string& Name, bool ReadOnly)
    : TIndexedTable(Name, ToAreaErrorHandler, ReadOnly), Serial(NextSerial()) {
    AcceptHook = [] { return true; };
    CompileKeyHook = [](const std::string&, TKeyDesc&) { return false; };
    KeyValueHook = [](std::string&, const TKeyDesc&) { return false; };
}

void TWorkAreaTable::Error(std::uint16_t Code, std::uint16_t Where) {
    (AreaErrorHandler ? AreaErrorHandler : DefaultAreaErrorHandler)(Code, Where);
}

TFieldDesc* TWorkAreaTable::FieldByName(std::string_view Name) {
    if (auto it = FieldCache.find(Name); it != FieldCache.end()) return it->second;
    TFieldDesc* f = TIndexedTable::FieldByName(Name);
    if (FieldCache.size() < MaxCachedNames) FieldCache.emplace(Name, f);
    return f;
}

void TWorkAreaTable::CompileKey(const std::string& Expr, TKeyDesc& Desc) {
    if (CompileKeyHook && CompileKeyHook(Expr, Desc)) return;
    TIndexedTable::CompileKey(Expr, Desc);
}

std::string TWorkAreaTable::KeyValue(const TKeyDesc& Desc) {
    std::string key;
    if (KeyValueHook && KeyValueHook(key, Desc)) return key;
    return TIndexedTable::KeyValue(Desc);
}

void TWorkAreaTable::Notify(std::uint16_t Code, std::int32_t Info) {
    (NotifyHandler ? NotifyHandler : DefaultNotifyHandler)(Code, Info);
}

bool TWorkAreaTable::Accept() {
    if (AcceptHook && !AcceptHook()) return false;
    return TIndexedTable::Accept();
}

} // namespace merk
