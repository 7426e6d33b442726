// A whole third-octave bank (30 bands, E96 resistors, 10,000 tolerance
// samples each) beside its floor: the same 30 designs made one at a time with
// search() and tolerance() on one thread. The bank on one thread should match
// the floor; on every core it should beat it. Then what comes on top: the
// bank's figures and capacitor sharing.

#include "design/bank.h"
#include "design/series.h"

#include <benchmark/benchmark.h>

namespace {

design::BankOptions thirdOctaveE96() {
    design::BankOptions options;
    options.system = design::BandSystem::ThirdOctave;
    options.search.resistorSeries = design::findSeries("E96");
    options.tolerance = design::ToleranceOptions{};
    return options;
}

void BM_ThirtySingleDesignsFloor(benchmark::State &state) {
    const auto options = thirdOctaveE96();
    const double q = design::halfPowerQ(options.system);
    auto search = options.search;
    search.count = 1;
    for (auto _ : state)
        for (const design::Band &band : design::bands(options.system)) {
            const design::Target target{band.f, options.gain, q};
            const auto found = design::search(target, search);
            const auto &best = std::get<std::vector<design::Candidate>>(found).front();
            benchmark::DoNotOptimize(
                design::tolerance(best.parts, search.opamp, band.f, *options.tolerance));
        }
}
BENCHMARK(BM_ThirtySingleDesignsFloor)->Unit(benchmark::kMillisecond);

// On one thread, and with the bands side by side on every core (argument 0).
void BM_BankThirdOctaveE96WithTolerances(benchmark::State &state) {
    auto options = thirdOctaveE96();
    options.threads = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(design::designBank(options));
}
BENCHMARK(BM_BankThirdOctaveE96WithTolerances)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Crossovers and ripple, with a 500-point curve per band for a plot.
void BM_BankResponse(benchmark::State &state) {
    auto options = thirdOctaveE96();
    options.tolerance.reset();
    const auto bank = std::get<design::BankDesign>(design::designBank(options));
    for (auto _ : state)
        benchmark::DoNotOptimize(design::bankResponse(bank, 20, 25e3, 500));
}
BENCHMARK(BM_BankResponse)->Unit(benchmark::kMillisecond);

// Every band searched once more for each capacitor value of the range.
void BM_BankSharedCapacitors(benchmark::State &state) {
    design::BankOptions options;
    options.shareCapacitorsWithin = design::kCapacitorSharingLimit;
    for (auto _ : state)
        benchmark::DoNotOptimize(design::designBank(options));
}
BENCHMARK(BM_BankSharedCapacitors)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
