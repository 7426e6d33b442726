#include "design/tolerance.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using design::OpAmp;
using design::Parts;

const Parts kDesign = Parts::equal(6.8e-9, 91e3, 3e3, 180e3);

void expectSameSpread(const design::Spread &a, const design::Spread &b) {
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.p5, b.p5);
    EXPECT_EQ(a.median, b.median);
    EXPECT_EQ(a.p95, b.p95);
    EXPECT_EQ(a.max, b.max);
    EXPECT_EQ(a.worstLow, b.worstLow);
    EXPECT_EQ(a.worstHigh, b.worstHigh);
}

TEST(Tolerance, SameSeedSameReport) {
    const design::ToleranceOptions options{1, 5, 2000, 42};
    const auto a = design::tolerance(kDesign, OpAmp{3e6, 1e5, 0}, 1000, options);
    const auto b = design::tolerance(kDesign, OpAmp{3e6, 1e5, 0}, 1000, options);
    expectSameSpread(a.f0, b.f0);
    expectSameSpread(a.gain, b.gain);
    expectSameSpread(a.q, b.q);
    expectSameSpread(a.gainAtF0Db, b.gainAtF0Db);
    const auto c = design::tolerance(kDesign, OpAmp{3e6, 1e5, 0}, 1000, {1, 5, 2000, 43});
    EXPECT_NE(a.f0.median, c.f0.median);
    EXPECT_EQ(a.f0.worstLow, c.f0.worstLow); // the corners take no random numbers
}

// The first draws of mt19937_64 seeded with 1, mapped by our own rule, are
// the same on every standard library: the median pins the whole chain.
TEST(Tolerance, SamplesComeFromTheDocumentedGenerator) {
    std::mt19937_64 gen(7);
    const auto nominal = design::closedForm(kDesign);
    std::array<double, 5> factor{};
    for (auto &f : factor) {
        const double u = static_cast<double>(gen() >> 11) * 0x1p-53;
        f = 1 + 0.02 * (2 * u - 1);
    }
    const Parts drawn{kDesign.c1 * factor[3], kDesign.c2 * factor[4], kDesign.r1 * factor[0],
                      kDesign.r2 * factor[1], kDesign.r3 * factor[2]};
    const auto one = design::tolerance(kDesign, std::nullopt, 1000, {2, 2, 1, 7});
    EXPECT_DOUBLE_EQ(one.f0.median, design::closedForm(drawn).f0);
    EXPECT_NE(one.f0.median, nominal.f0);
}

struct SpreadCase {
    const char *name;
    std::optional<OpAmp> opamp;
    double rPercent, cPercent;
};

void PrintTo(const SpreadCase &c, std::ostream *os) {
    *os << c.name;
}

class ToleranceSpread : public testing::TestWithParam<SpreadCase> {};

// f0, gain and Q move monotonically with each part (Q's capacitor factor
// peaks where both capacitors move alike, which corners include), so the 32
// corners bound every sample, and the percentiles are in order.
TEST_P(ToleranceSpread, CornersBoundTheSamples) {
    const auto &c = GetParam();
    const auto r = design::tolerance(kDesign, c.opamp, 1000, {c.rPercent, c.cPercent, 5000, 3});
    for (const auto *s : {&r.f0, &r.gain, &r.q, &r.gainAtF0Db}) {
        EXPECT_LE(s->min, s->p5);
        EXPECT_LE(s->p5, s->median);
        EXPECT_LE(s->median, s->p95);
        EXPECT_LE(s->p95, s->max);
        EXPECT_LE(s->worstLow, s->worstHigh);
    }
    for (const auto *s : {&r.f0, &r.gain, &r.q}) {
        EXPECT_GE(s->min, s->worstLow * (1 - 1e-12));
        EXPECT_LE(s->max, s->worstHigh * (1 + 1e-12));
    }
    const auto nominal =
        c.opamp ? *design::realised(kDesign, c.opamp) : design::closedForm(kDesign);
    EXPECT_LE(r.f0.worstLow, nominal.f0);
    EXPECT_GE(r.f0.worstHigh, nominal.f0);
    // To first order the worst corner moves each figure by the sum of the
    // sensitivities times the tolerances.
    const auto sens = design::sensitivities(kDesign, c.opamp);
    const std::array<double, 5> tol = {c.rPercent, c.rPercent, c.rPercent, c.cPercent, c.cPercent};
    auto firstOrder = [&](const std::array<double, 5> &s) {
        double sum = 0;
        for (std::size_t k = 0; k < 5; ++k)
            sum += std::fabs(s[k]) * tol[k] / 100;
        return sum;
    };
    const double f0Move = firstOrder(sens.f0), qMove = firstOrder(sens.q);
    EXPECT_NEAR(r.f0.worstHigh / nominal.f0 - 1, f0Move, 0.15 * f0Move + 1e-12);
    EXPECT_NEAR(1 - r.f0.worstLow / nominal.f0, f0Move, 0.15 * f0Move + 1e-12);
    EXPECT_NEAR(r.q.worstHigh / nominal.q - 1, qMove, 0.15 * qMove + 1e-12);
    EXPECT_NEAR(r.f0.median / nominal.f0, 1, f0Move / 5 + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToleranceSpread,
                         testing::Values(SpreadCase{"ideal_1_5", {}, 1, 5},
                                         SpreadCase{"ideal_5_10", {}, 5, 10},
                                         SpreadCase{"tl072_1_5", OpAmp{3e6, 1e5, 0}, 1, 5},
                                         SpreadCase{"slow_2_2", OpAmp{0.3e6, 1e5, 0}, 2, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Tolerance, ZeroToleranceIsTheNominal) {
    const auto r = design::tolerance(kDesign, std::nullopt, 1000, {0, 0, 10, 1});
    const auto nominal = design::closedForm(kDesign);
    for (double v : {r.f0.min, r.f0.p5, r.f0.median, r.f0.max, r.f0.worstLow, r.f0.worstHigh})
        EXPECT_EQ(v, nominal.f0);
    EXPECT_EQ(r.q.median, nominal.q);
    EXPECT_NEAR(r.gainAtF0Db.median,
                20 * std::log10(std::abs(design::transfer(kDesign, 1000, std::nullopt))), 1e-12);
}

// For the ideal op-amp the sensitivities follow from the closed forms.
TEST(Sensitivities, IdealMatchTheClosedForms) {
    const auto s = design::sensitivities(kDesign, std::nullopt);
    const double g1 = 1 / kDesign.r1, g2 = 1 / kDesign.r2;
    const double sf1 = -g1 / (2 * (g1 + g2)), sf2 = -g2 / (2 * (g1 + g2));
    const std::array<double, 5> f0 = {sf1, sf2, -0.5, -0.5, -0.5};
    const std::array<double, 5> gain = {-1, 0, 1, -0.5, 0.5};
    const std::array<double, 5> q = {sf1, sf2, 0.5, 0, 0};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(s.f0[k], f0[k], 1e-8) << k;
        EXPECT_NEAR(s.gain[k], gain[k], 1e-8) << k;
        EXPECT_NEAR(s.q[k], q[k], 1e-8) << k;
    }
}

// Raising every resistor and lowering both capacitors by the same factor
// changes nothing, op-amp or not: the resistor and capacitor sensitivities
// of each figure sum alike.
TEST(Sensitivities, ImpedanceScalingChangesNothing) {
    const auto s = design::sensitivities(kDesign, OpAmp{0.5e6, 1e5, 0});
    for (const auto *fig : {&s.f0, &s.gain, &s.q})
        EXPECT_NEAR((*fig)[0] + (*fig)[1] + (*fig)[2], (*fig)[3] + (*fig)[4], 1e-7);
    const auto ideal = design::sensitivities(kDesign, std::nullopt);
    EXPECT_NE(s.q[2], ideal.q[2]); // and the op-amp shows
}

} // namespace
