// Where a conversion reports its progress: when it starts and which record it has reached.
#pragma once

#include <cstdint>

namespace merk {

// Where the converters report their progress. None is installed by default, and then nothing
// is shown: the full-screen program installs one that writes over its extraction dialog while
// the dialog converts, the command line one that draws a progress line on the terminal.
class TProgressSink {
  public:
    virtual ~TProgressSink() = default;
    // The table is open; `recordCount` records will be converted.
    virtual void Start(std::int32_t recordCount) = 0;
    virtual void Counter(std::int32_t recNo) = 0;
    // After the last record: the counter shows where the conversion ended.
    virtual void Finish() {}
};

// The sink of the conversions from now on; nullptr shows nothing.
void SetProgressSink(TProgressSink* sink);
TProgressSink& Progress();
// The sink that shows nothing, in force when none is installed.
TProgressSink& NoProgress();

// Installs a sink for its lifetime and then puts back the one it replaced, so that the sink,
// often a local of the caller, is never left behind when a conversion unwinds.
class TProgressScope {
  public:
    explicit TProgressScope(TProgressSink& sink);
    ~TProgressScope();
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

  private:
    TProgressSink* Previous_;
};

} // namespace merk
