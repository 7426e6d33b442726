#include "design/circuit.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using design::OpAmp;
using design::Parts;

struct CircuitCase {
    const char *name;
    Parts parts;
};

// From an easy Q of 1.4 to a sharp Q of 40, equal capacitors and unequal ones.
const CircuitCase kCircuits[] = {
    {"design_1k_q4", Parts::equal(10e-9, 62e3, 2e3, 130e3)},
    {"low_q", Parts::equal(100e-9, 10e3, 4.7e3, 22e3)},
    {"high_q", Parts::equal(1e-9, 100e3, 30, 8.2e6)},
    {"audio_high", Parts::equal(1e-9, 1.5e3, 470, 10e3)},
    {"unequal_caps", Parts{10e-9, 3.3e-9, 47e3, 1.2e3, 220e3}},
    {"infrasonic", Parts::equal(1e-6, 1e6, 10e3, 2.2e6)},
};

void PrintTo(const CircuitCase &c, std::ostream *os) {
    *os << c.name;
}

class Circuit : public testing::TestWithParam<CircuitCase> {};

void expectNear(double got, double want, double relative, const char *what) {
    EXPECT_NEAR(got / want, 1.0, relative) << what << ": " << got << " vs " << want;
}

TEST_P(Circuit, IdealEqualsTheClosedForms) {
    const auto &parts = GetParam().parts;
    const auto found = design::realised(parts, std::nullopt);
    ASSERT_TRUE(found);
    const auto exact = design::closedForm(parts);
    expectNear(found->f0, exact.f0, 1e-13, "f0");
    expectNear(found->gain, exact.gain, 1e-13, "gain");
    expectNear(found->q, exact.q, 1e-12, "Q");
    expectNear(found->fLow, exact.fLow, 1e-13, "fLow");
    expectNear(found->fHigh, exact.fHigh, 1e-13, "fHigh");
    if (parts.c1 == parts.c2) {
        // The textbook forms for equal capacitors.
        const double c = parts.c1;
        const double f0 = std::sqrt((parts.r1 + parts.r2) / (parts.r1 * parts.r2 * parts.r3)) /
                          (2 * std::numbers::pi * c);
        expectNear(exact.f0, f0, 1e-14, "textbook f0");
        expectNear(exact.gain, parts.r3 / (2 * parts.r1), 1e-15, "textbook gain");
        expectNear(exact.q, std::numbers::pi * f0 * c * parts.r3, 1e-14, "textbook Q");
    }
}

// The figures found on the polynomial agree with the node equations solved
// directly: the peak is |H| at f0, and |H| is down by sqrt(2) at both
// half-power points, with an op-amp as without.
TEST_P(Circuit, FiguresAgreeWithTheTransferFunction) {
    const auto &parts = GetParam().parts;
    for (const auto &opamp : {std::optional<OpAmp>{}, std::optional<OpAmp>{OpAmp{1e6, 1e5, 0}},
                              std::optional<OpAmp>{OpAmp{100e3, 2e4, 0}}}) {
        const auto fig = design::realised(parts, opamp);
        ASSERT_TRUE(fig);
        const double peak = std::abs(design::transfer(parts, fig->f0, opamp));
        expectNear(peak, fig->gain, 1e-12, "gain");
        EXPECT_LE(std::abs(design::transfer(parts, fig->f0 * (1 + 1e-4), opamp)), peak);
        EXPECT_LE(std::abs(design::transfer(parts, fig->f0 * (1 - 1e-4), opamp)), peak);
        expectNear(std::abs(design::transfer(parts, fig->fLow, opamp)), peak / std::sqrt(2.0),
                   1e-11, "at fLow");
        expectNear(std::abs(design::transfer(parts, fig->fHigh, opamp)), peak / std::sqrt(2.0),
                   1e-11, "at fHigh");
        expectNear(fig->q, fig->f0 / (fig->fHigh - fig->fLow), 1e-15, "Q");
    }
}

TEST_P(Circuit, FastOpAmpApproachesIdeal) {
    const auto &parts = GetParam().parts;
    const auto ideal = design::closedForm(parts);
    const auto fast = design::realised(parts, OpAmp{1e15, 1e15, 0});
    ASSERT_TRUE(fast);
    expectNear(fast->f0, ideal.f0, 1e-8, "f0");
    expectNear(fast->q, ideal.q, 1e-7, "Q");
    expectNear(fast->gain, ideal.gain, 1e-7, "gain");
}

// An inverting bandpass: -90 degrees far below f0, -180 at it, -270 far above,
// continuous in between.
TEST_P(Circuit, ResponseMagnitudeAndUnwrappedPhase) {
    const auto &parts = GetParam().parts;
    const auto ideal = design::closedForm(parts);
    const auto points =
        design::response(parts, std::nullopt, ideal.f0 / 1000, ideal.f0 * 1000, 500);
    ASSERT_EQ(points.size(), 500u);
    EXPECT_EQ(points.front().f, ideal.f0 / 1000);
    EXPECT_EQ(points.back().f, ideal.f0 * 1000);
    EXPECT_NEAR(points.front().phaseDeg, -90, 1);
    EXPECT_NEAR(points.back().phaseDeg, -270, 1);
    for (std::size_t i = 1; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].f / points[i - 1].f, std::pow(1e6, 1.0 / 499), 1e-12);
        EXPECT_LT(std::fabs(points[i].phaseDeg - points[i - 1].phaseDeg), 180) << i;
        EXPECT_LE(points[i].phaseDeg, points[i - 1].phaseDeg + 1e-9) << i;
        const double h = std::abs(design::transfer(parts, points[i].f, std::nullopt));
        EXPECT_NEAR(points[i].magnitudeDb, 20 * std::log10(h), 1e-12);
    }
    const auto at = design::response(parts, std::nullopt, ideal.f0, ideal.f0 * 2, 2);
    EXPECT_NEAR(at.front().phaseDeg, -180, 1e-9);
    EXPECT_NEAR(at.front().magnitudeDb, 20 * std::log10(ideal.gain), 1e-12);
}

// Point by point the sweep is the transfer function: its level, and its
// phase up to whole turns, over six decades, with a sound op-amp, a slow one
// and none.
TEST_P(Circuit, ResponseIsTheTransferFunction) {
    const auto &parts = GetParam().parts;
    const double f0 = design::closedForm(parts).f0;
    for (const auto &opamp : {std::optional<OpAmp>{}, std::optional(OpAmp{3e6, 1e5, 0}),
                              std::optional(OpAmp{f0 * 20, 2e4, 0})}) {
        const auto points = design::response(parts, opamp, f0 / 1000, f0 * 1000, 1001);
        ASSERT_EQ(points.size(), 1001u);
        for (const auto &p : points) {
            const auto h = design::transfer(parts, p.f, opamp);
            EXPECT_NEAR(p.magnitudeDb, 20 * std::log10(std::abs(h)), 2e-12) << p.f;
            const double turns = (p.phaseDeg - std::arg(h) * 180 / std::numbers::pi) / 360;
            EXPECT_NEAR(turns, std::round(turns), 1e-13) << p.f;
        }
    }
}

// Part sets solved together from a nearby design's roots: what settles has
// realised()'s figures and transfer()'s level; sets a few percent off always
// settle, sets far off may not, and never settle on wrong roots.
TEST_P(Circuit, RealisedNearAgreesWithRealised) {
    const auto &near = GetParam().parts;
    const double f = design::closedForm(near).f0 * 1.1;
    for (const OpAmp &opamp :
         {OpAmp{3e6, 1e5, 0}, OpAmp{design::closedForm(near).f0 * 30, 2e4, 0}}) {
        std::vector<Parts> sets;
        for (double k : {0.97, 1.03, 0.01, 0.3, 10.0, 100.0}) {
            for (int which = 0; which < 3; ++which) {
                Parts p = near;
                (which == 0 ? p.r3 : which == 1 ? p.r2 : p.c1) *= k;
                sets.push_back(p);
            }
        }
        const std::size_t n = sets.size();
        std::vector<double> r1(n), r2(n), r3(n), c1(n), c2(n), f0(n), gain(n), q(n), level(n);
        std::vector<unsigned char> settled(n);
        for (std::size_t i = 0; i < n; ++i) {
            r1[i] = sets[i].r1, r2[i] = sets[i].r2, r3[i] = sets[i].r3;
            c1[i] = sets[i].c1, c2[i] = sets[i].c2;
        }
        ASSERT_TRUE(design::realisedNear(
            near, opamp, f, n, {r1.data(), r2.data(), r3.data(), c1.data(), c2.data()},
            {f0.data(), gain.data(), q.data(), level.data(), settled.data()}));
        for (std::size_t i = 0; i < n; ++i) {
            if (i < 6) {
                EXPECT_TRUE(settled[i]) << i;
            }
            if (!settled[i])
                continue;
            const auto exact = design::realised(sets[i], opamp);
            ASSERT_TRUE(exact) << i;
            expectNear(f0[i], exact->f0, 1e-13, "f0");
            expectNear(gain[i], exact->gain, 1e-13, "gain");
            expectNear(q[i], exact->q, 1e-12, "Q");
            expectNear(level[i], std::norm(design::transfer(sets[i], f, opamp)), 1e-12, "level");
        }
    }
}

// The closed forms column by column are closedForm()'s to the last bit, in
// the vector loop and in its tail: every case's parts, scaled and mixed so
// the row count is no multiple of a vector's width.
TEST(Circuit, ClosedFormColumnsAreClosedFormToTheBit) {
    std::vector<Parts> sets;
    for (const auto &a : kCircuits)
        for (const auto &b : kCircuits)
            for (double k : {1.0, 0.37, 2.9})
                sets.push_back(
                    {a.parts.c1 * k, a.parts.c2, b.parts.r1, a.parts.r2 / k, b.parts.r3});
    sets.pop_back();
    const std::size_t n = sets.size();
    std::vector<double> r1(n), r2(n), r3(n), c1(n), c2(n), f0(n), gain(n), q(n), fLow(n), fHigh(n);
    for (std::size_t i = 0; i < n; ++i) {
        r1[i] = sets[i].r1, r2[i] = sets[i].r2, r3[i] = sets[i].r3;
        c1[i] = sets[i].c1, c2[i] = sets[i].c2;
    }
    design::closedForms(n, {r1.data(), r2.data(), r3.data(), c1.data(), c2.data()},
                        {f0.data(), gain.data(), q.data(), fLow.data(), fHigh.data()});
    for (std::size_t i = 0; i < n; ++i) {
        const auto one = design::closedForm(sets[i]);
        EXPECT_EQ(f0[i], one.f0) << i;
        EXPECT_EQ(gain[i], one.gain) << i;
        EXPECT_EQ(q[i], one.q) << i;
        EXPECT_EQ(fLow[i], one.fLow) << i;
        EXPECT_EQ(fHigh[i], one.fHigh) << i;
    }
}

// The least GBW leaves f0 and Q within 1%; a little less does not.
TEST_P(Circuit, LeastGbwIsTheOnePercentBoundary) {
    const auto &parts = GetParam().parts;
    const auto ideal = design::closedForm(parts);
    const double gbw = design::leastGbw(parts);
    auto shift = [&](double g) {
        const auto real = design::realised(parts, OpAmp{g, 1e5, 0});
        return std::max(std::fabs(real->f0 / ideal.f0 - 1), std::fabs(real->q / ideal.q - 1));
    };
    if (std::isinf(gbw)) {
        // Only for a Q so high that the open-loop gain of 1e5 alone moves it.
        EXPECT_GE(shift(1e300), 0.01);
        EXPECT_GT(ideal.q, 100);
        return;
    }
    EXPECT_LT(shift(gbw), 0.01);
    EXPECT_GE(shift(gbw * 0.999), 0.01);
    EXPECT_GT(gbw, ideal.f0);
}

INSTANTIATE_TEST_SUITE_P(Parts, Circuit, testing::ValuesIn(kCircuits),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Circuit, SlowOpAmpLowersF0AndRaisesQ) {
    const auto parts = Parts::equal(10e-9, 62e3, 2e3, 130e3);
    const auto ideal = design::closedForm(parts);
    const auto slow = design::realised(parts, OpAmp{100e3, 1e5, 0});
    ASSERT_TRUE(slow);
    EXPECT_LT(slow->f0, ideal.f0 * 0.999);
    EXPECT_GT(slow->q, ideal.q * 1.001);
}

TEST(Circuit, NoFiguresForUnusableParts) {
    EXPECT_FALSE(design::realised(Parts::equal(0, 1e3, 1e3, 1e3), std::nullopt));
    EXPECT_FALSE(design::realised(Parts::equal(1e-9, -1e3, 1e3, 1e3), std::nullopt));
    EXPECT_FALSE(design::realised(Parts::equal(1e-9, 1e3, 1e3, 1e3), OpAmp{0, 1e5, 0}));
    EXPECT_TRUE(
        design::response(Parts::equal(1e-9, 1e3, 1e3, 1e3), std::nullopt, 1, 10, 1).empty());
}

TEST(OpAmps, BuiltInList) {
    const auto models = design::opAmpModels();
    ASSERT_GE(models.size(), 5u);
    for (const auto &m : models) {
        EXPECT_GT(m.gbw, 1e5) << m.name;
        EXPECT_GT(m.slewRate, 1e4) << m.name;
        EXPECT_EQ(design::findOpAmp(m.name), &m);
    }
    ASSERT_NE(design::findOpAmp("tl072"), nullptr);
    EXPECT_EQ(design::findOpAmp("tl072")->gbw, 3e6);
    EXPECT_EQ(design::findOpAmp("TL07"), nullptr);
    // 13 V/us at 1 kHz allows about 2 kV: no limit for audio; at 100 kHz, 20.7 V.
    EXPECT_NEAR(design::slewLimitedAmplitude(13e6, 100e3), 13e6 / (2 * std::numbers::pi * 100e3),
                1e-12);
    EXPECT_EQ(design::slewLimitedAmplitude(0, 1e3), 0);
}

} // namespace
