// The problems of one table as a walk that goes on after them lists them: in record order,
// each once, without the consequences of a file that could not be opened. The check and the
// salvage say them each in their own way.
#pragma once

#include "extract/table_walk.h"

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace merk {

class TProblemList : public TWalkProblems {
  public:
    // `path`: the table's .DBF file as given, which names it in every problem.
    explicit TProblemList(const std::string& path) : Path_(path) {}

    // The file of the table as its object names it: shown as the path given.
    void SetTableFile(std::string name) override { TableFile_ = std::move(name); }
    // Problems are held until the walk reaches their record (a scan before the walk meets
    // later records first).
    void Hold(bool on) override { Holding_ = on; }
    // The walk is at `record`: what was held for it and the records before it comes first.
    void AtRecord(std::int32_t record) override;
    void Report(const TProblem& problem) override;
    // Lists what is still held, once the walk is over.
    void FlushHeld();

    // Whether a read of the table's own file failed: what it holds after that is not known.
    bool ReadFailed() const { return ReadFailed_; }
    const std::string& Path() const { return Path_; }

  protected:
    ~TProblemList() = default;
    // A problem listed, its file named as it is to be shown, at most once.
    virtual void Listed(const TProblem& problem) = 0;
    // A file that could not be opened at all.
    static bool OpenFailed(const TProblem& problem);

  private:
    void FlushHeld(std::int32_t upTo);
    void Emit(const TProblem& problem);

    using TKey = std::tuple<TProblemKind, int, std::string, std::int32_t, std::string, std::int64_t,
                            std::string>;

    const std::string& Path_;
    std::string TableFile_;
    bool ReadFailed_ = false;
    bool Holding_ = false;
    std::vector<TProblem> Held_; // in record order
    std::int32_t Current_ = 0;
    std::set<TKey> CurrentKeys_;
    std::set<TKey> TableKeys_;
    std::set<std::string> FailedFiles_;
};

} // namespace merk
