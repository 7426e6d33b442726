// The noise engine against closed forms: the noise gains at f0 with an ideal
// op-amp, the noise bandwidth (pi / 2) f0 / Q of the bandpass terms, and
// the integral against a dense sum. ngspice checks the densities themselves
// (test_spice).

#include "design/noise.h"
#include "tests/design/cascadefixture.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <string>

namespace {

using design::NoiseSource;
using design::OpAmp;
using design::OpAmpNoise;
using design::Parts;

struct NoiseCase {
    const char *name;
    Parts parts;
};

void PrintTo(const NoiseCase &c, std::ostream *os) {
    *os << c.name;
}

// Q 0.7, 4 and 20 at 1 kHz, and a sharp one at 20 kHz.
const NoiseCase kCases[] = {
    {"q0_7", Parts::equal(10e-9, 22e3, 22e3, 22e3)},
    {"q4", Parts::equal(10e-9, 62e3, 2e3, 130e3)},
    {"q20", Parts::equal(10e-9, 33e3, 400, 620e3)},
    {"q40_20k", Parts::equal(1e-9, 100e3, 30, 8.2e6)},
};

constexpr OpAmpNoise kNoisy{10e-9, 1e-12, 0};

double fourKT() {
    return 4 * design::kBoltzmann * design::kRoomTemperature;
}

class Noise : public testing::TestWithParam<NoiseCase> {};

// R1's |H|, R2's (R1 / R2) |H|, R3's and in's (through R3) sqrt(1 + Q^2),
// en's 1 + 2 Q^2.
TEST_P(Noise, GainsAtF0AreTheClosedForms) {
    const Parts &p = GetParam().parts;
    const auto ideal = design::closedForm(p);
    const auto d = design::noiseDensity(p, ideal.f0, std::nullopt, kNoisy);
    const double q = ideal.q, h = ideal.gain;
    const double r3Gain = std::sqrt(1 + q * q);
    const double want[] = {std::sqrt(fourKT() * p.r1) * h,
                           std::sqrt(fourKT() * p.r2) * p.r1 / p.r2 * h,
                           std::sqrt(fourKT() * p.r3) * r3Gain, kNoisy.en * (1 + 2 * q * q),
                           kNoisy.in * p.r3 * r3Gain};
    for (std::size_t i = 0; i < design::kNoiseSources; ++i)
        EXPECT_NEAR(d.source[i] / want[i], 1, 1e-12)
            << design::noiseSourceName(static_cast<NoiseSource>(i));
    EXPECT_NEAR(d.total(),
                std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2] +
                          want[3] * want[3] + want[4] * want[4]),
                1e-12 * d.total());
}

// R1's and R2's noise pass through the bandpass itself: over all frequencies
// their power is the peak density squared times (pi / 2) f0 / Q. From f0 / 1e4
// to 1e4 f0 the tails left out are 1 / (Q^2 10^4) of f0 above and far less
// below.
TEST_P(Noise, BandpassTermsIntegrateToTheNoiseBandwidth) {
    const Parts &p = GetParam().parts;
    const auto ideal = design::closedForm(p);
    const auto rms = design::integratedNoise(p, std::nullopt, {}, ideal.f0 * 1e-4, ideal.f0 * 1e4);
    const double bandwidth = std::numbers::pi / 2 * ideal.f0 / ideal.q;
    const double tail = ideal.f0 / (ideal.q * ideal.q * 1e4);
    const double h = ideal.gain;
    const double r1 = fourKT() * p.r1 * h * h, r2 = r1 * p.r1 / p.r2;
    EXPECT_NEAR(rms[0] * rms[0] / (r1 * (bandwidth - tail)), 1, 1e-6);
    EXPECT_NEAR(rms[1] * rms[1] / (r2 * (bandwidth - tail)), 1, 1e-6);
}

// Every source, a single-pole op-amp and a 1/f corner, over the default band:
// the adaptive rule against a trapezoid sum on 300k points.
TEST_P(Noise, IntegralMatchesADenseSum) {
    const Parts &p = GetParam().parts;
    const OpAmp op{1e6, 1e5, 0};
    const OpAmpNoise noisy{10e-9, 1e-12, 200};
    const double f0 = design::closedForm(p).f0;
    const auto rms = design::integratedNoise(p, op, noisy, f0 / 10, f0 * 10);
    constexpr int n = 300'000;
    std::array<double, design::kNoiseSources> dense{};
    const double step = std::log(100.0) / n;
    for (int i = 0; i <= n; ++i) {
        const double f = f0 / 10 * std::exp(step * i);
        const auto d = design::noiseDensity(p, f, op, noisy);
        const double w = (i == 0 || i == n ? 0.5 : 1.0) * step * f;
        for (std::size_t s = 0; s < dense.size(); ++s)
            dense[s] += w * d.source[s] * d.source[s];
    }
    for (std::size_t s = 0; s < dense.size(); ++s)
        EXPECT_NEAR(rms[s] * rms[s] / dense[s], 1, 1e-6)
            << design::noiseSourceName(static_cast<NoiseSource>(s));
}

INSTANTIATE_TEST_SUITE_P(Designs, Noise, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The report's figures from its parts: input-referred noise, SNR and the
// dynamic range, where the slew rate may cap the swing.
TEST(NoiseReport, FiguresFollowFromTheIntegral) {
    const Parts p = Parts::equal(10e-9, 62e3, 2e3, 130e3);
    const OpAmp slow{3e6, 1e5, 0.1e6}; // 0.1 V/us: 15.9 V peak at 1 kHz
    design::NoiseOptions o;
    o.opamp = {18e-9, 0.01e-12, 0};
    o.signal = 0.1;
    o.swing = 13.5;
    const auto r = design::noise(p, slow, o);
    ASSERT_TRUE(r);
    const auto fig = design::realised(p, slow);
    EXPECT_DOUBLE_EQ(r->f0, fig->f0);
    EXPECT_DOUBLE_EQ(r->from, fig->f0 / 10);
    EXPECT_DOUBLE_EQ(r->to, fig->f0 * 10);
    double power = 0;
    for (double v : r->integrated)
        power += v * v;
    EXPECT_DOUBLE_EQ(r->total, std::sqrt(power));
    EXPECT_DOUBLE_EQ(r->inputReferred, r->total / fig->gain);
    EXPECT_NEAR(*r->snrDb, 20 * std::log10(0.1 / r->inputReferred), 1e-12);
    EXPECT_NEAR(*r->dynamicRangeDb, 20 * std::log10(13.5 / std::sqrt(2.0) / r->total), 1e-12);

    o.from = 900;
    o.to = 1100;
    const OpAmp slewing{3e6, 1e5, 0.05e6}; // 7.96 V peak at 1 kHz, below the swing
    const auto narrow = design::noise(p, slewing, o);
    ASSERT_TRUE(narrow);
    EXPECT_LT(narrow->total, r->total);
    const double peak = design::slewLimitedAmplitude(0.05e6, narrow->f0);
    EXPECT_NEAR(*narrow->dynamicRangeDb, 20 * std::log10(peak / std::sqrt(2.0) / narrow->total),
                1e-12);

    o.signal = 0;
    o.swing = 0;
    const auto bare = design::noise(p, slow, o);
    EXPECT_FALSE(bare->snrDb);
    EXPECT_FALSE(bare->dynamicRangeDb);
    o.from = 2000;
    o.to = 1000;
    EXPECT_FALSE(design::noise(p, slow, o));
}

design::CascadeDesign cascade(design::Response response, int order, double f1, double f2,
                              const OpAmp &op) {
    return std::get<design::CascadeDesign>(designtest::cascade(response, order, f1, f2, op));
}

// One stage is the single design: its noise over the same band is noise()'s,
// source by source, and referred to the same gain.
TEST(CascadeNoise, OneStageIsTheSingleDesign) {
    const OpAmp op{3e6, 1e5, 0};
    const auto d = cascade(design::Response::Butterworth, 1, 891.251, 1122.018, op);
    design::NoiseOptions o;
    o.opamp = {18e-9, 1e-12, 100};
    o.from = 100;
    o.to = 10e3;
    const auto chain = design::cascadeNoise(d, o);
    const auto single = design::noise(d.stages[0].design().parts, op, o);
    ASSERT_TRUE(chain && single);
    ASSERT_EQ(chain->stages.size(), 1u);
    for (std::size_t k = 0; k < design::kNoiseSources; ++k) {
        EXPECT_NEAR(chain->integrated[k] / single->integrated[k], 1, 1e-12) << k;
        EXPECT_EQ(chain->stages[0].integrated[k], chain->integrated[k]);
    }
    const auto density =
        design::noiseDensity(d.stages[0].design().parts, 1234, op, o.opamp).total();
    EXPECT_NEAR(design::cascadeNoiseDensity(d, 1234, o.opamp)[0].total() / density, 1, 1e-14);
    EXPECT_NEAR(chain->inputReferred, chain->total / d.chain.gainAtF0, 1e-20);
}

// Three stages with a noisy single-pole op-amp: every stage's every source
// integrated against a trapezoid sum on 200k points of the densities, over
// the default band F1 / 10 to 10 F2; the SNR from the chain's gain and the
// dynamic range from the swing less the headroom.
TEST(CascadeNoise, IntegralMatchesADenseSum) {
    const auto d = cascade(design::Response::Chebyshev, 3, 707.946, 1412.538, OpAmp{1e6, 1e5, 0});
    design::NoiseOptions o;
    o.opamp = {10e-9, 2e-12, 300};
    o.signal = 0.2;
    o.swing = 10;
    const auto r = design::cascadeNoise(d, o);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->from, d.target.f1 / 10);
    EXPECT_DOUBLE_EQ(r->to, d.target.f2 * 10);
    constexpr int n = 200'000;
    std::vector<std::array<double, design::kNoiseSources>> dense(3);
    const double step = std::log(r->to / r->from) / n;
    for (int i = 0; i <= n; ++i) {
        const double f = r->from * std::exp(step * i);
        const double w = (i == 0 || i == n ? 0.5 : 1.0) * step * f;
        const auto stages = design::cascadeNoiseDensity(d, f, o.opamp);
        for (std::size_t s = 0; s < 3; ++s)
            for (std::size_t k = 0; k < design::kNoiseSources; ++k)
                dense[s][k] += w * stages[s].source[k] * stages[s].source[k];
    }
    double all = 0;
    for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t k = 0; k < design::kNoiseSources; ++k) {
            EXPECT_NEAR(r->stages[s].integrated[k] * r->stages[s].integrated[k] / dense[s][k], 1,
                        1e-6)
                << "stage " << s + 1 << ", " << k;
            all += dense[s][k];
        }
    EXPECT_NEAR(r->total / std::sqrt(all), 1, 1e-6);
    EXPECT_NEAR(*r->snrDb, 20 * std::log10(0.2 * d.chain.gainAtF0 / r->total), 1e-12);
    const double peak = 10 / std::pow(10.0, d.headroomDb / 20);
    EXPECT_NEAR(*r->dynamicRangeDb, 20 * std::log10(peak / std::sqrt(2.0) / r->total), 1e-12);
    o.from = 2000;
    o.to = 1000;
    EXPECT_FALSE(design::cascadeNoise(d, o));
}

// Every band of a bank has its noise through one call: a one-stage band's
// is noise()'s of its parts with the bank's op-amp, a cascade's (several
// stages, or one of a class) cascadeNoise()'s with every stage, each over
// its own default band unless one is given.
struct BankNoiseCase {
    const char *name;
    int order;
    std::optional<design::FilterClass> filterClass;
};

void PrintTo(const BankNoiseCase &c, std::ostream *os) {
    *os << c.name;
}

class BankNoise : public testing::TestWithParam<BankNoiseCase> {};

TEST_P(BankNoise, EveryBandHasItsOwn) {
    design::BankOptions options;
    options.system = design::BandSystem::Octave;
    options.first = std::get<design::Band>(design::findBand(options.system, "1k0", '.'));
    options.last = std::get<design::Band>(design::findBand(options.system, "2k0", '.'));
    options.order = GetParam().order;
    options.filterClass = GetParam().filterClass;
    options.search.opamp = OpAmp{1e6, 1e5, 0.5e6};
    const auto bank = std::get<design::BankDesign>(design::designBank(options));
    design::NoiseOptions o;
    o.opamp = {10e-9, 2e-12, 300};
    o.swing = 10;
    for (const bool given : {false, true}) {
        if (given) {
            o.from = 300;
            o.to = 8000;
        }
        const auto all = design::bankNoise(bank, o);
        ASSERT_EQ(all.size(), bank.bands.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto &band = bank.bands[i];
            ASSERT_TRUE(all[i]) << band.band.label;
            const auto &got = *all[i];
            // A cascade's stages, and the figures both kinds have.
            std::optional<design::NoiseReport> want;
            if (band.cascade) {
                const auto chain = design::cascadeNoise(*band.cascade, o);
                ASSERT_TRUE(chain);
                ASSERT_EQ(got.stages.size(), band.cascade->stages.size());
                for (std::size_t s = 0; s < got.stages.size(); ++s)
                    EXPECT_EQ(got.stages[s].integrated, chain->stages[s].integrated);
                want = *chain;
            } else {
                want = design::noise(band.design.parts, bank.opamp, o);
                ASSERT_TRUE(want);
                EXPECT_TRUE(got.stages.empty());
            }
            const double from = band.cascade ? band.cascade->target.f1 / 10 : want->f0 / 10;
            EXPECT_EQ(got.from, given ? 300 : from) << band.band.label;
            EXPECT_EQ(got.total, want->total) << band.band.label;
            EXPECT_EQ(got.integrated, want->integrated);
            EXPECT_EQ(got.dynamicRangeDb, want->dynamicRangeDb);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Banks, BankNoise,
                         testing::Values(BankNoiseCase{"one_stage", 1, std::nullopt},
                                         BankNoiseCase{"cascades", 2, std::nullopt},
                                         BankNoiseCase{"class_one_stage", 1,
                                                       design::FilterClass::Two}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The ranking by noise against the designs themselves: search() lists every
// design within the limit best first, noise() gives each its noise, and the
// quietest come first, equal noise to the smaller error. Where more lie
// within the limit than the ranking takes, it takes the best by error and
// says so; where exactly as many lie within, it took them all.
struct QuietCase {
    const char *name;
    const char *series;
    double maxError;
    // How many designs the ranking takes: this many fewer than lie within
    // the limit (negative: more than lie within).
    long long fewer;
};
void PrintTo(const QuietCase &c, std::ostream *os) {
    *os << c.name;
}

class Quietest : public testing::TestWithParam<QuietCase> {};

TEST_P(Quietest, RanksTheBestByErrorAndSaysWhenThereAreMore) {
    const auto &c = GetParam();
    const design::Target target{1000, 1, 4};
    design::SearchOptions search;
    search.resistorSeries = design::findSeries(c.series);
    search.count = 4;
    design::NoiseOptions noise;
    noise.opamp = kNoisy;
    noise.from = 100;
    noise.to = 10e3;
    design::SearchOptions every = search;
    every.count = 1'000'000;
    every.maxError = c.maxError;
    const auto within = std::get<std::vector<design::Candidate>>(design::search(target, every));
    ASSERT_GT(static_cast<long long>(within.size()), c.fewer + 20);
    const auto takes = static_cast<std::size_t>(static_cast<long long>(within.size()) - c.fewer);

    design::QuietCoverage coverage;
    const auto found = design::quietest(target, search, noise, c.maxError, &coverage, takes);
    const auto &quiet = std::get<std::vector<design::QuietDesign>>(found);
    const std::size_t ranked = std::min(takes, within.size());
    EXPECT_EQ(coverage.ranked, ranked);
    EXPECT_EQ(coverage.capped, c.fewer > 0);

    std::vector<std::pair<double, std::size_t>> want;
    for (std::size_t i = 0; i < ranked; ++i)
        want.emplace_back(design::noise(within[i].parts, std::nullopt, noise)->total, i);
    std::stable_sort(want.begin(), want.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    ASSERT_EQ(quiet.size(), 4u);
    for (std::size_t k = 0; k < quiet.size(); ++k) {
        const auto &w = within[want[k].second];
        EXPECT_EQ(quiet[k].design.parts.c1, w.parts.c1) << k;
        EXPECT_EQ(quiet[k].design.parts.r1, w.parts.r1) << k;
        EXPECT_EQ(quiet[k].design.parts.r3, w.parts.r3) << k;
        EXPECT_EQ(quiet[k].noise.total, want[k].first) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranking, Quietest,
    testing::Values(QuietCase{"all_within", "E24", 0.1, -1},
                    QuietCase{"exactly_all", "E24", 0.1, 0},
                    QuietCase{"all_but_one", "E48", 0.05, 1},
                    QuietCase{"a_tenth_by_error", "E96", 0.05, 970},
                    // 24,190 designs: enough to share the integrals among the cores.
                    QuietCase{"many", "E192", 0.07, -1}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
