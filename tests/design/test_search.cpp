#include "design/search.h"
#include "design/values.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>

namespace {

using design::Candidate;
using design::OpAmp;
using design::SearchOptions;
using design::Target;

double rankingError(const design::Figures &f, const Target &t) {
    return std::max(
        {std::fabs(f.f0 / t.f0 - 1), std::fabs(f.gain / t.gain - 1), std::fabs(f.q / t.q - 1)});
}

// The rule: the smaller error, where errors are not the same but for
// rounding; else the smaller R1 + R2 + R3, then the parts.
bool before(const Candidate &a, const Candidate &b) {
    if (!design::sameError(a.error, b.error))
        return a.error < b.error;
    const auto key = [](const Candidate &c) {
        return std::tuple(c.parts.r1 + c.parts.r2 + c.parts.r3, c.parts.c1, c.parts.r1, c.parts.r2,
                          c.parts.r3);
    };
    return key(a) < key(b);
}

// Every combination, ranked by the rule; none more than 10% (or the
// options' bound, when tighter) off the target. A design exactly at the
// limit is within it, though rounding may put its error a unit in the last
// place either side (R3 = 1.8 R1 is a gain of 0.9 exactly, 10% off 1).
std::vector<Candidate> bruteForce(const Target &t, const SearchOptions &o) {
    const auto caps = o.fixedCap ? std::vector<double>{*o.fixedCap}
                                 : design::seriesValues(*o.capacitorSeries, o.capMin, o.capMax);
    const auto res = design::seriesValues(*o.resistorSeries, o.rMin, o.rMax);
    const auto count = static_cast<std::size_t>(o.count);
    std::vector<Candidate> best;
    for (double c : caps)
        for (double r1 : res)
            for (double r2 : res)
                for (double r3 : res) {
                    Candidate cand;
                    cand.parts = design::Parts::equal(c, r1, r2, r3);
                    cand.ideal = design::closedForm(cand.parts);
                    // With an op-amp, only parts that set the filter: below
                    // 2 Q^2 = A0, and f0 not more than halved.
                    if (o.opamp && !(2 * cand.ideal.q * cand.ideal.q < o.opamp->a0))
                        continue;
                    if (o.opamp) {
                        cand.withOpAmp = design::realised(cand.parts, o.opamp);
                        if (!cand.withOpAmp || !(cand.withOpAmp->f0 > 0.5 * cand.ideal.f0))
                            continue;
                    }
                    cand.error = rankingError(o.opamp ? *cand.withOpAmp : cand.ideal, t);
                    const double limit = std::min(0.1, o.maxError);
                    if (!design::withinError(cand.error, limit))
                        continue;
                    if (best.size() == count && !before(cand, best.back()))
                        continue;
                    best.insert(std::upper_bound(best.begin(), best.end(), cand, before), cand);
                    if (best.size() > count)
                        best.pop_back();
                }
    return best;
}

struct SearchCase {
    const char *name;
    Target target;
    const char *rSeries, *cSeries;
    double rMin, rMax, capMin, capMax;
    std::optional<double> fixedCap;
    std::optional<OpAmp> opamp;
    int count;
    double maxError = 0.1;
};

void PrintTo(const SearchCase &c, std::ostream *os) {
    *os << c.name;
}

const SearchCase kSearchCases[] = {
    {"defaults", {1000, 1, 4}, "E24", "E6", 1e3, 1e6, 100e-12, 1e-6, {}, {}, 5},
    {"audio_q4", {1000, 1, 4}, "E12", "E6", 1e3, 1e5, 1e-9, 1e-7, {}, {}, 5},
    {"gain_ten", {2500, 10, 5}, "E12", "E6", 1e3, 1e5, 1e-9, 1e-7, {}, {}, 8},
    {"low_q", {300, 0.5, 0.8}, "E6", "E6", 1e3, 1e6, 1e-9, 1e-6, {}, {}, 10},
    {"fixed_cap", {1000, 1, 4}, "E24", "E6", 1e3, 2e5, 0, 0, 10e-9, {}, 5},
    {"e96_narrow", {4321, 2, 2}, "E96", "E6", 2e3, 3e4, 1e-9, 1e-8, {}, {}, 5},
    {"many", {1000, 1, 2}, "E6", "E3", 1e3, 1e5, 1e-9, 1e-7, {}, {}, 200},
    {"slow_opamp", {20e3, 1, 8}, "E12", "E6", 100, 1e5, 1e-10, 1e-8, {}, OpAmp{1e6, 1e5, 0}, 5},
    {"very_slow_opamp",
     {5000, 2, 10},
     "E12",
     "E3",
     1e3,
     1e6,
     1e-10,
     1e-8,
     {},
     OpAmp{0.7e6, 2e4, 0},
     5},
    {"fast_opamp", {1000, 1, 4}, "E12", "E6", 1e3, 1e5, 1e-9, 1e-7, {}, OpAmp{10e6, 1e5, 0}, 5},
    // High Q, where the open-loop gain takes a sixth off Q however fast the
    // op-amp is, and the op-amp's Q peaks and falls again as the parts' Q
    // rises: designs on either side of the peak.
    {"q100_open_loop_gain",
     {1000, 1, 100},
     "E6",
     "E6",
     1,
     1e7,
     0,
     0,
     22e-9,
     OpAmp{1e12, 1e5, 0},
     5},
    {"q100_gbw_and_gain", {20e3, 1, 100}, "E6", "E6", 1, 1e7, 0, 0, 15e-9, OpAmp{100e6, 1e5, 0}, 5},
    {"q60_gbw", {20e3, 1, 60}, "E6", "E6", 1, 1e7, 0, 0, 10e-9, OpAmp{20e6, 1e5, 0}, 5},
    {"q_at_the_peak", {1000, 1, 115}, "E6", "E6", 1, 1e7, 0, 0, 22e-9, OpAmp{1e12, 1e5, 0}, 3},
    // Every design within a tighter bound, as many as there are: the first
    // bound starts from it, and fewer than asked for may come within it.
    {"all_within_a_tighter_bound",
     {1000, 1, 4},
     "E12",
     "E6",
     1e3,
     1e6,
     100e-12,
     1e-6,
     {},
     {},
     60,
     0.06},
    // Every design within 10%, four exactly at it: R3 = 1.8 R1 is a gain
    // 10% off, its error a unit in the last place above or below 0.1 as the
    // capacitor rounds it.
    {"every_design_e12", {1000, 1, 4}, "E12", "E6", 1e3, 1e6, 100e-12, 1e-6, {}, {}, 1'000'000},
    // And at a tighter bound: R3 = 2.1 R1 is a gain 5% off.
    {"every_design_at_a_tighter_bound_e96",
     {1000, 1, 1},
     "E96",
     "E6",
     9e3,
     22e3,
     0,
     0,
     15e-9,
     {},
     1'000'000,
     0.05},
    {"all_within_a_tighter_bound_tl072",
     {2000, 2, 3},
     "E12",
     "E6",
     1e3,
     1e5,
     1e-9,
     1e-7,
     {},
     OpAmp{3e6, 1e5, 0},
     30,
     0.06},
};

class SearchVsBruteForce : public testing::TestWithParam<SearchCase> {};

SearchOptions optionsOf(const SearchCase &c) {
    SearchOptions o;
    o.resistorSeries = design::findSeries(c.rSeries);
    o.capacitorSeries = design::findSeries(c.cSeries);
    o.rMin = c.rMin, o.rMax = c.rMax, o.capMin = c.capMin, o.capMax = c.capMax;
    o.fixedCap = c.fixedCap;
    o.opamp = c.opamp;
    o.count = c.count;
    o.maxError = c.maxError;
    return o;
}

void expectSameRanking(const std::vector<Candidate> &got, const std::vector<Candidate> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("place " + std::to_string(i + 1));
        EXPECT_EQ(got[i].parts.c1, want[i].parts.c1);
        EXPECT_EQ(got[i].parts.c2, want[i].parts.c2);
        EXPECT_EQ(got[i].parts.r1, want[i].parts.r1);
        EXPECT_EQ(got[i].parts.r2, want[i].parts.r2);
        EXPECT_EQ(got[i].parts.r3, want[i].parts.r3);
        EXPECT_EQ(got[i].error, want[i].error);
        EXPECT_EQ(got[i].withOpAmp.has_value(), want[i].withOpAmp.has_value());
    }
}

TEST_P(SearchVsBruteForce, SameBestDesigns) {
    const auto &c = GetParam();
    const auto o = optionsOf(c);
    const auto result = design::search(c.target, o);
    ASSERT_TRUE(std::holds_alternative<std::vector<Candidate>>(result))
        << std::get<design::Failure>(result).message;
    expectSameRanking(std::get<std::vector<Candidate>>(result), bruteForce(c.target, o));
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchVsBruteForce, testing::ValuesIn(kSearchCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Some 34,000 designs come within 10% here. A list short enough to be kept
// in order as it grows, one gathered and cut along the way, and one taken
// before it fills: each is the start of the next, in the same order.
TEST(Search, LongListsAreTheStartOfLongerOnes) {
    SearchOptions o;
    o.resistorSeries = design::findSeries("E96");
    o.capacitorSeries = design::findSeries("E24");
    o.rMin = 1e3, o.rMax = 1e6, o.capMin = 1e-9, o.capMax = 100e-9;
    o.maxError = 0.1;
    auto listOf = [&](int count) {
        o.count = count;
        auto found = design::search({1000, 1, 4}, o);
        EXPECT_TRUE(std::holds_alternative<std::vector<Candidate>>(found));
        return std::get<std::vector<Candidate>>(std::move(found));
    };
    const auto all = listOf(1'000'000), cut = listOf(12'000), kept = listOf(4000);
    ASSERT_GT(all.size(), 2 * cut.size());
    ASSERT_EQ(cut.size(), 12'000u);
    for (std::size_t i = 1; i < all.size(); ++i)
        ASSERT_LE(all[i - 1].error, all[i].error * (1 + 1e-12)) << "place " << i;
    expectSameRanking(cut, {all.begin(), all.begin() + 12'000});
    expectSameRanking(kept, {cut.begin(), cut.begin() + 4000});
}

// A design exactly at the limit is listed whichever way rounding takes its
// error: here a gain of 0.9 exactly (R3 = 1.8 R1, whole ohms), with f0 and Q
// within 9%, found by that exact ratio rather than by their error.
TEST(Search, DesignsExactlyAtTheLimitAreListed) {
    const Target t{1000, 1, 4};
    SearchOptions o;
    o.resistorSeries = design::findSeries("E12");
    o.count = 1'000'000;
    const auto result = design::search(t, o);
    ASSERT_TRUE(std::holds_alternative<std::vector<Candidate>>(result));
    const auto &found = std::get<std::vector<Candidate>>(result);
    const auto res = design::seriesValues(*o.resistorSeries, o.rMin, o.rMax);
    int atLimit = 0, roundedAbove = 0;
    for (double c : design::seriesValues(*design::findSeries("E6"), o.capMin, o.capMax))
        for (double r1 : res)
            for (double r3 : res) {
                if (r3 * 10 != r1 * 18)
                    continue;
                for (double r2 : res) {
                    const auto fig = design::closedForm(design::Parts::equal(c, r1, r2, r3));
                    if (std::fabs(fig.f0 / t.f0 - 1) > 0.09 || std::fabs(fig.q / t.q - 1) > 0.09)
                        continue;
                    SCOPED_TRACE(std::to_string(c) + " F, R1 " + std::to_string(r1) + ", R2 " +
                                 std::to_string(r2));
                    ++atLimit;
                    const double error = rankingError(fig, t);
                    roundedAbove += error > 0.1;
                    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Candidate &d) {
                        return d.parts.c1 == c && d.parts.r1 == r1 && d.parts.r2 == r2 &&
                               d.parts.r3 == r3 && d.error == error;
                    }));
                }
            }
    // Both sides of 0.1 are taken.
    EXPECT_GT(roundedAbove, 0);
    EXPECT_LT(roundedAbove, atLimit);
}

// Seeded random targets over a small grid: the search's designs are the
// brute force's, and it fails only where the brute force finds nothing.
struct RandomRounds {
    int rounds;
    double qLo, qHi, fLo, fHi;
    const char *series;
    double rMin, rMax, capMin, capMax;
    // Each second round with an op-amp whose GBW is this many times f0 Q.
    double gbwLo, gbwHi, a0Lo, a0Hi;
    int leastCompared, leastWithOpAmp; // the rounds are not mostly failures
    // Every design within 10%, up to this many; else one to seven by round.
    int count = 0;
    // The target's figures to two digits, as people give them: then designs
    // land exactly on the limit.
    bool twoDigits = false;
};

double toTwoDigits(double x) {
    const double unit = std::pow(10.0, std::floor(std::log10(x)) - 1);
    return std::round(x / unit) * unit;
}

void compareRandomTargets(const RandomRounds &r) {
    std::mt19937_64 gen(12345);
    auto uniform = [&](double lo, double hi) {
        return lo * std::pow(hi / lo, static_cast<double>(gen() >> 11) * 0x1p-53);
    };
    auto figure = [&](double x) { return r.twoDigits ? toTwoDigits(x) : x; };
    int compared = 0, withOpAmp = 0;
    for (int round = 0; round < r.rounds; ++round) {
        const double q = figure(uniform(r.qLo, r.qHi));
        const Target t{figure(uniform(r.fLo, r.fHi)),
                       figure(uniform(0.2, std::min(2 * q * q * 0.9, 20.0))), q};
        SearchOptions o;
        o.resistorSeries = design::findSeries(r.series);
        o.capacitorSeries = design::findSeries("E3");
        o.rMin = r.rMin, o.rMax = r.rMax, o.capMin = r.capMin, o.capMax = r.capMax;
        o.count = r.count ? r.count : 1 + round % 7;
        if (round % 2)
            o.opamp = OpAmp{t.f0 * t.q * uniform(r.gbwLo, r.gbwHi), uniform(r.a0Lo, r.a0Hi), 0};
        SCOPED_TRACE("round " + std::to_string(round));
        const auto result = design::search(t, o);
        if (const auto *failure = std::get_if<design::Failure>(&result)) {
            // The op-amp's verdicts too.
            EXPECT_TRUE(bruteForce(t, o).empty()) << failure->message;
            continue;
        }
        expectSameRanking(std::get<std::vector<Candidate>>(result), bruteForce(t, o));
        ++compared;
        withOpAmp += o.opamp.has_value();
    }
    EXPECT_GE(compared, r.leastCompared);
    EXPECT_GE(withOpAmp, r.leastWithOpAmp);
}

// Ideal and with op-amps from comfortable down to a few times f0 Q, where
// the op-amp's shift is large.
TEST(SearchVsBruteForce, RandomTargets) {
    compareRandomTargets(
        {100, 0.6, 12, 50, 20e3, "E6", 1e3, 1e6, 1e-10, 1e-6, 3, 3000, 1e4, 1e6, 35, 15});
}

// High Q over resistors of six decades: the open-loop gain takes much of
// Q away, on either side of where the op-amp's Q peaks.
TEST(SearchVsBruteForce, RandomHighQTargets) {
    compareRandomTargets(
        {16, 30, 150, 5e3, 50e3, "E6", 1, 1e6, 1e-9, 1e-8, 3, 3e4, 1e4, 1e6, 5, 3});
}

// Every design within 10% of targets given to two digits, ideal and with
// op-amps; in two rounds some designs lie exactly on the limit.
TEST(SearchVsBruteForce, RandomTargetsEveryDesign) {
    compareRandomTargets({36, 0.6, 12, 50, 20e3, "E12", 1e3, 1e5, 1e-9, 1e-6, 3, 3000, 1e4, 1e6, 30,
                          14, 1'000'000, true});
}

TEST(Search, DefaultsFindCloseE24Designs) {
    const auto result = design::search({1000, 1, 4}, {});
    const auto &found = std::get<std::vector<Candidate>>(result);
    ASSERT_EQ(found.size(), 5u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto &c = found[i];
        EXPECT_EQ(c.parts.c1, c.parts.c2);
        EXPECT_FALSE(c.withOpAmp);
        EXPECT_EQ(c.error, rankingError(c.ideal, {1000, 1, 4}));
        if (i > 0) {
            EXPECT_LE(found[i - 1].error, c.error);
        }
    }
}

// With a slow op-amp the search picks parts that make up for it: the first
// design's real figures are closer to the target than those of the best
// ideal-op-amp design built with that op-amp.
TEST(Search, OpAmpIsCompensated) {
    const Target t{20e3, 1, 10};
    SearchOptions o;
    o.resistorSeries = design::findSeries("E96");
    const auto ideal = std::get<std::vector<Candidate>>(design::search(t, o));
    o.opamp = OpAmp{3e6, 1e5, 0};
    const auto real = std::get<std::vector<Candidate>>(design::search(t, o));
    const auto idealWithOpAmp = design::realised(ideal[0].parts, o.opamp);
    EXPECT_LT(real[0].error, rankingError(*idealWithOpAmp, t) / 2);
    EXPECT_EQ(real[0].error, rankingError(*real[0].withOpAmp, t));
}

TEST(ExactParts, AreTheDesignEquations) {
    // 1 kHz, gain 1, Q 4 at 10 nF.
    const auto p = design::exactParts({1000, 1, 4}, 10e-9);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->r1, 63661.9772367582, 1e-8);
    EXPECT_NEAR(p->r2, 2053.612168927684, 1e-9);
    EXPECT_NEAR(p->r3, 127323.9544735164, 1e-8);
    const auto fig = design::closedForm(*p);
    EXPECT_NEAR(fig.f0, 1000, 1e-10);
    EXPECT_NEAR(fig.gain, 1, 1e-14);
    EXPECT_NEAR(fig.q, 4, 1e-13);
    EXPECT_FALSE(design::exactParts({1000, 32, 4}, 10e-9));
}

struct FailureCase {
    const char *name;
    Target target;
    SearchOptions options;
    const char *says;
};

void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

SearchOptions with(auto change) {
    SearchOptions o;
    change(o);
    return o;
}

const FailureCase kFailures[] = {
    {"gain_2q2", {1000, 32, 4}, {}, "below 2 x Q squared"},
    {"gain_above_2q2", {1000, 10, 2}, {}, "below 2 x Q squared"},
    {"no_resistor",
     {1000, 1, 4},
     with([](auto &o) { o.rMin = 1.05e3, o.rMax = 1.08e3; }),
     "No E24 resistor"},
    {"no_capacitor",
     {1000, 1, 4},
     with([](auto &o) { o.capMin = 1.1e-9, o.capMax = 1.4e-9; }),
     "No E6 capacitor"},
    {"inverted", {1000, 1, 4}, with([](auto &o) { o.rMin = 1e5, o.rMax = 1e4; }), "resistor range"},
    // Ranges beyond the part limits, which once threw from the series.
    {"resistors_far_above",
     {1000, 1, 4},
     with([](auto &o) { o.rMin = 2e23, o.rMax = 3e23; }),
     "The resistor range must lie within 0.001 to 1e12 ohms"},
    {"capacitors_far_below",
     {1000, 1, 4},
     with([](auto &o) { o.capMin = 1e-30, o.capMax = 1e-29; }),
     "The capacitor range must lie within 1e-15 to 1 F"},
    {"fixed_cap_beyond", {1000, 1, 4}, with([](auto &o) { o.fixedCap = 2; }), "1e-15 to 1 F"},
    {"too_slow_for_caps", {0.01, 1, 4}, {}, "larger than the resistor range"},
    {"too_fast_for_caps", {10e6, 1, 4}, {}, "smaller than the resistor range"},
    {"spread_too_wide",
     {1000, 1, 40},
     with([](auto &o) { o.rMin = 1e3, o.rMax = 1e5; }),
     "too far apart"},
    {"series_too_coarse",
     {1000, 1, 4},
     with([](auto &o) {
         o.resistorSeries = design::findSeries("E3");
         o.fixedCap = 10e-9;
     }),
     "finer"},
    {"zero_target", {0, 1, 4}, {}, "positive"},
    {"opamp_far_too_slow",
     {100e3, 1, 4},
     with([](auto &o) {
         o.opamp = OpAmp{300e3, 1e5, 0};
     }),
     "too slow"},
};

class SearchFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(SearchFailure, SaysWhatToChange) {
    const auto &c = GetParam();
    const auto result = design::search(c.target, c.options);
    ASSERT_TRUE(std::holds_alternative<design::Failure>(result));
    EXPECT_NE(std::get<design::Failure>(result).message.find(c.says), std::string::npos)
        << std::get<design::Failure>(result).message;
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchFailure, testing::ValuesIn(kFailures),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// However far off the op-amp is, the advice stays a sensible sentence with
// finite figures, and names what stands in the way: here the parts, which no
// op-amp would make up for.
TEST(SearchFailureText, FarBeyondAnyOpAmp) {
    SearchOptions o;
    o.opamp = OpAmp{1, 1e300, 0};
    const auto result = design::search({1, 1, 1e17}, o);
    ASSERT_TRUE(std::holds_alternative<design::Failure>(result));
    const auto &message = std::get<design::Failure>(result).message;
    EXPECT_NE(message.find("within 10% of the target"), std::string::npos) << message;
    EXPECT_EQ(message.find("-9223372036854775808"), std::string::npos) << message;
    EXPECT_EQ(message.find("inf"), std::string::npos) << message;
}

SearchOptions wideRanges(OpAmp op) {
    SearchOptions o;
    o.rMin = 1, o.rMax = 1e12;
    o.opamp = op;
    return o;
}

// Q 100 at 1 kHz with an op-amp of 1e12 Hz: its open-loop gain of 1e5 takes
// a sixth off Q, and the parts must make up for it. C 22 nF, R1 750k, R2 27R,
// R3 2M do to 2.7%; the search finds that or better, and ranks by the
// figures it found.
TEST(Search, FindsHighQDesignsTheOpAmpAllows) {
    const Target t{1000, 1, 100};
    const auto o = wideRanges(OpAmp{1e12, 1e5, 0});
    const auto known = design::realised(design::Parts::equal(22e-9, 750e3, 27, 2e6), o.opamp);
    ASSERT_TRUE(known);
    ASSERT_LT(rankingError(*known, t), 0.03);
    const auto result = design::search(t, o);
    ASSERT_TRUE(std::holds_alternative<std::vector<Candidate>>(result))
        << std::get<design::Failure>(result).message;
    const auto &best = std::get<std::vector<Candidate>>(result).front();
    EXPECT_LE(best.error, rankingError(*known, t));
    ASSERT_TRUE(best.withOpAmp);
    EXPECT_EQ(best.error, rankingError(*best.withOpAmp, t));
}

// A faster op-amp never loses the designs a slower one allowed: up a ladder
// of GBWs, once one is found, one is found at every rung above.
TEST(Search, MoreGbwNeverLosesADesign) {
    const Target targets[] = {{20e3, 1, 100}, {1000, 1, 100}, {100e3, 1, 4}, {5000, 2, 30}};
    for (const auto &t : targets) {
        bool found = false;
        for (double gbw = t.f0 * t.q / 4; gbw <= 1e12; gbw *= 3.7) {
            SCOPED_TRACE(std::to_string(t.f0) + " Hz, Q " + std::to_string(t.q) + ", GBW " +
                         std::to_string(gbw));
            const auto result = design::search(t, wideRanges(OpAmp{gbw, 1e5, 0}));
            const bool now = std::holds_alternative<std::vector<Candidate>>(result);
            if (found) {
                EXPECT_TRUE(now) << std::get<design::Failure>(result).message;
            }
            found = found || now;
        }
        EXPECT_TRUE(found);
    }
}

struct AdviceCase {
    const char *name;
    Target target;
    SearchOptions options;
    const char *cause; // the words before the figure
    bool a0;           // the figure is the open-loop gain, else the GBW
};

void PrintTo(const AdviceCase &c, std::ostream *os) {
    *os << c.name;
}

const AdviceCase kAdvice[] = {
    // Q 130 at 1e5 of open-loop gain: the op-amp's Q peaks near 112 however
    // fast it is.
    {"open_loop_gain",
     {1000, 1, 130},
     wideRanges(OpAmp{1e12, 1e5, 0}),
     "open-loop gain of at least ",
     true},
    {"open_loop_gain_low",
     {1000, 1, 20},
     wideRanges(OpAmp{1e9, 300, 0}),
     "open-loop gain of at least ",
     true},
    {"gbw",
     {100e3, 1, 4},
     with([](auto &o) {
         o.opamp = OpAmp{300e3, 1e5, 0};
     }),
     "GBW of at least ",
     false},
    {"gbw_high_q", {20e3, 1, 60}, wideRanges(OpAmp{1e6, 1e7, 0}), "GBW of at least ", false},
};

class SearchAdvice : public testing::TestWithParam<AdviceCase> {};

// The figure the advice names brings a design when used, and is near the
// least that does: a fifth less does not.
TEST_P(SearchAdvice, NamesTheCauseAndAFigureThatDoes) {
    const auto &c = GetParam();
    const auto result = design::search(c.target, c.options);
    ASSERT_TRUE(std::holds_alternative<design::Failure>(result));
    const auto &message = std::get<design::Failure>(result).message;
    const auto at = message.find(c.cause);
    ASSERT_NE(at, std::string::npos) << message;
    const auto start = at + std::string(c.cause).size();
    // The figure runs to the next space, less the sentence's stop or comma.
    std::string text = message.substr(start, message.find(' ', start) - start);
    while (!text.empty() && (text.back() == '.' || text.back() == ','))
        text.pop_back();
    const auto figure = design::readValue(text, '.');
    ASSERT_TRUE(figure) << message;
    auto with = [&](double value) {
        SearchOptions o = c.options;
        (c.a0 ? o.opamp->a0 : o.opamp->gbw) = value;
        return std::holds_alternative<std::vector<Candidate>>(design::search(c.target, o));
    };
    EXPECT_TRUE(with(*figure)) << message;
    EXPECT_FALSE(with(*figure / 1.25)) << message;
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchAdvice, testing::ValuesIn(kAdvice),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
