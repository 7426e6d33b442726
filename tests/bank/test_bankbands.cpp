// The band systems: their exact centres, finding a band by label or
// frequency, and the Q for a crossover level, checked on the real circuit.

#include "design/bank.h"
#include "design/circuit.h"
#include "design/search.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using design::Band;
using design::BandSystem;
using design::Failure;

// Exact mid-band frequencies of the base-10 system as the standards tabulate
// them (to the digits given there).
struct CentreCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within the suite.
    const char *name;
    BandSystem system;
    const char *label;
    double f;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CentreCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const CentreCase &c, std::ostream *os) {
    *os << c.name;
}

class BandCentre : public testing::TestWithParam<CentreCase> {};

// Searches the whole list for the label instead of indexing, so a case does not depend on a band's
// position.
TEST_P(BandCentre, IsTheExactMidBandFrequency) {
    const auto &c = GetParam();
    for (const Band &band : design::bands(c.system))
        if (band.label == c.label) {
            // The tolerance is relative. The table's ten significant digits are off by at most
            // 5e-10 of the value, which leaves a margin of ten even at 25 Hz.
            EXPECT_NEAR(band.f, c.f, 5e-9 * c.f);
            return;
        }
    // Reached only when the loop ends without a match. Otherwise a missing or renamed label would
    // pass without checking anything.
    ADD_FAILURE() << "no band " << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Systems, BandCentre,
    testing::Values(CentreCase{"third_25", BandSystem::ThirdOctave, "25", 25.11886432},
                    CentreCase{"third_31", BandSystem::ThirdOctave, "31", 31.62277660},
                    CentreCase{"third_1k0", BandSystem::ThirdOctave, "1k0", 1000},
                    CentreCase{"third_1k2", BandSystem::ThirdOctave, "1k2", 1258.925412},
                    CentreCase{"third_3k2", BandSystem::ThirdOctave, "3k2", 3162.277660},
                    CentreCase{"third_20k", BandSystem::ThirdOctave, "20k", 19952.62315},
                    CentreCase{"half_44", BandSystem::HalfOctave, "44", 44.66835922},
                    CentreCase{"half_87", BandSystem::HalfOctave, "87", 89.12509381},
                    CentreCase{"half_11k", BandSystem::HalfOctave, "11k", 11220.18454},
                    CentreCase{"octave_31", BandSystem::Octave, "31", 31.62277660},
                    CentreCase{"octave_16k", BandSystem::Octave, "16k", 15848.93192}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Bands, SpanAndCountOfEachSystem) {
    const auto third = design::bands(BandSystem::ThirdOctave);
    const auto half = design::bands(BandSystem::HalfOctave);
    const auto octave = design::bands(BandSystem::Octave);
    // The sizes follow from the end points: 25 to 20k is 10^1.4 to 10^4.3, or 29 steps of 0.1 in
    // the exponent and so 30 bands. From 31 to 16k is 2.7, giving 18 steps of 0.15 or 9 steps of
    // 0.3. These are ASSERTs because front() and back() on an empty list would be undefined.
    ASSERT_EQ(third.size(), 30u);
    ASSERT_EQ(half.size(), 19u);
    ASSERT_EQ(octave.size(), 10u);
    EXPECT_EQ(third.front().label, "25");
    EXPECT_EQ(third.back().label, "20k");
    EXPECT_EQ(half.front().label, "31");
    EXPECT_EQ(half.back().label, "16k");
    EXPECT_EQ(octave.front().label, "31");
    EXPECT_EQ(octave.back().label, "16k");
}

// An octave band is every second half-octave band and every third
// third-octave band: same label, same frequency to the bit, rising steadily.
TEST(Bands, CoarserSystemsAreEveryNthBandOfTheFiner) {
    const auto third = design::bands(BandSystem::ThirdOctave);
    const auto half = design::bands(BandSystem::HalfOctave);
    const auto octave = design::bands(BandSystem::Octave);
    for (std::size_t i = 0; i < octave.size(); ++i) {
        // With ten octave bands i ends at 9, which reaches half[18], the last one, and third[28],
        // the last but one, since 20k has no octave counterpart.
        const Band &h = half[2 * i];
        const Band &t = third[3 * i + 1]; // the third-octave list starts one band lower, at 25
        EXPECT_EQ(octave[i].label, h.label);
        EXPECT_EQ(octave[i].label, t.label);
        // EXPECT_EQ on doubles is deliberate: centres built up by repeated multiplication in each
        // system would pick up different rounding and fail here.
        EXPECT_EQ(octave[i].f, h.f) << octave[i].label;
        EXPECT_EQ(octave[i].f, t.f) << octave[i].label;
    }
    for (BandSystem system :
         {BandSystem::Octave, BandSystem::HalfOctave, BandSystem::ThirdOctave}) {
        const auto all = design::bands(system);
        for (std::size_t i = 1; i < all.size(); ++i) {
            // Within one system k is a consecutive index, with no gaps or repeats.
            EXPECT_EQ(all[i].k, all[i - 1].k + 1);
            EXPECT_NEAR(all[i].f / all[i - 1].f, design::bandRatio(system), 1e-12);
        }
    }
}

TEST(Bands, SystemFromItsNumber) {
    // The number is the count of bands to an octave. Anything outside 1 to 3 has to give an empty
    // result, not a default system.
    EXPECT_EQ(design::bandSystem(1), BandSystem::Octave);
    EXPECT_EQ(design::bandSystem(2), BandSystem::HalfOctave);
    EXPECT_EQ(design::bandSystem(3), BandSystem::ThirdOctave);
    EXPECT_FALSE(design::bandSystem(0));
    EXPECT_FALSE(design::bandSystem(4));
    EXPECT_FALSE(design::bandSystem(-1));
}

// Exactly one of label and message is set in a case; the test branches on label alone.
struct FindCase {
    const char *name;
    BandSystem system;
    const char *text;
    // The decimal separator the text is read with. A text using the other one is refused, as the
    // wrong_separator case shows.
    char separator;
    const char *label;   // the band found, or null
    const char *message; // or the failure
};
void PrintTo(const FindCase &c, std::ostream *os) {
    *os << c.name;
}

class FindBand : public testing::TestWithParam<FindCase> {};

TEST_P(FindBand, ByLabelOrFrequency) {
    const auto &c = GetParam();
    const auto found = design::findBand(c.system, c.text, c.separator);
    if (c.label) {
        // ASSERT, since the std::get below would throw on the wrong alternative. The streamed
        // std::get runs only on failure, when the result holds the other alternative.
        ASSERT_TRUE(std::holds_alternative<Band>(found)) << std::get<Failure>(found).message;
        EXPECT_EQ(std::get<Band>(found).label, c.label);
    } else {
        ASSERT_TRUE(std::holds_alternative<Failure>(found)) << std::get<Band>(found).label;
        // Compares the whole message, so any rewording in findBand has to be repeated in the table
        // below.
        EXPECT_EQ(std::get<Failure>(found).message, c.message);
    }
}

constexpr auto kThird = BandSystem::ThirdOctave;
constexpr auto kHalf = BandSystem::HalfOctave;
constexpr auto kOctave = BandSystem::Octave;

// A frequency need not be exact: 1250 finds 1k2, whose centre is 1258.9. But 2k2, or 2200 Hz, lies
// too far from both 1995 and 2512 and is refused with both neighbours named. 20 counts as below
// the range although a further third-octave step down would land near it, and 0 is refused as no
// frequency at all, not as too low.
INSTANTIATE_TEST_SUITE_P(
    Texts, FindBand,
    testing::Values(
        FindCase{"label", kThird, "1k0", '.', "1k0", nullptr},
        FindCase{"label_capital_k", kThird, "12K", '.', "12k", nullptr},
        FindCase{"label_half", kHalf, "87", '.', "87", nullptr},
        FindCase{"hertz", kThird, "1000", '.', "1k0", nullptr},
        FindCase{"prefix", kOctave, "2k", '.', "2k0", nullptr},
        FindCase{"rounded_centre", kThird, "1250", '.', "1k2", nullptr},
        FindCase{"exact_centre", kHalf, "89.125", '.', "87", nullptr},
        FindCase{"decimal_comma", kThird, "31,5", ',', "31", nullptr},
        FindCase{"prefix_decimal", kThird, "12.5k", '.', "12k", nullptr},
        FindCase{"between_bands", kThird, "2k2", '.', nullptr,
                 "\"2k2\" is no band of the 1/3-octave system; the nearest are 2k0 and 2k5."},
        FindCase{"label_of_another_system", kHalf, "1k2", '.', nullptr,
                 "\"1k2\" is no band of the 1/2-octave system; the nearest are 1k0 and 1k4."},
        FindCase{"octave_between", kOctave, "700", '.', nullptr,
                 "\"700\" is no band of the octave system; the nearest are 500 and 1k0."},
        FindCase{"below", kThird, "20", '.', nullptr,
                 "\"20\" is below the lowest band; the 1/3-octave bands run from 25 to 20k."},
        FindCase{"above", kOctave, "20k", '.', nullptr,
                 "\"20k\" is above the highest band; the octave bands run from 31 to 16k."},
        FindCase{"not_a_number", kThird, "mid", '.', nullptr,
                 "\"mid\" is neither a band nor a frequency; the 1/3-octave bands run from 25 "
                 "to 20k."},
        FindCase{"wrong_separator", kThird, "31.5", ',', nullptr,
                 "\"31.5\" is neither a band nor a frequency; the 1/3-octave bands run from 25 "
                 "to 20k."},
        FindCase{"zero", kThird, "0", '.', nullptr,
                 "\"0\" is neither a band nor a frequency; the 1/3-octave bands run from 25 to "
                 "20k."}),
    [](const auto &info) { return std::string(info.param.name); });

// Each label read as a number ("1k2" is 1200 Hz, "87" is 87 Hz) is a
// frequency that finds its own band, in every system.
TEST(FindBand, EveryLabelsValueFindsItsBand) {
    for (BandSystem system : {kOctave, kHalf, kThird})
        for (const Band &band : design::bands(system)) {
            std::string hertz(band.label);
            // Turns the k into a decimal point and an exponent: "1k2" becomes "1.2e3" and "20k"
            // becomes "20e3", with no point when nothing follows the k. The result no longer looks
            // like a label, so it must be matched by value. Labels without a k stay as they are.
            if (const auto k = hertz.find('k'); k != std::string::npos)
                hertz = hertz.substr(0, k) +
                        (k + 1 < hertz.size() ? "." + hertz.substr(k + 1) : "") + "e3";
            const auto found = design::findBand(system, hertz, '.');
            ASSERT_TRUE(std::holds_alternative<Band>(found))
                << hertz << ": " << std::get<Failure>(found).message;
            EXPECT_EQ(std::get<Band>(found).label, band.label) << hertz;
        }
}

TEST(BankQ, HalfPowerQOfEachSystem) {
    // At the midpoint of two bands with ratio r the detuning is d = sqrt(r) - 1/sqrt(r), and half
    // power needs Q = 1/d. For the octave r = 10^0.3, so d = 1.4125 - 0.7080 = 0.7046 and Q =
    // 1.42.
    EXPECT_NEAR(design::halfPowerQ(kOctave), 1.42, 0.005);
    EXPECT_NEAR(design::halfPowerQ(kHalf), 2.88, 0.005);
    EXPECT_NEAR(design::halfPowerQ(kThird), 4.33, 0.005);
    // The level is relative to the band's peak, so it must be negative: no Q makes neighbours meet
    // at or above their own peaks.
    EXPECT_FALSE(design::crossoverQ(kThird, 0));
    EXPECT_FALSE(design::crossoverQ(kThird, 1));
    // NaN compares false with everything, so a plain test for levelDb >= 0 would let it through.
    EXPECT_FALSE(design::crossoverQ(kThird, std::nan("")));
}

// Two neighbouring bands built with the exact parts for a Q meet at the level
// that Q was chosen for: checked on the circuit's transfer function, at the
// geometric midpoint of the two centres.
struct CrossCase {
    const char *name;
    BandSystem system;
    // Zero is free to serve as the marker because crossoverQ refuses it as a level.
    double levelDb; // 0 here: the half-power Q
};
void PrintTo(const CrossCase &c, std::ostream *os) {
    *os << c.name;
}

class CrossoverLevel : public testing::TestWithParam<CrossCase> {};

TEST_P(CrossoverLevel, NeighboursMeetThere) {
    const auto &c = GetParam();
    const double q = c.levelDb == 0 ? design::halfPowerQ(c.system)
                                    : design::crossoverQ(c.system, c.levelDb).value();
    // Half power is -3.0103 dB; a rounded -3 would miss the 1e-9 tolerance below.
    const double want = c.levelDb == 0 ? 10 * std::log10(0.5) : c.levelDb;
    const auto all = design::bands(c.system);
    // The lowest, a middle and the highest pair. The last index is size() - 2 because the loop
    // also reads band i + 1.
    for (std::size_t i : {std::size_t{0}, all.size() / 2, all.size() - 2}) {
        // The lowest Q comes from the octave at -1 dB: sqrt(10^0.1 - 1) / 0.7046 = 0.72, so 2 Q^2
        // is about 1.04. A new case with a lower Q may need a smaller gain.
        const double gain = 0.5; // below 2 Q^2 for every level here
        const auto parts = design::exactParts({all[i].f, gain, q}, 10e-9);
        ASSERT_TRUE(parts);
        // The midpoint is sqrt(r) above the lower centre and the same factor below the upper one.
        // A band-pass response is symmetric in that ratio, so computing the lower band alone gives
        // the level for both.
        const double mid = std::sqrt(all[i].f * all[i + 1].f);
        // Dividing by the gain makes the level relative to the peak, and std::abs drops the phase
        // of the complex response.
        const double level = 20 * std::log10(std::abs(design::transfer(*parts, mid, {})) / gain);
        EXPECT_NEAR(level, want, 1e-9) << all[i].label;
    }
}

// Levels on both sides of half power: -0.5 and -1 dB need a lower Q than halfPowerQ, -6 and -20 dB
// a higher one, about 43 for the third-octave case at -20.
INSTANTIATE_TEST_SUITE_P(Levels, CrossoverLevel,
                         testing::Values(CrossCase{"octave_half_power", kOctave, 0},
                                         CrossCase{"half_half_power", kHalf, 0},
                                         CrossCase{"third_half_power", kThird, 0},
                                         CrossCase{"octave_1db", kOctave, -1},
                                         CrossCase{"half_6db", kHalf, -6},
                                         CrossCase{"third_0_5db", kThird, -0.5},
                                         CrossCase{"third_20db", kThird, -20}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
