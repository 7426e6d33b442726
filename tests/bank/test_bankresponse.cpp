// The bank's response: crossovers and ripple against a brute-force scan of
// the same transfer functions, and the curves on the grid they were asked for.

#include "design/bank.h"
#include "design/circuit.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using design::BandSystem;
using design::BankDesign;

double db(double magnitude) {
    return 20 * std::log10(magnitude);
}

BankDesign designed(const design::BankOptions &options) {
    auto bank = design::designBank(options);
    if (const auto *failure = std::get_if<design::Failure>(&bank))
        ADD_FAILURE() << failure->message;
    return std::get<BankDesign>(std::move(bank));
}

// Brute force over a fine log grid: much slower, no refinement.
struct Scan {
    double envelopeRipple, sumRipple;
    std::vector<double> crossovers;
};
Scan scan(const BankDesign &bank, int points) {
    const double from = bank.bands.front().target.f0, to = bank.bands.back().target.f0;
    double eMax = -HUGE_VAL, eMin = HUGE_VAL, sMax = -HUGE_VAL, sMin = HUGE_VAL;
    std::vector<double> crossovers(bank.bands.size() - 1);
    std::vector<double> closest(bank.bands.size() - 1, HUGE_VAL);
    for (int i = 0; i < points; ++i) {
        const double f = from * std::pow(to / from, i / (points - 1.0));
        std::vector<double> m;
        std::complex<double> sum = 0;
        for (const auto &b : bank.bands) {
            const auto h = design::transfer(b.design.parts, f, bank.opamp);
            m.push_back(std::abs(h));
            sum += h;
        }
        const double e = db(*std::max_element(m.begin(), m.end()));
        eMax = std::max(eMax, e);
        eMin = std::min(eMin, e);
        sMax = std::max(sMax, db(std::abs(sum)));
        sMin = std::min(sMin, db(std::abs(sum)));
        for (std::size_t j = 0; j + 1 < m.size(); ++j)
            if (f > bank.bands[j].target.f0 && f < bank.bands[j + 1].target.f0 &&
                std::abs(db(m[j]) - db(m[j + 1])) < closest[j]) {
                closest[j] = std::abs(db(m[j]) - db(m[j + 1]));
                crossovers[j] = (db(m[j]) + db(m[j + 1])) / 2 - db(bank.gain);
            }
    }
    return {eMax - eMin, sMax - sMin, crossovers};
}

struct ResponseCase {
    const char *name;
    design::BankOptions options;
};
void PrintTo(const ResponseCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<ResponseCase> responseCases() {
    std::vector<ResponseCase> cases;
    design::BankOptions o;
    o.system = BandSystem::Octave;
    cases.push_back({"octave", o});
    o.system = BandSystem::HalfOctave;
    o.crossoverDb = -1;
    o.gain = 3;
    cases.push_back({"half_1db_gain_3", o});
    o = {};
    o.first = std::get<design::Band>(design::findBand(BandSystem::ThirdOctave, "4k0", '.'));
    o.search.opamp = design::OpAmp{1e6, 1e5, 0};
    cases.push_back({"third_slow_opamp", o});
    return cases;
}

class BankFigures : public testing::TestWithParam<ResponseCase> {};

// The refined figures agree with the scan, and never lie inside its range:
// a scan can only miss the true extremes, not overshoot them. At the
// envelope's kinks (about 10 dB per unit of ln f) the scan's step of 3e-5
// misses by up to 2e-4 dB.
TEST_P(BankFigures, AgreeWithABruteForceScan) {
    const BankDesign bank = designed(GetParam().options);
    const auto response = design::bankResponse(bank, 20, 20e3, 50);
    const Scan brute = scan(bank, 200000);
    EXPECT_GE(response.envelopeRippleDb, brute.envelopeRipple - 1e-9);
    EXPECT_NEAR(response.envelopeRippleDb, brute.envelopeRipple, 2e-4);
    EXPECT_GE(response.sumRippleDb, brute.sumRipple - 1e-9);
    EXPECT_NEAR(response.sumRippleDb, brute.sumRipple, 2e-4);
    ASSERT_EQ(response.crossoverDb.size(), bank.bands.size() - 1);
    for (std::size_t i = 0; i < brute.crossovers.size(); ++i)
        EXPECT_NEAR(response.crossoverDb[i], brute.crossovers[i], 1e-3) << i;
}

INSTANTIATE_TEST_SUITE_P(Banks, BankFigures, testing::ValuesIn(responseCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Designed for a crossover level, a bank of buyable parts meets close to it.
TEST(BankFigures, CrossoversNearTheDesignLevel) {
    for (double level : {-3.0, -6.0}) {
        design::BankOptions o;
        o.system = BandSystem::Octave;
        o.crossoverDb = level;
        o.search.resistorSeries = design::findSeries("E96");
        const auto response = design::bankResponse(designed(o), 20, 20e3, 10);
        for (double crossover : response.crossoverDb)
            EXPECT_NEAR(crossover, level, 0.1);
    }
}

TEST(BankResponse, CurvesOnTheRequestedGrid) {
    design::BankOptions o;
    o.system = BandSystem::Octave;
    const BankDesign bank = designed(o);
    const auto response = design::bankResponse(bank, 10, 40e3, 301);
    ASSERT_EQ(response.f.size(), 301u);
    EXPECT_DOUBLE_EQ(response.f.front(), 10);
    EXPECT_DOUBLE_EQ(response.f.back(), 40e3);
    ASSERT_EQ(response.bandDb.size(), bank.bands.size());
    ASSERT_EQ(response.envelopeDb.size(), 301u);
    ASSERT_EQ(response.sumDb.size(), 301u);
    for (std::size_t i = 0; i < response.f.size(); ++i) {
        double largest = -HUGE_VAL;
        std::complex<double> sum = 0;
        for (std::size_t b = 0; b < bank.bands.size(); ++b) {
            const auto h = design::transfer(bank.bands[b].design.parts, response.f[i], bank.opamp);
            EXPECT_NEAR(response.bandDb[b][i], db(std::abs(h)), 1e-9);
            largest = std::max(largest, db(std::abs(h)));
            sum += h;
        }
        EXPECT_NEAR(response.envelopeDb[i], largest, 1e-9);
        EXPECT_NEAR(response.sumDb[i], db(std::abs(sum)), 1e-9);
    }
}

} // namespace
