// A bank designed as a whole: each band is the engine's own best design for
// its target, the options reach every band, capacitor sharing keeps to its
// limit, cascades may be chosen by noise, and the parts list counts what the
// bands hold.

#include "design/bank.h"
#include "design/bankstages.h"
#include "design/noise.h"
#include "design/search.h"
#include "design/series.h"
#include "design/tolerance.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>

namespace {

using design::BandSystem;
using design::BankDesign;
using design::BankOptions;
using design::Failure;

design::Band band(BandSystem system, std::string_view label) {
    return std::get<design::Band>(design::findBand(system, label, '.'));
}

BankDesign designed(const BankOptions &options) {
    auto bank = design::designBank(options);
    if (const auto *failure = std::get_if<Failure>(&bank))
        ADD_FAILURE() << failure->message;
    return std::get<BankDesign>(std::move(bank));
}

design::OpAmp opamp(std::string_view name) {
    const auto *model = design::findOpAmp(name);
    return {model->gbw, 1e5, model->slewRate};
}

struct OptionsCase {
    const char *name;
    BankOptions options;
    std::vector<std::string_view> labels; // the bands the bank must hold
    double q;                             // the Q every band is designed for
};
void PrintTo(const OptionsCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<OptionsCase> optionCases() {
    std::vector<OptionsCase> cases;
    {
        BankOptions o;
        o.system = BandSystem::Octave;
        cases.push_back({"octave_defaults",
                         o,
                         {"31", "63", "125", "250", "500", "1k0", "2k0", "4k0", "8k0", "16k"},
                         design::halfPowerQ(BandSystem::Octave)});
    }
    {
        BankOptions o;
        o.system = BandSystem::HalfOctave;
        o.first = band(BandSystem::HalfOctave, "700");
        o.last = band(BandSystem::HalfOctave, "2k8");
        o.gain = 2;
        o.crossoverDb = -6;
        o.search.resistorSeries = design::findSeries("E96");
        cases.push_back({"half_e96_crossover",
                         o,
                         {"700", "1k0", "1k4", "2k0", "2k8"},
                         *design::crossoverQ(BandSystem::HalfOctave, -6)});
    }
    {
        BankOptions o;
        o.first = band(BandSystem::ThirdOctave, "8k0");
        o.q = 4;
        o.search.fixedCap = 2.2e-9;
        o.search.rMin = 100;
        o.search.opamp = opamp("TL072");
        cases.push_back({"third_fixed_cap_opamp", o, {"8k0", "10k", "12k", "16k", "20k"}, 4});
    }
    {
        BankOptions o;
        o.last = band(BandSystem::ThirdOctave, "25");
        o.search.rMin = 2e3;
        o.search.rMax = 500e3;
        o.search.capMin = 10e-9;
        o.search.capacitorSeries = design::findSeries("E12");
        cases.push_back(
            {"third_one_band_ranges", o, {"25"}, design::halfPowerQ(BandSystem::ThirdOctave)});
    }
    return cases;
}

class BankBands : public testing::TestWithParam<OptionsCase> {};

// The same target and options given to search() alone give the same best.
TEST_P(BankBands, EachIsTheEnginesBestForItsBand) {
    const auto &c = GetParam();
    const BankDesign bank = designed(c.options);
    EXPECT_DOUBLE_EQ(bank.q, c.q);
    EXPECT_EQ(bank.gain, c.options.gain);
    ASSERT_EQ(bank.bands.size(), c.labels.size());
    design::SearchOptions alone = c.options.search;
    alone.count = 1;
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
        const auto &b = bank.bands[i];
        EXPECT_EQ(b.band.label, c.labels[i]);
        EXPECT_EQ(b.target.f0, b.band.f);
        EXPECT_EQ(b.target.gain, c.options.gain);
        EXPECT_DOUBLE_EQ(b.target.q, c.q);
        const auto best = design::search(b.target, alone);
        ASSERT_TRUE(std::holds_alternative<std::vector<design::Candidate>>(best));
        const auto &expected = std::get<std::vector<design::Candidate>>(best).front();
        EXPECT_EQ(b.design.parts.c1, expected.parts.c1) << b.band.label;
        EXPECT_EQ(b.design.parts.r1, expected.parts.r1) << b.band.label;
        EXPECT_EQ(b.design.parts.r2, expected.parts.r2) << b.band.label;
        EXPECT_EQ(b.design.parts.r3, expected.parts.r3) << b.band.label;
        EXPECT_EQ(b.design.error, expected.error) << b.band.label;
        EXPECT_EQ(b.design.withOpAmp.has_value(), c.options.search.opamp.has_value());
        EXPECT_FALSE(b.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, BankBands, testing::ValuesIn(optionCases()),
                         [](const auto &info) { return std::string(info.param.name); });

struct FailureCase {
    const char *name;
    BankOptions options;
    const char *message; // null: search()'s own message for the first band, named
};
void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<FailureCase> failureCases() {
    std::vector<FailureCase> cases;
    BankOptions o;
    o.first = band(BandSystem::ThirdOctave, "2k0");
    o.last = band(BandSystem::ThirdOctave, "1k0");
    cases.push_back(
        {"first_above_last", o, "The first band (2k0) lies above the last (1k0); swap them."});
    o = {};
    o.first = band(BandSystem::HalfOctave, "44");
    cases.push_back({"band_of_another_system", o, "The first band is no band of this system."});
    o = {};
    o.q = 4;
    o.crossoverDb = -3;
    cases.push_back({"q_and_crossover", o, "Give either Q or the crossover level, not both."});
    o = {};
    o.crossoverDb = 0;
    cases.push_back({"crossover_at_0db", o, "The crossover level must lie from -40 to -0.01 dB."});
    o = {};
    o.q = 0;
    cases.push_back({"q_zero", o, "Q must be a number above 0."});
    o = {};
    o.gain = -1;
    cases.push_back({"gain_negative", o, "The gain must be a number above 0."});
    o = {};
    o.system = BandSystem::Octave;
    o.first = band(BandSystem::Octave, "125");
    o.gain = 5; // 2 Q^2 is about 4: no positive R2
    cases.push_back({"gain_too_high", o, nullptr});
    return cases;
}

class BankFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(BankFailure, SaysWhatToChange) {
    const auto &c = GetParam();
    const auto bank = design::designBank(c.options);
    ASSERT_TRUE(std::holds_alternative<Failure>(bank));
    std::string want;
    if (c.message) {
        want = c.message;
    } else {
        const double q = design::halfPowerQ(c.options.system);
        const auto alone =
            design::search({c.options.first->f, c.options.gain, q}, c.options.search);
        ASSERT_TRUE(std::holds_alternative<Failure>(alone));
        want =
            "Band " + std::string(c.options.first->label) + ": " + std::get<Failure>(alone).message;
    }
    EXPECT_EQ(std::get<Failure>(bank).message, want);
}

INSTANTIATE_TEST_SUITE_P(Options, BankFailure, testing::ValuesIn(failureCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BankTolerance, EachBandHasTheReportOfItsOwnDesign) {
    BankOptions o;
    o.system = BandSystem::Octave;
    o.first = band(BandSystem::Octave, "500");
    o.last = band(BandSystem::Octave, "2k0");
    o.search.opamp = opamp("TL072");
    o.tolerance = design::ToleranceOptions{2, 10, 500, 7};
    const BankDesign bank = designed(o);
    ASSERT_EQ(bank.bands.size(), 3u);
    for (const auto &b : bank.bands) {
        ASSERT_TRUE(b.tolerance);
        const auto alone =
            design::tolerance(b.design.parts, o.search.opamp, b.target.f0, *o.tolerance);
        EXPECT_EQ(b.tolerance->f0.median, alone.f0.median) << b.band.label;
        EXPECT_EQ(b.tolerance->q.worstLow, alone.q.worstLow) << b.band.label;
        EXPECT_EQ(b.tolerance->gainAtF0Db.p5, alone.gainAtF0Db.p5) << b.band.label;
    }
}

std::set<double> capacitors(const BankDesign &bank) {
    std::set<double> values;
    for (const auto &b : bank.bands)
        values.insert(b.design.parts.c1);
    return values;
}

class CapacitorSharing : public testing::TestWithParam<BandSystem> {};

// Fewer values to buy, each band within the limit (or no worse than its own
// best), and each band's design the best there is with its capacitor.
TEST_P(CapacitorSharing, SavesValuesWithinTheLimit) {
    BankOptions o;
    o.system = GetParam();
    o.search.resistorSeries = design::findSeries("E96");
    const BankDesign own = designed(o);
    o.shareCapacitorsWithin = design::kCapacitorSharingLimit;
    const BankDesign shared = designed(o);

    ASSERT_EQ(shared.bands.size(), own.bands.size());
    EXPECT_GT(shared.valuesSaved, 0);
    EXPECT_EQ(shared.valuesSaved,
              design::partsList(own).distinctValues - design::partsList(shared).distinctValues);
    EXPECT_LE(capacitors(shared).size(), capacitors(own).size());
    for (std::size_t i = 0; i < own.bands.size(); ++i) {
        const auto &b = shared.bands[i];
        EXPECT_TRUE(design::withinError(
            b.design.error, std::max(design::kCapacitorSharingLimit, own.bands[i].design.error)))
            << b.band.label;
        design::SearchOptions fixed = o.search;
        fixed.fixedCap = b.design.parts.c1;
        fixed.count = 1;
        const auto best = design::search(b.target, fixed);
        ASSERT_TRUE(std::holds_alternative<std::vector<design::Candidate>>(best));
        EXPECT_EQ(b.design.error, std::get<std::vector<design::Candidate>>(best).front().error)
            << b.band.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, CapacitorSharing,
                         testing::Values(BandSystem::Octave, BandSystem::HalfOctave,
                                         BandSystem::ThirdOctave));

struct AtTheLimit {
    const char *name;
    const char *resistorSeries;
    std::string_view first, last; // octave bands
    double limit;
};
void PrintTo(const AtTheLimit &c, std::ostream *os) {
    *os << c.name;
}

class CapacitorSharingAtTheLimit : public testing::TestWithParam<AtTheLimit> {};

// A band's best design at another capacitor exactly at what it may be off:
// the limit, or its own best error where that is worse. Its error may round
// a unit in the last place beyond, as the capacitor's value takes it, and it
// is within all the same; so the bank is also the same for the limit written
// a rounding above or below.
TEST_P(CapacitorSharingAtTheLimit, TakesADesignExactlyAtIt) {
    const double limit = GetParam().limit;
    BankOptions o;
    o.system = BandSystem::Octave;
    o.first = band(BandSystem::Octave, GetParam().first);
    o.last = band(BandSystem::Octave, GetParam().last);
    o.search.resistorSeries = design::findSeries(GetParam().resistorSeries);
    const BankDesign own = designed(o);
    o.shareCapacitorsWithin = limit;
    const BankDesign shared = designed(o);
    ASSERT_EQ(shared.bands.size(), own.bands.size());
    EXPECT_GT(shared.valuesSaved, 0);
    bool roundedBeyond = false;
    for (std::size_t i = 0; i < shared.bands.size(); ++i) {
        const double error = shared.bands[i].design.error;
        const double allowed = std::max(limit, own.bands[i].design.error);
        EXPECT_TRUE(design::withinError(error, allowed)) << shared.bands[i].band.label;
        roundedBeyond = roundedBeyond || error > allowed;
    }
    EXPECT_TRUE(roundedBeyond) << "no band takes a design whose error rounds beyond its limit";
    for (const double nudged : {limit * (1 - 1e-14), limit * (1 + 1e-14)}) {
        SCOPED_TRACE(nudged);
        o.shareCapacitorsWithin = nudged;
        const BankDesign again = designed(o);
        EXPECT_EQ(again.valuesSaved, shared.valuesSaved);
        ASSERT_EQ(again.bands.size(), shared.bands.size());
        const auto parts = [](const design::BankBand &b) {
            const auto &p = b.design.parts;
            return std::tuple(p.c1, p.r1, p.r2, p.r3);
        };
        for (std::size_t i = 0; i < again.bands.size(); ++i)
            EXPECT_EQ(parts(again.bands[i]), parts(shared.bands[i])) << again.bands[i].band.label;
    }
}

// At 10%: R3 = 1.8 R1 or 2.2 R1 is a gain 10% off 1. From E12, 250 Hz at
// 68 nF is 15k, 3k9 and 27k, its error just above 0.1; from E6, 250 Hz to
// 1 kHz share 4n7, one band's error just below 0.1 and another's just above.
// At 1%, below every band's own error from E6: 250 Hz at 33 nF is its own
// design (330 nF) with ten times the resistors, the same figures with an
// error a unit in the last place above its own.
INSTANTIATE_TEST_SUITE_P(
    Banks, CapacitorSharingAtTheLimit,
    testing::Values(AtTheLimit{"e12_125_to_250_at_10pc", "E12", "125", "250", 0.1},
                    AtTheLimit{"e6_250_to_1k0_at_10pc", "E6", "250", "1k0", 0.1},
                    AtTheLimit{"e6_every_band_at_its_own_error", "E6", "31", "16k",
                               design::kCapacitorSharingLimit}));

TEST(CapacitorSharing, NothingToShareWithOneFixedCapacitor) {
    BankOptions o;
    o.system = BandSystem::Octave;
    o.first = band(BandSystem::Octave, "1k0");
    o.search.fixedCap = 1e-9;
    const BankDesign own = designed(o);
    o.shareCapacitorsWithin = design::kCapacitorSharingLimit;
    const BankDesign shared = designed(o);
    EXPECT_EQ(shared.valuesSaved, 0);
    for (std::size_t i = 0; i < own.bands.size(); ++i)
        EXPECT_EQ(shared.bands[i].design.parts.r1, own.bands[i].design.parts.r1);
}

// Two bands built by hand: a resistor value and the capacitor in both.
BankDesign twoBands() {
    BankDesign bank;
    bank.system = BandSystem::Octave;
    bank.q = 1.42;
    bank.gain = 1;
    bank.resistorSeries = "E24";
    bank.capacitorSeries = "E6";
    const auto all = design::bands(BandSystem::Octave);
    const auto add = [&](const design::Band &b, design::Parts parts) {
        design::Candidate candidate{parts, design::closedForm(parts), std::nullopt, 0.001};
        bank.bands.push_back({b, {b.f, 1, 1.42}, candidate, {}, {}, {}, {}});
    };
    add(all[5], design::Parts::equal(10e-9, 22e3, 11e3, 47e3));
    add(all[6], design::Parts::equal(10e-9, 11e3, 5.6e3, 22e3));
    return bank;
}

TEST(PartsList, CountsEveryValueOverTheBank) {
    const auto parts = design::partsList(twoBands());
    ASSERT_EQ(parts.lines.size(), 5u);
    const std::vector<std::pair<double, int>> resistors = {
        {5.6e3, 1}, {11e3, 2}, {22e3, 2}, {47e3, 1}};
    for (std::size_t i = 0; i < resistors.size(); ++i) {
        EXPECT_EQ(parts.lines[i].kind, 'R');
        EXPECT_EQ(parts.lines[i].value, resistors[i].first);
        EXPECT_EQ(parts.lines[i].count, resistors[i].second);
        EXPECT_EQ(parts.lines[i].series, "E24");
    }
    EXPECT_EQ(parts.lines[4].kind, 'C');
    EXPECT_EQ(parts.lines[4].value, 10e-9);
    EXPECT_EQ(parts.lines[4].count, 4);
    EXPECT_EQ(parts.lines[4].series, "E6");
    EXPECT_EQ(parts.resistors, 6);
    EXPECT_EQ(parts.capacitors, 4);
    EXPECT_EQ(parts.opAmps, 2);
    EXPECT_EQ(parts.distinctValues, 5);
}

TEST(PartsList, AsCsv) {
    EXPECT_EQ(design::partsCsv(design::partsList(twoBands())), "kind,value,series,count,part\n"
                                                               "R,5600,E24,1,5k6\n"
                                                               "R,11000,E24,2,11k\n"
                                                               "R,22000,E24,2,22k\n"
                                                               "R,47000,E24,1,47k\n"
                                                               "C,1e-08,E6,4,10 nF\n");
}

// Over a designed bank the counts add up to three resistors and two
// capacitors per band, and no value appears twice.
TEST(PartsList, OfADesignedBank) {
    BankOptions o;
    o.system = BandSystem::HalfOctave;
    o.search.resistorSeries = design::findSeries("E96");
    const BankDesign bank = designed(o);
    const auto parts = design::partsList(bank);
    int r = 0, c = 0;
    for (std::size_t i = 0; i < parts.lines.size(); ++i) {
        (parts.lines[i].kind == 'R' ? r : c) += parts.lines[i].count;
        EXPECT_EQ(parts.lines[i].series, parts.lines[i].kind == 'R' ? "E96" : "E6");
        if (i > 0 && parts.lines[i].kind == parts.lines[i - 1].kind) {
            EXPECT_GT(parts.lines[i].value, parts.lines[i - 1].value);
        }
    }
    EXPECT_EQ(r, 3 * 19);
    EXPECT_EQ(c, 2 * 19);
    EXPECT_EQ(parts.resistors, r);
    EXPECT_EQ(parts.capacitors, c);
}

TEST(BandsCsv, OneRowPerBandWithTheRealisedFigures) {
    const std::string csv = design::bandsCsv(twoBands());
    const auto rows = [&] {
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; (end = csv.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(csv.substr(at, end - at));
        return lines;
    }();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "band,f0_target_hz,c_farad,r1_ohm,r2_ohm,r3_ohm,f0_hz,gain,q,error");
    EXPECT_EQ(rows[1].rfind("1k0,1000,1e-08,22000,11000,47000,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("2k0,1995.2623149688795,1e-08,11000,5600,22000,", 0), 0u) << rows[2];
    EXPECT_EQ(rows[1].substr(rows[1].rfind(',')), ",0.001");
}

std::string shortest(double v) {
    std::array<char, 32> buffer;
    return std::string(buffer.data(), std::to_chars(buffer.data(), buffer.data() + 32, v).ptr);
}

// Bands `first` to `last` of `system`, each a cascade of `order` stages.
BankOptions cascades(BandSystem system, std::string_view first, std::string_view last, int order) {
    BankOptions o;
    o.system = system;
    o.first = band(system, first);
    o.last = band(system, last);
    o.order = order;
    return o;
}

// A cascade bank: a row for every stage in chain order, each with its own
// target, parts and realised figures.
TEST(BandsCsv, ARowForEveryStageOfACascade) {
    const BankDesign bank = designed(cascades(BandSystem::Octave, "1k0", "2k0", 3));
    const std::string csv = design::bandsCsv(bank);
    std::vector<std::string> rows;
    for (std::size_t at = 0, end; (end = csv.find('\n', at)) != std::string::npos; at = end + 1)
        rows.push_back(csv.substr(at, end - at));
    ASSERT_EQ(rows.size(), 1u + 2 * 3);
    std::size_t row = 1;
    for (const auto &b : bank.bands)
        for (std::size_t i = 0; i < 3; ++i, ++row) {
            const auto &stage = b.cascade->stages[i];
            const auto &p = stage.design().parts;
            const auto &f = stage.design().ideal;
            std::string want = std::string(b.band.label) + " stage " + std::to_string(i + 1);
            for (double v :
                 {stage.target.f0, p.c1, p.r1, p.r2, p.r3, f.f0, f.gain, f.q, stage.design().error})
                want += ',' + shortest(v);
            EXPECT_EQ(rows[row], want);
        }
}

} // namespace

namespace {

// Designed on one thread or several, band by band the same bank.
TEST(BankThreads, DoNotChangeTheBank) {
    BankOptions o;
    o.search.resistorSeries = design::findSeries("E48");
    o.tolerance = design::ToleranceOptions{1, 5, 300, 11};
    o.shareCapacitorsWithin = design::kCapacitorSharingLimit;
    o.threads = 1;
    const BankDesign one = designed(o);
    o.threads = 7;
    const BankDesign seven = designed(o);
    EXPECT_EQ(one.valuesSaved, seven.valuesSaved);
    ASSERT_EQ(one.bands.size(), seven.bands.size());
    for (std::size_t i = 0; i < one.bands.size(); ++i) {
        const auto &a = one.bands[i], &b = seven.bands[i];
        EXPECT_EQ(a.design.parts.c1, b.design.parts.c1) << a.band.label;
        EXPECT_EQ(a.design.parts.r1, b.design.parts.r1) << a.band.label;
        EXPECT_EQ(a.design.parts.r2, b.design.parts.r2) << a.band.label;
        EXPECT_EQ(a.design.parts.r3, b.design.parts.r3) << a.band.label;
        EXPECT_EQ(a.tolerance->f0.p5, b.tolerance->f0.p5) << a.band.label;
        EXPECT_EQ(a.tolerance->q.p95, b.tolerance->q.p95) << a.band.label;
    }
}

} // namespace

namespace {

// A bank of cascades ranked by noise: every band's chain is the one
// designCascade() chooses by noise for that band with the bank's noise
// options, within its limit and never louder than the chain ranked by
// error; some band is quieter. A class chooses for its mask alone.
TEST(BankCascades, RankedByNoise) {
    BankOptions o = cascades(BandSystem::ThirdOctave, "800", "1k6", 3);
    o.search.resistorSeries = design::findSeries("E96");
    o.search.opamp = opamp("NE5532");
    o.noise.opamp = {5e-9, 0.7e-12, 10};
    const BankDesign byError = designed(o);
    o.rank = design::CascadeRank::Noise;
    const BankDesign byNoise = designed(o);
    ASSERT_EQ(byNoise.bands.size(), 4u);
    const auto errorNoise = design::bankNoise(byError, o.noise);
    const auto quietNoise = design::bankNoise(byNoise, o.noise);
    int quieter = 0;
    for (std::size_t i = 0; i < byNoise.bands.size(); ++i) {
        const auto &chain = *byNoise.bands[i].cascade;
        SCOPED_TRACE(byNoise.bands[i].band.label);
        design::CascadeOptions options;
        options.rank = design::CascadeRank::Noise;
        options.noise = o.noise;
        const auto alone =
            std::get<design::CascadeDesign>(design::designCascade(chain.target, o.search, options));
        for (std::size_t s = 0; s < chain.stages.size(); ++s)
            EXPECT_EQ(chain.stages[s].chosen, alone.stages[s].chosen) << s;
        EXPECT_EQ(chain.rank, design::CascadeRank::Noise);
        EXPECT_EQ(chain.leastDeviationDb, byError.bands[i].cascade->deviationDb);
        EXPECT_LE(chain.deviationDb, chain.leastDeviationDb + design::kQuietDeviationMarginDb);
        EXPECT_LE(quietNoise[i]->total, errorNoise[i]->total);
        quieter += quietNoise[i]->total < errorNoise[i]->total * (1 - 1e-3);
    }
    EXPECT_GT(quieter, 0);
    o.filterClass = design::FilterClass::Two;
    const auto refused = design::designBank(o);
    ASSERT_TRUE(std::holds_alternative<Failure>(refused));
    EXPECT_EQ(std::get<Failure>(refused).message,
              "A class bank's stages are chosen for their margin to the mask: rank it by error.");
}

} // namespace

namespace {

// Ranked by noise, a band whose limit holds more designs than the bands
// rank side by side at first is ranked again in full: it has the quietest
// of all of them, as quietest() alone chooses it, with the same threads or
// with one.
TEST(BankQuiet, ABandWithManyWithinItsLimitRanksThemAll) {
    BankOptions o;
    o.system = BandSystem::Octave;
    o.first = o.last = band(BandSystem::Octave, "1k0");
    o.search.resistorSeries = design::findSeries("E192");
    o.rank = design::CascadeRank::Noise;
    o.maxError = 0.052;
    o.noise.opamp = {10e-9, 1e-12, 0};
    const design::Target target{1000, 1, design::halfPowerQ(BandSystem::Octave)};
    design::SearchOptions every = o.search;
    every.count = 1'000'000;
    every.maxError = *o.maxError;
    const auto within = std::get<std::vector<design::Candidate>>(design::search(target, every));
    ASSERT_GT(within.size(), design::kQuietFirstPass);

    design::SearchOptions one = o.search;
    one.count = 1;
    const auto alone = std::get<std::vector<design::QuietDesign>>(
        design::quietest(target, one, o.noise, o.maxError));
    for (const int threads : {0, 1}) {
        o.threads = threads;
        const BankDesign bank = designed(o);
        ASSERT_EQ(bank.bands.size(), 1u);
        const auto &p = bank.bands[0].design.parts;
        EXPECT_EQ(p.c1, alone[0].design.parts.c1);
        EXPECT_EQ(p.r1, alone[0].design.parts.r1);
        EXPECT_EQ(p.r2, alone[0].design.parts.r2);
        EXPECT_EQ(p.r3, alone[0].design.parts.r3);
        EXPECT_FALSE(bank.bands[0].rankingCapped);
    }
}

} // namespace
