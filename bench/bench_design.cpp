// The design engine against its floors: a search against one analysis per
// combination it examines, Monte Carlo against the bare analyses of its
// samples, a response against its bare transfer evaluations. A whole design
// with tolerances, as the windows recompute it on a keystroke, against the
// 16 ms of one frame.

#include "design/search.h"
#include "design/tolerance.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

namespace {

using design::OpAmp;

const design::Target kTarget{1000, 1, 4};
const OpAmp kTl072{3e6, 1e5, 13e6};

struct Config {
    const char *series;
    bool opamp;
};

const Config kConfigs[] = {{"E24", false}, {"E96", false}, {"E192", false},
                           {"E24", true},  {"E96", true},  {"E192", true}};

design::SearchOptions optionsOf(const Config &c) {
    design::SearchOptions o;
    o.resistorSeries = design::findSeries(c.series);
    if (c.opamp)
        o.opamp = kTl072;
    return o;
}

void label(benchmark::State &state, const Config &c) {
    state.SetLabel(std::string(c.series) + (c.opamp ? " with TL072" : " ideal"));
}

void BM_Search(benchmark::State &state) {
    const auto &c = kConfigs[state.range(0)];
    const auto o = optionsOf(c);
    design::SearchStats stats;
    for (auto _ : state)
        benchmark::DoNotOptimize(design::search(kTarget, o, &stats));
    state.counters["examined"] = static_cast<double>(stats.examined);
    state.counters["combinations"] = static_cast<double>(stats.combinations);
    label(state, c);
}
BENCHMARK(BM_Search)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// The floor: one analysis (closed form, or the realised figures with the
// op-amp) for each combination the search examined, nothing else, on parts
// of the same kind (analysing the very combinations the search examined
// takes the same time). It leaves out the ranking errors, the first bound's
// exact parts, the windows and the index ranges the search walks, the
// series' values, and with an op-amp the closed form the search also works
// out for each combination, the bounds on the op-amp's shift near the target
// and the op-amp's Q at the highest Q the parts reach. The search works out
// the closed forms of its first bound's combinations, most of those it
// examines, a block at a time in vector code (closedForms), so with an ideal
// op-amp it may come closer to this floor than its walks alone would allow.
void BM_SearchFloor(benchmark::State &state) {
    const auto &c = kConfigs[state.range(0)];
    const auto o = optionsOf(c);
    design::SearchStats stats;
    design::search(kTarget, o, &stats);
    const auto res = design::seriesValues(*o.resistorSeries, o.rMin, o.rMax);
    std::vector<design::Parts> parts;
    for (long long i = 0; i < stats.examined; ++i)
        parts.push_back(
            design::Parts::equal(10e-9, res[static_cast<std::size_t>(i) % res.size()], 2e3, 130e3));
    for (auto _ : state)
        for (const auto &p : parts) {
            if (c.opamp)
                benchmark::DoNotOptimize(design::realised(p, o.opamp));
            else
                benchmark::DoNotOptimize(design::closedForm(p));
        }
    state.counters["examined"] = static_cast<double>(stats.examined);
    label(state, c);
}
BENCHMARK(BM_SearchFloor)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// With an ideal op-amp, the closed forms alone as the search's vector code
// works them out (closedForms), for as many combinations as it examined, in
// one block. Beside it the search shows what its walks and its ranking cost
// over the arithmetic itself; it leaves out all that BM_SearchFloor does.
void BM_SearchBlockFloor(benchmark::State &state) {
    const auto o = optionsOf(kConfigs[0]);
    design::SearchStats stats;
    design::search(kTarget, o, &stats);
    const auto res = design::seriesValues(*o.resistorSeries, o.rMin, o.rMax);
    const auto n = static_cast<std::size_t>(stats.examined);
    std::vector<double> r1(n), r2(n, 2e3), r3(n, 130e3), cap(n, 10e-9);
    for (std::size_t i = 0; i < n; ++i)
        r1[i] = res[i % res.size()];
    std::vector<double> f0(n), gain(n), q(n), fLow(n), fHigh(n);
    for (auto _ : state) {
        design::closedForms(n, {r1.data(), r2.data(), r3.data(), cap.data(), cap.data()},
                            {f0.data(), gain.data(), q.data(), fLow.data(), fHigh.data()});
        benchmark::ClobberMemory();
    }
    state.counters["examined"] = static_cast<double>(stats.examined);
    label(state, kConfigs[0]);
}
BENCHMARK(BM_SearchBlockFloor)->Unit(benchmark::kMicrosecond);

const design::Parts kDesign = design::Parts::equal(6.8e-9, 91e3, 3e3, 180e3);

void BM_MonteCarlo10k(benchmark::State &state) {
    const std::optional<OpAmp> opamp = state.range(0) ? std::optional(kTl072) : std::nullopt;
    for (auto _ : state)
        benchmark::DoNotOptimize(design::tolerance(kDesign, opamp, 1000, {1, 5, 10000, 1}));
    state.SetLabel(opamp ? "with TL072" : "ideal");
}
BENCHMARK(BM_MonteCarlo10k)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The floor: the figures and the level at f0 of 10,000 drawn part sets from
// the single-design analyses, a call each (closedForm, or realised with the
// op-amp, and transfer at the target), as a caller would make them. It leaves
// out the drawing, the 32 corners, the percentiles and the level's logarithm.
// The Monte Carlo analyses a block of samples at once in vector code (with
// an op-amp from the nominal design's roots), so it may come in under this;
// BM_MonteCarloBlockFloor below is that arithmetic alone.
void BM_MonteCarloFloor(benchmark::State &state) {
    const std::optional<OpAmp> opamp = state.range(0) ? std::optional(kTl072) : std::nullopt;
    std::mt19937_64 gen(1);
    auto jitter = [&](double v, double t) {
        return v * (1 + t * (2 * (static_cast<double>(gen() >> 11) * 0x1p-53) - 1));
    };
    std::vector<design::Parts> samples;
    for (int i = 0; i < 10000; ++i)
        samples.push_back({jitter(kDesign.c1, 0.05), jitter(kDesign.c2, 0.05),
                           jitter(kDesign.r1, 0.01), jitter(kDesign.r2, 0.01),
                           jitter(kDesign.r3, 0.01)});
    for (auto _ : state)
        for (const auto &p : samples) {
            if (opamp)
                benchmark::DoNotOptimize(design::realised(p, opamp));
            else
                benchmark::DoNotOptimize(design::closedForm(p));
            benchmark::DoNotOptimize(design::transfer(p, 1000, opamp));
        }
    state.SetLabel(opamp ? "with TL072" : "ideal");
}
BENCHMARK(BM_MonteCarloFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// With an op-amp, the Monte Carlo's own arithmetic alone: realisedNear over
// the same 10,000 part sets in blocks of 312, as it takes them. It leaves out
// the drawing, the 32 corners, the sets that do not settle (none here) and
// the percentiles.
void BM_MonteCarloBlockFloor(benchmark::State &state) {
    constexpr std::size_t kBlock = 312, kSamples = 10000;
    std::mt19937_64 gen(1);
    auto jitter = [&](double v, double t) {
        return v * (1 + t * (2 * (static_cast<double>(gen() >> 11) * 0x1p-53) - 1));
    };
    const std::array<double, 5> nominal = {kDesign.r1, kDesign.r2, kDesign.r3, kDesign.c1,
                                           kDesign.c2};
    std::array<std::vector<double>, 5> parts; // R1, R2, R3, C1, C2
    for (std::size_t i = 0; i < kSamples; ++i)
        for (std::size_t k = 0; k < 5; ++k)
            parts[k].push_back(jitter(nominal[k], k < 3 ? 0.01 : 0.05));
    std::vector<double> f0(kSamples), gain(kSamples), q(kSamples), level(kSamples);
    std::vector<unsigned char> settled(kSamples);
    for (auto _ : state)
        for (std::size_t at = 0; at < kSamples; at += kBlock)
            design::realisedNear(kDesign, kTl072, 1000, std::min(kBlock, kSamples - at),
                                 {parts[0].data() + at, parts[1].data() + at, parts[2].data() + at,
                                  parts[3].data() + at, parts[4].data() + at},
                                 {f0.data() + at, gain.data() + at, q.data() + at,
                                  level.data() + at, settled.data() + at});
    benchmark::DoNotOptimize(f0.data());
    state.SetLabel("with TL072");
}
BENCHMARK(BM_MonteCarloBlockFloor)->Unit(benchmark::kMicrosecond);

void BM_Response500(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(design::response(kDesign, kTl072, 100, 10e3, 500));
}
BENCHMARK(BM_Response500)->Unit(benchmark::kMicrosecond);

// The floor: the 500 transfer-function values alone from transfer(), at
// frequencies laid out beforehand. It leaves out the frequency grid, the
// decibels and the phase. The response sets the circuit's denominator up once
// and takes its logarithms and angles in vector code, so it may come in under
// this floor.
void BM_ResponseFloor(benchmark::State &state) {
    std::vector<double> f;
    for (int i = 0; i < 500; ++i)
        f.push_back(100 * std::pow(100.0, i / 499.0));
    for (auto _ : state)
        for (double x : f)
            benchmark::DoNotOptimize(design::transfer(kDesign, x, kTl072));
}
BENCHMARK(BM_ResponseFloor)->Unit(benchmark::kMicrosecond);

// Every design within 10%, as ranking by noise asks for (some 34,000 of E96
// resistors on E24 capacitors), beside the default five: the long list's
// cost should grow with its length, not with its square.
void BM_SearchEveryDesignWithin10Percent(benchmark::State &state) {
    design::SearchOptions o;
    o.resistorSeries = design::findSeries("E96");
    o.capacitorSeries = design::findSeries("E24");
    o.rMin = 1e3, o.rMax = 1e6, o.capMin = 1e-9, o.capMax = 100e-9;
    o.maxError = 0.1;
    o.count = state.range(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(design::search(kTarget, o));
}
BENCHMARK(BM_SearchEveryDesignWithin10Percent)
    ->Arg(5)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// What a design window recomputes on a keystroke: the default search with an
// op-amp, the best design's tolerances (10,000 samples), sensitivities and
// op-amp limits. Its budget is one frame, 16 ms.
void BM_WholeDesign(benchmark::State &state) {
    design::SearchOptions o;
    o.opamp = kTl072;
    for (auto _ : state) {
        const auto found = std::get<std::vector<design::Candidate>>(design::search(kTarget, o));
        const auto &best = found.front().parts;
        benchmark::DoNotOptimize(design::tolerance(best, o.opamp, kTarget.f0, {}));
        benchmark::DoNotOptimize(design::sensitivities(best, o.opamp));
        benchmark::DoNotOptimize(design::leastGbw(best));
        benchmark::DoNotOptimize(
            design::slewLimitedAmplitude(kTl072.slewRate, found.front().withOpAmp->f0));
    }
}
BENCHMARK(BM_WholeDesign)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
