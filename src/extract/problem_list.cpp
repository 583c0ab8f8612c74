// Listing a table's problems in record order, each once.
#include "extract/problem_list.h"

#include "dbase/disk_file.h"

#include <algorithm>
#include <limits>

namespace merk {

// Filters the problems of one table down to an ordered list without repeats. Report fills in the
// record and file, then either holds the problem or passes it to Emit, which drops duplicates and
// hands the rest to Listed. AtRecord releases held problems as the walk reaches them, and
// FlushHeld must run at the end for those left.
bool TProblemList::OpenFailed(const TProblem& p) {
    return p.Kind == TProblemKind::Error && p.NotOpened && p.Record == 0 && !p.Header;
}

void TProblemList::AtRecord(std::int32_t record) {
    // Cleared before the flush, so that the keys of problems released now still catch repeats
    // while the walk stays on this record.
    if (record != Current_ && !CurrentKeys_.empty()) CurrentKeys_.clear();
    Current_ = record;
    FlushHeld(record);
}

void TProblemList::FlushHeld() {
    FlushHeld(std::numeric_limits<std::int32_t>::max());
}

void TProblemList::FlushHeld(std::int32_t upTo) {
    if (Held_.empty()) return; // as nearly always: no record walks with its problems held
    const auto end = std::find_if(Held_.begin(), Held_.end(),
                                  [&](const TProblem& p) { return p.Record > upTo; });
    for (auto it = Held_.begin(); it != end; ++it)
        Emit(*it);
    Held_.erase(Held_.begin(), end);
}

void TProblemList::Report(const TProblem& problem) {
    TProblem p = problem;
    if (p.Record == 0 && !p.Header && !OpenFailed(p)) p.Record = RunErrorContext().Record;
    // The table's file is named by the path given, however its object names it.
    if (p.File.empty() || p.File == TableFile_) p.File = Path_;
    if (Holding_) {
        // Inserting after equal records keeps their order of arrival: with 3, 5, 5 held, another 5
        // goes last and a 4 goes after the 3.
        const auto at =
            std::upper_bound(Held_.begin(), Held_.end(), p.Record,
                             [](std::int32_t r, const TProblem& held) { return r < held.Record; });
        Held_.insert(at, std::move(p));
        return;
    }
    Emit(p);
}

void TProblemList::Emit(const TProblem& p) {
    if (p.Structural && FailedFiles_.contains(p.File)) return;
    auto key = std::make_tuple(p.Kind, p.Code, p.File, p.Structural ? 0 : p.Record, p.Field,
                               p.Block, p.What);
    // These keys are kept for the whole table. A structural problem is keyed with record 0, so
    // meeting it at records 1 and 2 lists it once.
    if (p.Structural || p.Record == 0) {
        if (!TableKeys_.insert(std::move(key)).second) return;
    } else if (!CurrentKeys_.insert(std::move(key)).second) {
        return;
    }
    if (OpenFailed(p)) FailedFiles_.insert(p.File);
    if (p.Kind == TProblemKind::Error && p.Where == whRead && p.File == Path_) ReadFailed_ = true;
    Listed(p);
}

} // namespace merk
