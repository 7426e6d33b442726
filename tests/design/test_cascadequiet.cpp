// Cascades chosen for less noise against a brute force over every
// combination of the stages' candidates: each one's deviation from the
// prototype worked out from cascadeTransfer() and prototypeTransfer() on the
// chain search's grid, and its noise as cascadeNoise() reports it; and what
// the choice tabulates against the engine's own noise and transfer.

#include "design/cascade.h"
#include "design/chainnoise.h"
#include "design/noise.h"
#include "design/series.h"
#include "design/values.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace {

using design::CascadeRank;
using design::Response;

struct Combination {
    std::vector<std::size_t> choice;
    double deviationDb, noise;
};

// The largest |realised - prototype| in dB over the chain search's grid: 10
// N + 11 frequencies from f1 to f2, evenly on a log axis.
double deviationOf(const design::CascadeDesign &d, const std::vector<std::size_t> &choice) {
    const int points = 10 * d.target.prototype.order + 11;
    double worst = 0;
    for (int i = 0; i < points; ++i) {
        const double f = i == points - 1
                             ? d.target.f2
                             : d.target.f1 * std::pow(d.target.f2 / d.target.f1,
                                                      static_cast<double>(i) / (points - 1));
        worst = std::max(worst,
                         std::fabs(20 * std::log10(std::abs(design::cascadeTransfer(d, choice, f) /
                                                            design::prototypeTransfer(d, f)))));
    }
    return worst;
}

std::vector<Combination> everyCombination(design::CascadeDesign d,
                                          const design::NoiseOptions &noise) {
    std::vector<Combination> out;
    std::vector<std::size_t> choice(d.stages.size(), 0);
    for (;;) {
        for (std::size_t i = 0; i < choice.size(); ++i)
            d.stages[i].chosen = choice[i];
        out.push_back({choice, deviationOf(d, choice), design::cascadeNoise(d, noise)->total});
        std::size_t i = 0;
        while (i < choice.size() && ++choice[i] == d.stages[i].candidates.size())
            choice[i++] = 0;
        if (i == choice.size())
            return out;
    }
}

design::CascadeTarget octave(Response response, int order) {
    design::CascadeTarget t;
    t.f1 = 707.946;
    t.f2 = 1412.538;
    t.prototype = {response, order, 0.5, false};
    return t;
}

// Order 2 and 3, E12 and E24, ideal and single-pole op-amps, the default
// limit and limits given: the choice lies within the limit, and no
// combination within it is quieter. In every case some combination within
// the limit is quieter than the least deviation's, so keeping the chain
// search's pick fails.
TEST(QuietCascade, QuietestWithinTheLimitByBruteForce) {
    struct Case {
        Response response;
        int order;
        const char *series;
        bool opamp;
        std::optional<double> limitDb;
    };
    const Case cases[] = {
        {Response::Butterworth, 2, "E12", false, std::nullopt},
        {Response::Butterworth, 2, "E24", true, std::nullopt},
        {Response::Butterworth, 2, "E12", true, 2.0},
        {Response::Chebyshev, 3, "E12", false, std::nullopt},
        {Response::Chebyshev, 3, "E24", true, 0.5},
        {Response::Chebyshev, 3, "E12", true, 1.0},
    };
    design::NoiseOptions noise;
    noise.opamp = {18e-9, 0.01e-12, 100};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "order " << c.order << ", " << c.series << (c.opamp ? ", op-amp" : "")
                     << ", limit " << c.limitDb.value_or(-1));
        const auto t = octave(c.response, c.order);
        design::SearchOptions search;
        search.resistorSeries = design::findSeries(c.series);
        if (c.opamp)
            search.opamp = design::OpAmp{3e6, 2e5, 13e6};
        const auto plain = std::get<design::CascadeDesign>(design::designCascade(t, search));
        design::CascadeOptions options;
        options.rank = CascadeRank::Noise;
        options.maxDeviationDb = c.limitDb;
        options.noise = noise;
        const auto quiet =
            std::get<design::CascadeDesign>(design::designCascade(t, search, options));
        EXPECT_EQ(plain.rank, CascadeRank::Deviation);
        EXPECT_EQ(quiet.rank, CascadeRank::Noise);
        EXPECT_EQ(quiet.leastDeviationDb, plain.deviationDb);
        const double limit = c.limitDb.value_or(plain.deviationDb + 0.1);
        EXPECT_NEAR(quiet.deviationLimitDb, limit, 1e-12);

        const auto all = everyCombination(plain, noise);
        std::vector<std::size_t> chosen;
        for (const auto &stage : quiet.stages)
            chosen.push_back(stage.chosen);
        const double deviation = deviationOf(quiet, chosen);
        const double total = design::cascadeNoise(quiet, noise)->total;
        EXPECT_LE(deviation, limit + 1e-9);
        EXPECT_NEAR(quiet.deviationDb, deviation, 1e-9);
        double quietest = HUGE_VAL;
        for (const auto &other : all)
            if (other.deviationDb <= limit - 1e-9)
                quietest = std::min(quietest, other.noise);
        EXPECT_LE(total, quietest * (1 + 1e-12));
        EXPECT_LT(quietest, design::cascadeNoise(plain, noise)->total * (1 - 1e-3));
        // The chain's figures are the chosen chain's.
        EXPECT_NEAR(quiet.chain.gainAtF0, std::abs(design::cascadeTransfer(quiet, quiet.f0)),
                    1e-12 * quiet.chain.gainAtF0);
    }
}

// Too many combinations to try every one (order 6, eight candidates a
// stage): the choice is within the limit, no louder than the chain search's
// pick, and no move of one stage to another candidate within the limit is
// quieter.
TEST(QuietCascade, ManyStagesMoveOneStageAtATime) {
    auto t = octave(Response::Butterworth, 6);
    t.f1 = 8000;
    t.f2 = 12500;
    design::SearchOptions search;
    search.resistorSeries = design::findSeries("E96");
    search.rMin = 100;
    design::NoiseOptions noise;
    noise.opamp = {18e-9, 0.01e-12, 100};
    const auto plain = std::get<design::CascadeDesign>(design::designCascade(t, search));
    design::CascadeOptions options;
    options.rank = CascadeRank::Noise;
    options.noise = noise;
    auto quiet = std::get<design::CascadeDesign>(design::designCascade(t, search, options));
    std::vector<std::size_t> chosen;
    for (const auto &stage : quiet.stages)
        chosen.push_back(stage.chosen);
    const double limit = plain.deviationDb + 0.1;
    EXPECT_LE(deviationOf(quiet, chosen), limit + 1e-9);
    const double total = design::cascadeNoise(quiet, noise)->total;
    EXPECT_LT(total, design::cascadeNoise(plain, noise)->total);
    for (std::size_t i = 0; i < quiet.stages.size(); ++i)
        for (std::size_t c = 0; c < quiet.stages[i].candidates.size(); ++c) {
            auto moved = chosen;
            moved[i] = c;
            if (deviationOf(quiet, moved) > limit - 1e-9)
                continue;
            quiet.stages[i].chosen = c;
            EXPECT_GE(design::cascadeNoise(quiet, noise)->total, total * (1 - 1e-9))
                << "stage " << i + 1 << ", candidate " << c + 1;
            quiet.stages[i].chosen = chosen[i];
        }
}

// A limit the least deviation meets exactly, as when it is given back from
// the cascade's own report: a stage's candidates include ones with ten times
// the resistors at a tenth of the capacitors, the same figures and so the
// same deviation but for its last bits, and another noise. Such a chain is
// within the limit, whichever way rounding takes its deviation: the choice is
// the same for the limit written a rounding above or below, and quieter than
// the least deviation's. Orders 2 and 3 try every combination, order 6 moves
// one stage at a time.
TEST(QuietCascade, AChainExactlyAtTheLimitIsWithinIt) {
    struct Case {
        Response response;
        int order;
        const char *series;
        double f1, f2, rMin;
    };
    const Case cases[] = {
        {Response::Butterworth, 2, "E12", 707.946, 1412.538, 1e3},
        {Response::Chebyshev, 3, "E12", 707.946, 1412.538, 1e3},
        {Response::Butterworth, 6, "E96", 8000, 12500, 100},
    };
    design::NoiseOptions noise;
    noise.opamp = {18e-9, 0.01e-12, 100};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << ", " << c.series);
        auto t = octave(c.response, c.order);
        t.f1 = c.f1;
        t.f2 = c.f2;
        design::SearchOptions search;
        search.resistorSeries = design::findSeries(c.series);
        search.rMin = c.rMin;
        const auto plain = std::get<design::CascadeDesign>(design::designCascade(t, search));
        const double least = plain.deviationDb;
        design::CascadeOptions options;
        options.rank = CascadeRank::Noise;
        options.noise = noise;
        std::optional<std::vector<std::size_t>> first;
        for (const double limit : {least * (1 - 1e-13), least, least * (1 + 1e-13)}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit);
            options.maxDeviationDb = limit;
            const auto result = design::designCascade(t, search, options);
            ASSERT_TRUE(std::holds_alternative<design::CascadeDesign>(result))
                << std::get<design::Failure>(result).message;
            const auto &quiet = std::get<design::CascadeDesign>(result);
            EXPECT_TRUE(design::withinError(quiet.deviationDb, limit)) << quiet.deviationDb;
            EXPECT_LT(design::cascadeNoise(quiet, noise)->total,
                      design::cascadeNoise(plain, noise)->total);
            std::vector<std::size_t> chosen;
            for (const auto &stage : quiet.stages)
                chosen.push_back(stage.chosen);
            if (!first)
                first = chosen;
            EXPECT_EQ(chosen, *first);
        }
    }
}

// What the choice tabulates for each candidate: its noise power density,
// every source together, as noiseDensity() gives it, and its |H|^2 from the
// same node equations as transfer()'s (checked against ngspice elsewhere),
// near and far from f0, ideal and with a slow op-amp.
TEST(QuietCascade, TabulatedNoiseAndNormAreTheEngines) {
    const auto parts = design::Parts::equal(10e-9, 16e3, 750, 120e3);
    const design::OpAmpNoise noise{12e-9, 1.5e-12, 200};
    for (const std::optional<design::OpAmp> &op :
         {std::optional<design::OpAmp>{}, std::optional(design::OpAmp{1e6, 1e5, 0})})
        for (double f : {3.0, 480.0, 1010.0, 1100.0, 90e3}) {
            const auto [power, norm] = design::stageNoiseAndNorm(parts, f, op, noise, 310);
            const double density = design::noiseDensity(parts, f, op, noise, 310).total();
            EXPECT_NEAR(power / (density * density), 1, 1e-13) << f;
            EXPECT_NEAR(norm / std::norm(design::transfer(parts, f, op)), 1, 1e-13) << f;
        }
}

// What cannot be chosen by noise says why, before or after the stages are
// designed.
TEST(QuietCascade, Failures) {
    struct Case {
        double limitDb, from, to;
        const char *message;
    };
    const Case cases[] = {
        {-0.1, 0, 0, "The deviation limit must be a number of decibels from 0 up."},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0,
         "The deviation limit must be a number of decibels from 0 up."},
        {0.05, 0, 0, nullptr},
        {1, 5000, 4000,
         "The band to work out the noise over is empty: its lower end must lie below its upper "
         "end."},
        {1, 0, 50,
         "The band to work out the noise over is empty: its lower end must lie below "
         "its upper end."},
    };
    design::SearchOptions search;
    search.resistorSeries = design::findSeries("E12");
    const auto t = octave(Response::Chebyshev, 3);
    const auto plain = std::get<design::CascadeDesign>(design::designCascade(t, search));
    ASSERT_GT(plain.deviationDb, 0.05);
    const std::string outside = "No chain comes within the deviation limit: the least found is " +
                                design::figureText(plain.deviationDb, '.', 3) +
                                " dB off the prototype.";
    for (const auto &c : cases) {
        design::CascadeOptions options;
        options.rank = CascadeRank::Noise;
        options.maxDeviationDb = c.limitDb;
        options.noise.from = c.from;
        options.noise.to = c.to;
        const std::string message = c.message ? c.message : outside;
        const auto result = design::designCascade(t, search, options);
        ASSERT_TRUE(std::holds_alternative<design::Failure>(result)) << message;
        EXPECT_EQ(std::get<design::Failure>(result).message, message);
    }
}

} // namespace
