// TWorkAreaTable: its hooks, errors to the area error handler, field look-ups cached.
#include "dbase/work_area_table.h"

#include "platform/problem.h"

namespace merk {

namespace {

// Names remembered per table at most; a caller that keeps inventing names is still served,
// only no longer from the cache.
constexpr std::size_t kMaxCachedNames = 256;

} // namespace

TAreaErrorHandler AreaErrorHandler = DefaultAreaErrorHandler;
TNotifyHandler NotifyHandler = DefaultNotifyHandler;

[[gnu::noinline]] void DefaultAreaErrorHandler(std::uint16_t code, std::uint16_t where) {
    TProblem problem;
    problem.Code = code;
    problem.Where = where;
    problem.Addr = ErrorAddrOf(__builtin_return_address(0));
    ReportProblem(std::move(problem));
}

void DefaultNotifyHandler(std::uint16_t, std::int32_t) {}

namespace {

// Failures raised while the table and its memo file are constructed cannot reach the Error
// override yet; the route takes them, and those of the memo file, to the same handler. The
// default handler's end is the file's own: it reports the whole problem the file raises.
void ToAreaErrorHandler(TDiskFile& file, std::uint16_t code, std::uint16_t where) {
    if (AreaErrorHandler == nullptr || AreaErrorHandler == DefaultAreaErrorHandler)
        file.ReportRaised(code, where);
    else
        AreaErrorHandler(code, where);
}

bool AcceptEveryRecord() {
    return true;
}

std::uint64_t NextSerial() {
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

TWorkAreaTable::TWorkAreaTable(const std::string& name, bool readOnly, const std::string& memoFile)
    : TIndexedTable(name, ToAreaErrorHandler, readOnly, memoFile), Serial(NextSerial()) {
    AcceptHook = AcceptEveryRecord;
    CompileKeyHook = [](const std::string&, TKeyDesc&) { return false; };
    KeyValueHook = [](std::string&, const TKeyDesc&) { return false; };
}

void TWorkAreaTable::Error(std::uint16_t code, std::uint16_t where) {
    ToAreaErrorHandler(*this, code, where);
}

TFieldDesc* TWorkAreaTable::FieldByName(std::string_view name) {
    if (auto it = FieldCache_.find(name); it != FieldCache_.end()) return it->second;
    TFieldDesc* f = TIndexedTable::FieldByName(name);
    if (FieldCache_.size() < kMaxCachedNames) FieldCache_.emplace(name, f);
    return f;
}

void TWorkAreaTable::CompileKey(const std::string& expr, TKeyDesc& desc) {
    if (CompileKeyHook && CompileKeyHook(expr, desc)) return;
    TIndexedTable::CompileKey(expr, desc);
}

std::string TWorkAreaTable::KeyValue(const TKeyDesc& desc) {
    std::string key;
    if (KeyValueHook && KeyValueHook(key, desc)) return key;
    return TIndexedTable::KeyValue(desc);
}

void TWorkAreaTable::Notify(std::uint16_t code, std::int32_t info) {
    (NotifyHandler ? NotifyHandler : DefaultNotifyHandler)(code, info);
}

bool TWorkAreaTable::AcceptsEveryRecord() const {
    const auto* hook = AcceptHook.target<bool (*)()>();
    return hook != nullptr && *hook == AcceptEveryRecord;
}

bool TWorkAreaTable::Accept() {
    if (AcceptHook && !AcceptHook()) return false;
    return TIndexedTable::Accept();
}

} // namespace merk
