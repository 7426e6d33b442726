#include "design/tolerance.h"

#include "design/montecarlo.h"
#include "design/vectorclones.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

namespace design {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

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

// The figures of a block of drawn part sets, one array per figure. With an
// ideal op-amp: closedForm's and transfer's own arithmetic, less the terms an
// ideal op-amp makes zero (the same values to the last bit), over the whole
// block at once. What is stored is ordered as the figure: w0 for f0 and
// |H|^2 for the level, which the report turns into hertz and decibels once.
struct Keys {
    double *f0, *gain, *q, *level;
    std::size_t count = 0;
};

// Working memory kept from one report to the next on the same thread: fresh
// memory costs a page fault every 4 KiB, more than the arithmetic done in it.
// Kept only up to the size of a large report.
struct Scratch {
    std::vector<double> keys, draws;
    std::array<std::vector<double>, 5> parts;
    std::vector<std::uint16_t> bucket;
    std::vector<unsigned char> settled;
    std::array<std::vector<double>, 8> gathered;
};
thread_local Scratch tScratch;
constexpr std::size_t kKeptSamples = 1 << 18;

// Per sample: w0 (for f0), gain, Q and |H|^2 at the target.
struct KeyArrays {
    double *__restrict f0, *__restrict gain, *__restrict q, *__restrict level;
};

QUILLANE_VECTOR_CLONES void idealKeys(const double *__restrict r1, const double *__restrict r2,
                                      const double *__restrict r3, const double *__restrict c1,
                                      const double *__restrict c2, std::size_t size,
                                      double targetF0, KeyArrays out) {
    const double w = kTwoPi * targetF0;
    for (std::size_t j = 0; j < size; ++j) {
        const double c1c2 = c1[j] * c2[j];
        const double w0 = std::sqrt((r1[j] + r2[j]) / (r1[j] * r2[j] * r3[j] * c1c2));
        const double b = (c1[j] + c2[j]) / (r3[j] * c1c2);
        out.f0[j] = w0;
        out.gain[j] = r3[j] * c2[j] / (r1[j] * (c1[j] + c2[j]));
        out.q[j] = w0 / b;
        // transfer() with k = 0: v(A) = j G3 / (w C2) per unit v(out).
        const double g1 = 1 / r1[j], g2 = 1 / r2[j], g3 = 1 / r3[j];
        const double wc1 = w * c1[j], wc2 = w * c2[j];
        const double aIm = g3 / wc2;
        const double pRe = -(aIm * (wc1 + wc2)), pIm = aIm * (g1 + g2) - wc1;
        const double norm = pRe * pRe + pIm * pIm;
        const double hRe = g1 * pRe / norm, hIm = -g1 * pIm / norm;
        out.level[j] = hRe * hRe + hIm * hIm;
    }
}

// With an op-amp: realisedNear() from the nominal design's figures, and
// realised() for the sets that do not settle from there (or for all of them
// when the nominal design has no figures). Sets without figures are left out.
void opAmpKeys(const Parts &nominal, const std::array<std::vector<double>, 5> &a, std::size_t size,
               const OpAmp &opamp, double targetF0, Keys &out) {
    auto &settled = tScratch.settled;
    settled.assign(size, 0);
    const std::size_t at = out.count;
    realisedNear(nominal, opamp, targetF0, size,
                 {a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data()},
                 {out.f0 + at, out.gain + at, out.q + at, out.level + at, settled.data()});
    for (std::size_t j = 0; j < size; ++j) {
        const std::size_t i = out.count;
        if (settled[j]) {
            out.f0[i] = out.f0[at + j];
            out.gain[i] = out.gain[at + j];
            out.q[i] = out.q[at + j];
            out.level[i] = out.level[at + j];
            ++out.count;
            continue;
        }
        const Parts p{a[3][j], a[4][j], a[0][j], a[1][j], a[2][j]};
        const auto fig = realised(p, opamp);
        if (!fig)
            continue;
        out.f0[i] = fig->f0;
        out.gain[i] = fig->gain;
        out.q[i] = fig->q;
        out.level[i] = std::norm(transfer(p, targetF0, opamp));
        ++out.count;
    }
}

constexpr std::size_t kBuckets = 2048;

// The bucket of each value, for buckets of width 1 / scale from lo, the
// first and last taking what lies beyond. (x - lo) * scale never falls as x
// rises: the buckets keep the order. False if a value is NaN.
QUILLANE_VECTOR_CLONES bool bucketsOf(const double *__restrict v, std::size_t size, double lo,
                                      double scale, std::uint16_t *__restrict bucket) {
    constexpr double kLast = kBuckets - 1;
    std::size_t nan = 0;
    for (std::size_t j = 0; j < size; ++j) {
        const double t = (v[j] - lo) * scale;
        nan += t != t;
        const double clamped = t > 0 ? (t < kLast ? t : kLast) : 0;
        bucket[j] = static_cast<std::uint16_t>(static_cast<std::int32_t>(clamped));
    }
    return nan == 0;
}

// The order statistics of v at `ranks` (ascending, each below v.size()),
// exactly as a sort would give them. Large sets are counted into buckets
// between their least and greatest values first, and only the few values in
// the buckets that hold the ranks are ordered: two passes over the set, where
// a selection over all of it takes several with a mispredicted branch per
// value. Reorders v.
template <std::size_t N>
std::array<double, N> orderStatistics(std::span<double> v,
                                      const std::array<std::size_t, N> &ranks) {
    std::array<double, N> out{};
    auto select = [&](std::span<double> part, std::size_t base, std::size_t from) {
        // Ranks from `from` on that fall in part, which holds ranks base...
        // A part all of one value (a figure that many samples share, such
        // as a ripple of 0 dB) is in order as it is.
        auto begin = part.begin();
        const bool alike =
            std::adjacent_find(part.begin(), part.end(), std::not_equal_to<>()) == part.end();
        for (std::size_t i = from; i < N && ranks[i] < base + part.size(); ++i) {
            const auto kth = part.begin() + static_cast<long>(ranks[i] - base);
            if (kth >= begin && !alike)
                std::nth_element(begin, kth, part.end());
            out[i] = *kth;
            begin = kth + 1;
        }
    };
    if (v.size() < 4 * kBuckets) {
        select(v, 0, 0);
        return out;
    }
    // The range of the buckets from the first values, which are a sample of
    // the whole as good as any (the draws are independent), widened: what
    // lies beyond falls into the first or last bucket.
    double lo = v[0], hi = v[0];
    for (double x : v.first(256)) {
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    const double width = hi - lo;
    lo -= width / 4;
    hi += width / 4;
    const double scale = kBuckets / (hi - lo);
    if (!std::isfinite(scale) || !std::isfinite(lo) || !std::isfinite(hi)) {
        select(v, 0, 0); // all alike so far, or not all finite
        return out;
    }
    auto &bucket = tScratch.bucket;
    bucket.resize(v.size());
    if (!bucketsOf(v.data(), v.size(), lo, scale, bucket.data())) {
        select(v, 0, 0); // a NaN
        return out;
    }
    std::array<std::uint32_t, kBuckets> count{};
    for (const auto b : bucket)
        ++count[b];
    // The bucket of each rank and the first rank it holds.
    std::array<std::size_t, N> inBucket{}, firstRank{};
    std::size_t below = 0, b = 0;
    for (std::size_t i = 0; i < N; ++i) {
        while (below + count[b] <= ranks[i])
            below += count[b++];
        inBucket[i] = b;
        firstRank[i] = below;
    }
    // Each distinct bucket's values, gathered in one pass.
    std::array<std::int8_t, kBuckets> slot;
    slot.fill(-1);
    auto &gathered = tScratch.gathered;
    static_assert(N <= std::tuple_size_v<std::remove_reference_t<decltype(gathered)>>);
    for (std::size_t i = 0; i < N; ++i)
        if (slot[inBucket[i]] < 0) {
            slot[inBucket[i]] = static_cast<std::int8_t>(i);
            gathered[i].clear();
            gathered[i].reserve(count[inBucket[i]]);
        }
    for (std::size_t j = 0; j < v.size(); ++j)
        if (const int s = slot[bucket[j]]; s >= 0)
            gathered[static_cast<std::size_t>(s)].push_back(v[j]);
    for (std::size_t i = 0; i < N; ++i)
        if (slot[inBucket[i]] == static_cast<std::int8_t>(i))
            select(gathered[i], firstRank[i], i);
    return out;
}

// The spread of one figure from its keys: map turns a key into the figure
// and never falls as the key rises, so it may be applied to the order
// statistics alone. The percentiles at 5, 50 and 95%, linear between the
// order statistics as most tools compute them.
template <class Map>
Spread spreadOf(std::span<double> v, Map map, double worstLow, double worstHigh) {
    Spread s;
    s.worstLow = worstLow;
    s.worstHigh = worstHigh;
    if (v.empty()) {
        s.min = s.p5 = s.median = s.p95 = s.max = std::nan("");
        return s;
    }
    const double at[] = {0.05, 0.5, 0.95};
    const std::size_t last = v.size() - 1;
    std::array<double, 3> pos{};
    std::array<std::size_t, 8> ranks{};
    ranks[0] = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        pos[i] = at[i] * static_cast<double>(last);
        const auto k = static_cast<std::size_t>(std::floor(pos[i]));
        ranks[1 + 2 * i] = k;
        ranks[2 + 2 * i] = std::min(k + 1, last);
    }
    ranks[7] = last;
    const auto value = orderStatistics(v, ranks);
    s.min = map(value[0]);
    s.max = map(value[7]);
    double *out[] = {&s.p5, &s.median, &s.p95};
    for (std::size_t i = 0; i < 3; ++i) {
        double x = map(value[1 + 2 * i]);
        if (ranks[1 + 2 * i] < last)
            x += (map(value[2 + 2 * i]) - x) * (pos[i] - std::floor(pos[i]));
        *out[i] = x;
    }
    return s;
}

} // namespace

Spread spreadOf(std::span<double> values, double worstLow, double worstHigh) {
    return spreadOf(
        values, [](double x) { return x; }, worstLow, worstHigh);
}

Spread spreadOfKeys(std::span<double> keys, double (*map)(double), double worstLow,
                    double worstHigh) {
    return spreadOf(keys, map, worstLow, worstHigh);
}

UniformBlocks::UniformBlocks(std::uint64_t seed) {
    m_x[0] = seed;
    for (std::size_t i = 1; i < kSize; ++i)
        m_x[i] = 6364136223846793005ULL * (m_x[i - 1] ^ (m_x[i - 1] >> 62)) + i;
}

QUILLANE_VECTOR_CLONES void UniformBlocks::next(double *out) {
    constexpr std::size_t m = 156;
    for (std::size_t i = 0; i < kSize - m; ++i)
        m_x[i] = twist(m_x[i], m_x[i + 1], m_x[i + m]);
    for (std::size_t i = kSize - m; i < kSize - 1; ++i)
        m_x[i] = twist(m_x[i], m_x[i + 1], m_x[i + m - kSize]);
    m_x[kSize - 1] = twist(m_x[kSize - 1], m_x[0], m_x[m - 1]);
    for (std::size_t i = 0; i < kSize; ++i) {
        std::uint64_t z = m_x[i];
        z ^= (z >> 29) & 0x5555555555555555ULL;
        z ^= (z << 17) & 0x71D67FFFEDA60000ULL;
        z ^= (z << 37) & 0xFFF7EEE000000000ULL;
        z ^= z >> 43;
        out[i] = toUnit(z >> 11);
    }
}

ToleranceReport tolerance(const Parts &parts, const std::optional<OpAmp> &opamp, double targetF0,
                          const ToleranceOptions &options) {
    const auto nominal = asArray(parts);
    const std::array<double, 5> tol = {options.rPercent / 100, options.rPercent / 100,
                                       options.rPercent / 100, options.cPercent / 100,
                                       options.cPercent / 100};

    // Each sample takes five numbers in turn, R1 to C2; five blocks of
    // numbers make a block of samples.
    const auto samples = static_cast<std::size_t>(std::max(options.samples, 1));
    constexpr std::size_t kBlock = UniformBlocks::kSize;
    UniformBlocks gen(options.seed);
    auto &u = tScratch.draws;
    u.resize(5 * kBlock);
    auto &a = tScratch.parts;
    for (auto &part : a)
        part.resize(kBlock);
    tScratch.keys.resize(4 * samples);
    Keys keys{tScratch.keys.data(), tScratch.keys.data() + samples,
              tScratch.keys.data() + 2 * samples, tScratch.keys.data() + 3 * samples};
    for (std::size_t done = 0; done < samples; done += kBlock) {
        for (std::size_t b = 0; b < 5; ++b)
            gen.next(u.data() + b * kBlock);
        const std::size_t size = std::min(kBlock, samples - done);
        for (std::size_t k = 0; k < 5; ++k)
            for (std::size_t j = 0; j < size; ++j)
                a[k][j] = nominal[k] * (1 + tol[k] * (2 * u[5 * j + k] - 1));
        if (opamp)
            opAmpKeys(parts, a, size, *opamp, targetF0, keys);
        else {
            const std::size_t at = keys.count;
            idealKeys(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), size,
                      targetF0, {keys.f0 + at, keys.gain + at, keys.q + at, keys.level + at});
            keys.count += size;
        }
    }

    // The 32 corners: every part at one end of its tolerance.
    Sample lo{HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL},
        hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (unsigned corner = 0; corner < 32; ++corner) {
        std::array<double, 5> c{};
        for (std::size_t k = 0; k < 5; ++k)
            c[k] = nominal[k] * (1 + ((corner >> k) & 1 ? tol[k] : -tol[k]));
        if (const auto s = measure(fromArray(c), opamp, targetF0)) {
            lo = {std::min(lo.f0, s->f0), std::min(lo.gain, s->gain), std::min(lo.q, s->q),
                  std::min(lo.gainAtF0Db, s->gainAtF0Db)};
            hi = {std::max(hi.f0, s->f0), std::max(hi.gain, s->gain), std::max(hi.q, s->q),
                  std::max(hi.gainAtF0Db, s->gainAtF0Db)};
        }
    }
    const auto kept = [&](double *v) { return std::span(v, keys.count); };
    const auto same = [](double x) { return x; };
    const auto hertz = [&](double x) { return opamp ? x : x / kTwoPi; };
    // 10 log10 rises with |H|^2 to within its last place: two levels that
    // close could swap, which no report shows.
    const auto decibels = [](double x) { return 10 * std::log10(x); };
    const ToleranceReport report{
        spreadOf(kept(keys.f0), hertz, lo.f0, hi.f0),
        spreadOf(kept(keys.gain), same, lo.gain, hi.gain), spreadOf(kept(keys.q), same, lo.q, hi.q),
        spreadOf(kept(keys.level), decibels, lo.gainAtF0Db, hi.gainAtF0Db)};
    if (samples > kKeptSamples)
        tScratch = Scratch{};
    return report;
}

std::size_t toleranceMemory(int samples) {
    // Four keys a sample and, while a figure's order statistics are taken,
    // its bucket.
    return static_cast<std::size_t>(std::max(samples, 1)) *
           (4 * sizeof(double) + sizeof(std::uint16_t));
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
