// Drawing of the views: a full redraw of the desktop with a dialog on it, and how many cells
// of the screen a change of one character damages (what the flush then has to write).
#include "test_driver.h"
#include "ui/button.h"
#include "ui/program.h"
#include "ui/static_text.h"

#include <benchmark/benchmark.h>

namespace {

using namespace merk::ui;

struct TScene {
    TTestDriver Drv;
    TApplication App{Drv};
    TDialog* Dialog = nullptr;
    TStaticText* Text = nullptr;

    TScene() {
        App.InitViews();
        auto d = std::make_unique<TDialog>(TRect(0, 0, 60, 13), "Info");
        d->Options |= ofCentered;
        Text = d->Insert(std::make_unique<TStaticText>(
            TRect(1, 1, 59, 9),
            "\x03\n\x03Merkato Extracter v2.20\n\x03\n\x03Tandrel Developments"));
        d->Insert(std::make_unique<TButton>(TRect(10, 10, 20, 12), "O~K", cmOK, bfDefault));
        d->Insert(std::make_unique<TButton>(TRect(25, 10, 52, 12), "~T~andrel Developments", 1000,
                                            bfNormal));
        d->SelectNext(false);
        Dialog = DeskTop->Insert(std::move(d));
        Drv.Screen().ClearDamage();
    }
    int Damaged() {
        int n = 0;
        const TScreenBuffer& s = Drv.Screen();
        for (int y = 0; y < s.Height(); ++y)
            if (s.RowDamaged(y)) n += s.DamageLast(y) - s.DamageFirst(y);
        return n;
    }
};

// Every view composes its cells again (no group reuses its buffer).
void BM_FullRedrawComposed(benchmark::State& state) {
    TScene scene;
    for (auto _ : state) {
        scene.Dialog->Redraw();
        DeskTop->Redraw();
        scene.App.Redraw();
    }
    state.counters["damaged_cells"] = scene.Damaged();
}
BENCHMARK(BM_FullRedrawComposed);

// The program redraws; the desktop and the dialog give their buffers.
void BM_FullRedrawFromBuffers(benchmark::State& state) {
    TScene scene;
    for (auto _ : state)
        scene.App.Redraw();
    state.counters["damaged_cells"] = scene.Damaged();
}
BENCHMARK(BM_FullRedrawFromBuffers);

// One character of the dialog's text changes; the text redraws itself.
void BM_OneCellChange(benchmark::State& state) {
    TScene scene;
    int damaged = 0;
    char c = 'a';
    for (auto _ : state) {
        scene.Text->Text[3] = c;
        c = c == 'a' ? 'b' : 'a';
        scene.Text->DrawView();
        damaged = scene.Damaged();
        scene.Drv.Screen().ClearDamage();
    }
    state.counters["damaged_cells"] = damaged;
}
BENCHMARK(BM_OneCellChange);

} // namespace
