// Progress of a conversion: the start line, the record counter and the final message.
#pragma once

#include <cstdint>
#include <string>

namespace merk {

// On the text screen, at the fixed positions over the extraction dialog.
void ClearLine(int column, int row);
void ShowExtractionStart();
void ShowRecordCounter(std::int32_t recNo);
void ShowFinalMessage(const std::string& createdFile);

// Where the converters report their progress. The default shows it on the text screen with
// the functions above; the command line puts a progress line on the terminal instead.
class TProgressSink {
  public:
    virtual ~TProgressSink() = default;
    // The table is open; `recordCount` records will be converted.
    virtual void Start(std::int32_t recordCount) = 0;
    virtual void Counter(std::int32_t recNo) = 0;
    // After the last record: the counter shows where the conversion ended.
    virtual void Finish() {}
};

// The sink of the conversions from now on; nullptr restores the text screen.
void SetProgressSink(TProgressSink* sink);
TProgressSink& Progress();

} // namespace merk
