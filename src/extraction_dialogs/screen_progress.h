// A conversion's progress on the text screen: the start line, the record counter and the final
// message, at their fixed positions over the extraction dialog.
#pragma once

#include "extract/progress.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace merk {

void ClearLine(int column, int row);
void ShowExtractionStart();
void ShowRecordCounter(std::int32_t recNo);
void ShowFinalMessage(const std::string& createdFile);

// The sink an extraction dialog installs while it converts: the start line and the counter
// with the functions above. Each step goes to the terminal at once: no event loop runs during
// a conversion to do a flush the terminal driver has put off.
class TScreenProgress : public TProgressSink {
  public:
    void Start(std::int32_t recordCount) override;
    void Counter(std::int32_t recNo) override;
    void Finish() override;

  private:
    void Show();

    std::chrono::steady_clock::time_point Last_;
    std::int32_t RecNo_ = 0;
    int UntilClock_ = 1;
    bool Pending_ = false;
};

} // namespace merk
