// The check's report as JSON Lines: an object for each problem and one for each table's
// summary (docs/json.md).
#pragma once

#include "app/json_lines.h"
#include "extract/table_check.h"

#include <functional>
#include <string>
#include <string_view>

namespace merk {

// The object of one problem of a check; `file` is the name shown for its file.
TJson CheckProblemJson(const TProblem& problem, std::string_view file);
// The object of the summary of the check of the table at `file`.
TJson CheckSummaryJson(std::string_view file, const TCheckCounts& counts);

// Hands each object's line to `write`.
class TJsonCheckReport final : public TCheckReport {
  public:
    explicit TJsonCheckReport(std::function<void(const std::string&)> write)
        : Write_(std::move(write)) {}
    void Problem(const TProblem& problem, std::string_view file) override;
    void Summary(std::string_view file, const TCheckCounts& counts) override;
    // Every object is made above: there is no text line.
    void Line(std::string_view) override {}

  private:
    std::function<void(const std::string&)> Write_;
};

} // namespace merk
