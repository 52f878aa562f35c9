// Page-mode text drawn into a memory port, in a program that never set its locale beside
// the same after setlocale(LC_ALL, ""), in one run. The text's position is measured on its
// wide form, so each draw converts it through the user's locale: its cost must not depend
// on whether the program set its locale. The user's locale here is C.UTF-8, named before
// main; the unset case is registered first, so it runs before anything sets the locale.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <clocale>

#include "YbApi.h"

namespace {

const bool kUserLocale = [] { return setenv("LC_ALL", "C.UTF-8", 1) == 0; }();

void DrawTexts(benchmark::State& state) {
    YbHandle h = YbPort_OpenMemory(1 << 16);
    if (!h || !YbPage_Begin(h, 0, 0, 0, 0, 576, 400)) {
        state.SkipWithError("no memory port");
        return;
    }
    for (auto _ : state) {
        YbPort_ResetMemory(h);
        int ok = YbPage_DrawText(h, -2, 40, "Total: 12.50 Caf\xC3\xA9") +
                 YbPage_DrawText(h, -3, 80, "Thank you, come again");
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
    YbPort_Close(h);
}

void BM_DrawTextLocaleUnset(benchmark::State& state) {
    if (!kUserLocale) state.SkipWithError("LC_ALL not set");
    DrawTexts(state);
}
BENCHMARK(BM_DrawTextLocaleUnset);

void BM_DrawTextLocaleSet(benchmark::State& state) {
    std::setlocale(LC_ALL, "");
    DrawTexts(state);
    std::setlocale(LC_ALL, "C");
}
BENCHMARK(BM_DrawTextLocaleSet);

}  // namespace
