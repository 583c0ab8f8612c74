// The progress sink in force.
#include "extract/progress.h"

namespace merk {

namespace {

// Keeps one shared sink pointer, where null stands for the sink that does nothing, so Progress()
// can return a reference either way.
class TNoProgress : public TProgressSink {
  public:
    void Start(std::int32_t) override {}
    void Counter(std::int32_t) override {}
};

TNoProgress gNoProgress;
TProgressSink* gSink = nullptr;

} // namespace

void SetProgressSink(TProgressSink* sink) {
    gSink = sink;
}

TProgressSink& Progress() {
    return gSink != nullptr ? *gSink : gNoProgress;
}

TProgressSink& NoProgress() {
    return gNoProgress;
}

// The raw pointer is saved, null included; nested scopes must therefore end in reverse order.
TProgressScope::TProgressScope(TProgressSink& sink) : Previous_(gSink) {
    gSink = &sink;
}

TProgressScope::~TProgressScope() {
    gSink = Previous_;
}

} // namespace merk
