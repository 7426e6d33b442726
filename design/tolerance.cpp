#include "design/tolerance.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace design {

namespace {

// R1, R2, R3, C1, C2 in the order the reports use.
std::array<double, 5> asArray(const Parts &p) {
    return {p.r1, p.r2, p.r3, p.c1, p.c2};
}

Parts fromArray(const std::array<double, 5> &a) {
    return {a[3], a[4], a[0], a[1], a[2]};
}

struct Sample {
    double f0, gain, q, gainAtF0Db;
};

std::optional<Sample> measure(const Parts &p, const std::optional<OpAmp> &opamp, double targetF0) {
    // With an ideal op-amp the closed forms are exact and far cheaper.
    const auto fig = opamp ? realised(p, opamp) : std::optional<Figures>(closedForm(p));
    if (!fig)
        return std::nullopt;
    const double level = 10 * std::log10(std::norm(transfer(p, targetF0, opamp)));
    return Sample{fig->f0, fig->gain, fig->q, level};
}

// The percentiles at 5, 50 and 95%, linear between the order statistics as
// most tools compute them. Each nth_element works on what lies above the
// last, so the three cost about two passes over the samples.
Spread spreadOf(std::vector<double> &v, double worstLow, double worstHigh) {
    Spread s;
    s.worstLow = worstLow;
    s.worstHigh = worstHigh;
    if (v.empty()) {
        s.min = s.p5 = s.median = s.p95 = s.max = std::nan("");
        return s;
    }
    const auto [mn, mx] = std::minmax_element(v.begin(), v.end());
    s.min = *mn;
    s.max = *mx;
    double *out[] = {&s.p5, &s.median, &s.p95};
    const double at[] = {0.05, 0.5, 0.95};
    auto from = v.begin();
    for (int i = 0; i < 3; ++i) {
        const double pos = at[i] * static_cast<double>(v.size() - 1);
        const auto k = static_cast<long>(std::floor(pos));
        const auto kth = v.begin() + k;
        if (kth >= from)
            std::nth_element(from, kth, v.end());
        double value = *kth;
        if (kth + 1 < v.end()) {
            // The next order statistic is the least of what lies above.
            std::iter_swap(kth + 1, std::min_element(kth + 1, v.end()));
            value += (kth[1] - value) * (pos - static_cast<double>(k));
        }
        *out[i] = value;
        from = kth + 1;
    }
    return s;
}

} // namespace

ToleranceReport tolerance(const Parts &parts, const std::optional<OpAmp> &opamp, double targetF0,
                          const ToleranceOptions &options) {
    const auto nominal = asArray(parts);
    const std::array<double, 5> tol = {options.rPercent / 100, options.rPercent / 100,
                                       options.rPercent / 100, options.cPercent / 100,
                                       options.cPercent / 100};

    // mt19937_64 is the same sequence everywhere; the standard distributions
    // are not, so the mapping to [-1, 1) is our own: 53 bits, then scaled.
    std::mt19937_64 gen(options.seed);
    const auto samples = static_cast<std::size_t>(std::max(options.samples, 1));
    std::vector<double> f0, gain, q, level;
    f0.reserve(samples), gain.reserve(samples), q.reserve(samples), level.reserve(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        std::array<double, 5> a{};
        for (std::size_t k = 0; k < 5; ++k) {
            const double u = static_cast<double>(gen() >> 11) * 0x1p-53;
            a[k] = nominal[k] * (1 + tol[k] * (2 * u - 1));
        }
        if (const auto s = measure(fromArray(a), opamp, targetF0)) {
            f0.push_back(s->f0);
            gain.push_back(s->gain);
            q.push_back(s->q);
            level.push_back(s->gainAtF0Db);
        }
    }

    // The 32 corners: every part at one end of its tolerance.
    Sample lo{HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL},
        hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (unsigned corner = 0; corner < 32; ++corner) {
        std::array<double, 5> a{};
        for (std::size_t k = 0; k < 5; ++k)
            a[k] = nominal[k] * (1 + ((corner >> k) & 1 ? tol[k] : -tol[k]));
        if (const auto s = measure(fromArray(a), opamp, targetF0)) {
            lo = {std::min(lo.f0, s->f0), std::min(lo.gain, s->gain), std::min(lo.q, s->q),
                  std::min(lo.gainAtF0Db, s->gainAtF0Db)};
            hi = {std::max(hi.f0, s->f0), std::max(hi.gain, s->gain), std::max(hi.q, s->q),
                  std::max(hi.gainAtF0Db, s->gainAtF0Db)};
        }
    }
    return {spreadOf(f0, lo.f0, hi.f0), spreadOf(gain, lo.gain, hi.gain), spreadOf(q, lo.q, hi.q),
            spreadOf(level, lo.gainAtF0Db, hi.gainAtF0Db)};
}

Sensitivities sensitivities(const Parts &parts, const std::optional<OpAmp> &opamp) {
    // Central differences in the logarithms: a relative step of 1e-5 leaves
    // an error near 1e-10 from truncation and rounding alike.
    constexpr double h = 1e-5;
    const double span = std::log1p(h) - std::log1p(-h);
    Sensitivities out{};
    const auto nominal = asArray(parts);
    for (std::size_t k = 0; k < 5; ++k) {
        auto up = nominal, down = nominal;
        up[k] *= 1 + h;
        down[k] *= 1 - h;
        const auto a = realised(fromArray(up), opamp);
        const auto b = realised(fromArray(down), opamp);
        if (!a || !b) {
            out.f0[k] = out.gain[k] = out.q[k] = std::nan("");
            continue;
        }
        out.f0[k] = std::log(a->f0 / b->f0) / span;
        out.gain[k] = std::log(a->gain / b->gain) / span;
        out.q[k] = std::log(a->q / b->q) / span;
    }
    return out;
}

} // namespace design
