#include "design/cascade.h"

#include "design/chainnoise.h"
#include "design/montecarlo.h"
#include "design/netlist.h"
#include "design/values.h"
#include "design/vectorclones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <type_traits>
#include <utility>

namespace design {

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A stage's peak gain stays this far under the 2 Q^2 at which R2 would be
// open: closer, R2 grows without bound and no range holds it.
constexpr double kGainLimitShare = 0.9;

double db(double ratio) {
    return 20 * std::log10(ratio);
}

std::string stageName(std::size_t number) {
    return "Stage " + std::to_string(number);
}

// The ideal section with peak gain `gain` at f0: -gain (j x / Q) / (1 - x^2
// + j x / Q), x = f / f0, inverting as an MFB stage is.
Complex section(const Target &t, double f) {
    const double x = f / t.f0;
    const Complex jxq(0, x / t.q);
    return -t.gain * jxq / (Complex(1 - x * x, 0) + jxq);
}

// The frequencies the chain is compared with its prototype at: f1 to f2,
// evenly on a log axis, both edges included; more for higher orders, whose
// ripples are narrower.
std::vector<double> passbandGrid(double f1, double f2, int points) {
    std::vector<double> f(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i)
        f[static_cast<std::size_t>(i)] =
            i == 0 ? f1 : (i == points - 1 ? f2 : f1 * std::pow(f2 / f1, double(i) / (points - 1)));
    return f;
}

int deviationPoints(int order) {
    return 10 * order + 11;
}

// |H|^2 of one stage: with an ideal op-amp the biquad of its parts, |H|^2 =
// k2 x / ((w2 - x)^2 + b2 x) with x = (f / fc)^2 for a reference fc (the
// chain's centre, so that every coefficient stays near 1 and products of ten
// stages neither overflow nor underflow), few operations for the chain search; with
// the op-amp the full circuit.
struct StageModel {
    Parts parts;
    double k2, b2, w2;

    StageModel(const Parts &p, double fc) : parts(p) {
        const double wc = 2 * kPi * fc;
        const double k = 1 / (p.r1 * p.c1 * wc);
        const double c1c2r3 = p.c1 * p.c2 * p.r3;
        const double b = (p.c1 + p.c2) / (c1c2r3 * wc);
        k2 = k * k;
        b2 = b * b;
        w2 = (1 / p.r1 + 1 / p.r2) / (c1c2r3 * wc * wc);
    }
    double numerator(double x) const { return k2 * x; }
    double denominator(double x) const {
        const double re = w2 - x;
        return re * re + b2 * x;
    }
};

struct ChainModel {
    std::vector<StageModel> stages;
    std::optional<OpAmp> opamp;
    double fc;

    ChainModel(const std::optional<OpAmp> &op, double centre) : opamp(op), fc(centre) {}
    void add(const Parts &p) { stages.emplace_back(p, fc); }
    // |H|^2 of the chain at f; one division for all the stages.
    double norm(double f) const {
        if (opamp) {
            double h = 1;
            for (const auto &s : stages)
                h *= std::norm(transfer(s.parts, f, opamp));
            return h;
        }
        const double x = (f / fc) * (f / fc);
        double num = 1, den = 1;
        for (const auto &s : stages) {
            num *= s.numerator(x);
            den *= s.denominator(x);
        }
        return num / den;
    }
    double levelDb(double f) const { return 10 * std::log10(norm(f)); }
};

ChainModel chainModel(const CascadeDesign &d, const std::vector<std::size_t> &choice) {
    ChainModel m(d.opamp, d.f0);
    for (std::size_t i = 0; i < d.stages.size(); ++i)
        m.add(d.stages[i].candidates[choice[i]].parts);
    return m;
}

// The outermost frequency, searched from `start` away from the centre in
// steps of `step` hertz (negative: downwards), where the level crosses
// `level`; beyond the passband the response falls monotonically.
template <class Level>
double outermostCrossing(Level levelDb, double start, double step, double level) {
    double inner = start, outer = start;
    const bool above = levelDb(start) >= level;
    if (above) {
        // Out until below.
        for (int i = 0; i < 4096 && levelDb(outer) >= level; ++i) {
            inner = outer;
            outer += step;
            if (!(outer > 0))
                return kNaN;
        }
    } else {
        // In until above: then the crossing lies between.
        for (int i = 0; i < 4096 && levelDb(inner) < level; ++i) {
            outer = inner;
            inner -= step;
            if (!(inner > 0))
                return kNaN;
        }
    }
    if (levelDb(inner) < level || levelDb(outer) >= level)
        return kNaN;
    for (int i = 0; i < 80 && std::fabs(outer - inner) > 1e-13 * inner; ++i) {
        const double mid = 0.5 * (inner + outer);
        (levelDb(mid) >= level ? inner : outer) = mid;
    }
    return 0.5 * (inner + outer);
}

// The least and the largest of `v` (a passband sampled finely, in dB or in
// |H|^2) between its outermost local maxima; nothing for a single maximum.
// Also collects the indices of every local extreme.
std::optional<std::pair<double, double>> betweenOuterPeaks(const std::vector<double> &v,
                                                           std::vector<std::size_t> *extremes) {
    const std::size_t n = v.size();
    std::size_t first = n, last = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const bool peak = v[i] >= v[i - 1] && v[i] > v[i + 1];
        const bool dip = v[i] <= v[i - 1] && v[i] < v[i + 1];
        if (peak) {
            first = std::min(first, i);
            last = std::max(last, i);
        }
        if ((peak || dip) && extremes)
            extremes->push_back(i);
    }
    if (first >= last)
        return std::nullopt;
    const auto [lo, hi] = std::minmax_element(v.begin() + static_cast<long>(first),
                                              v.begin() + static_cast<long>(last) + 1);
    return std::pair(*lo, *hi);
}

template <class H> double groupDelayOf(H h, double f) {
    constexpr double step = 1e-5;
    const Complex ratio = h(f * (1 + step)) / h(f * (1 - step));
    return -std::arg(ratio) / (2 * kPi * f * 2 * step);
}

struct ChainFigures {
    CascadeFigures figures;
    std::vector<double> extremes; // frequencies of the passband's local extremes
};

ChainFigures chainFigures(const CascadeDesign &d, const std::vector<std::size_t> &choice,
                          const std::vector<double> &asked) {
    const ChainModel m = chainModel(d, choice);
    auto level = [&](double f) { return m.levelDb(f); };
    ChainFigures out;
    auto &fig = out.figures;
    fig.gainAtF0 = std::sqrt(m.norm(d.f0));
    const auto grid = passbandGrid(d.target.f1, d.target.f2, 64 * d.target.prototype.order + 65);
    std::vector<double> v(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i)
        v[i] = level(grid[i]);
    std::vector<std::size_t> extremes;
    const auto range = betweenOuterPeaks(v, &extremes);
    fig.rippleDb = range ? range->second - range->first : 0;
    for (auto i : extremes)
        out.extremes.push_back(grid[i]);
    // The edges as on a bench: where the response falls the prototype's
    // distance below its passband top.
    const double top = std::max(*std::max_element(v.begin(), v.end()), db(fig.gainAtF0));
    const double edge = top + d.edgeBelowTopDb;
    const double step = d.bandwidth / 512;
    fig.f1 = outermostCrossing(level, d.target.f1, -step, edge);
    fig.f2 = outermostCrossing(level, d.target.f2, step, edge);
    fig.groupDelayAtF0 =
        groupDelayOf([&](double f) { return cascadeTransfer(d, choice, f); }, d.f0);
    auto attenuation = [&](double f) { return Attenuation{f, db(fig.gainAtF0) - level(f)}; };
    fig.attenuation.push_back(attenuation(2 * d.f0));
    fig.attenuation.push_back(attenuation(d.f0 / 2));
    for (double f : asked)
        fig.attenuation.push_back(attenuation(f));
    return out;
}

// The exact pole pairs of the bandpass in the centre's units (w0 = 1), from
// the lowpass poles: s^2 - p b s + 1 = 0 with b = BW / f0 for each pole p.
std::vector<Section> sectionsOf(const std::vector<Complex> &poles, double f0, double bw) {
    const double b = bw / f0;
    std::vector<Section> out;
    for (const auto &p : poles) {
        if (p.imag() < 0)
            continue; // its conjugate stands for both
        if (p.imag() == 0) {
            out.push_back({f0, 1 / (-p.real() * b)});
            continue;
        }
        // The roots multiply to 1: the larger from the formula, the other
        // its reciprocal, so that neither loses digits.
        const Complex root = std::sqrt(p * p * b * b - 4.0);
        const Complex a = (p * b + root) / 2.0, c = (p * b - root) / 2.0;
        const Complex big = std::abs(a) >= std::abs(c) ? a : c;
        for (const Complex s : {big, 1.0 / big})
            out.push_back({f0 * std::abs(s), std::abs(s) / (-2 * s.real())});
    }
    std::sort(out.begin(), out.end(), [](const Section &x, const Section &y) {
        return std::pair(x.f0, x.q) < std::pair(y.f0, y.q);
    });
    return out;
}

// The level of each stage at the centre, in the logarithm: equal shares of
// the gain, except where a stage's peak gain would reach its limit; those
// stay at their limit and the others share the rest.
std::variant<std::vector<double>, Failure> splitGain(const std::vector<double> &limitLog,
                                                     double gainLog) {
    const std::size_t n = limitLog.size();
    std::vector<bool> capped(n, false);
    for (;;) {
        double rest = gainLog;
        std::size_t free = 0;
        for (std::size_t i = 0; i < n; ++i)
            capped[i] ? rest -= limitLog[i] : ++free;
        if (free == 0)
            break;
        const double share = rest / static_cast<double>(free);
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i)
            if (!capped[i] && limitLog[i] < share)
                capped[i] = changed = true;
        if (!changed) {
            std::vector<double> level(n);
            for (std::size_t i = 0; i < n; ++i)
                level[i] = capped[i] ? limitLog[i] : share;
            return level;
        }
    }
    // Every stage at its limit and still short: the stage that limits most.
    const auto worst = static_cast<std::size_t>(std::min_element(limitLog.begin(), limitLog.end()) -
                                                limitLog.begin());
    return Failure{"The gain is out of reach: every stage's peak gain must stay below 2 x Q "
                   "squared, or R2 would be negative, and even at that limit the stages "
                   "fall "
                   "short; stage " +
                   std::to_string(worst + 1) +
                   " holds them back most. Lower the gain or narrow the band."};
}

// Picks one candidate per stage so that the chain's largest deviation from
// the prototype over the grid is least. dev[i][c][g]: stage i's candidate c,
// its deviation in dB from its exact section at grid point g; deviations of
// a chain add. Every combination when there are few, otherwise passes of
// single-stage moves from every stage's best; either way never worse than
// the stages' bests together.
std::vector<std::size_t> chainSearch(const std::vector<std::vector<std::vector<double>>> &dev) {
    const std::size_t n = dev.size(), g = dev.front().front().size();
    auto score = [&](const std::vector<std::size_t> &choice) {
        double worst = 0;
        for (std::size_t k = 0; k < g; ++k) {
            double sum = 0;
            for (std::size_t i = 0; i < n; ++i)
                sum += dev[i][choice[i]][k];
            worst = std::max(worst, std::fabs(sum));
        }
        return worst;
    };
    std::vector<std::size_t> best(n, 0);
    double bestScore = score(best);
    double combinations = 1;
    for (const auto &stage : dev)
        combinations *= static_cast<double>(stage.size());
    if (combinations <= 40000) {
        // Depth first with the partial sums, a branch dropped once its sum so
        // far cannot come back under the best: the stages still to come can
        // move each point by at most the sum of their largest deviations.
        std::vector<std::vector<double>> reachAt(n + 1, std::vector<double>(g, 0));
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t k = 0; k < g; ++k) {
                double most = 0;
                for (const auto &c : dev[i])
                    most = std::max(most, std::fabs(c[k]));
                reachAt[i][k] = reachAt[i + 1][k] + most;
            }
        std::vector<std::vector<double>> partial(n + 1, std::vector<double>(g, 0));
        std::vector<std::size_t> choice(n, 0);
        auto visit = [&](auto &self, std::size_t i) -> void {
            if (i == n) {
                double worst = 0;
                for (std::size_t k = 0; k < g; ++k)
                    worst = std::max(worst, std::fabs(partial[n][k]));
                if (worst < bestScore) {
                    bestScore = worst;
                    best = choice;
                }
                return;
            }
            for (std::size_t c = 0; c < dev[i].size(); ++c) {
                bool hopeless = false;
                for (std::size_t k = 0; k < g; ++k) {
                    partial[i + 1][k] = partial[i][k] + dev[i][c][k];
                    hopeless =
                        hopeless || std::fabs(partial[i + 1][k]) - reachAt[i + 1][k] >= bestScore;
                }
                if (hopeless)
                    continue;
                choice[i] = c;
                self(self, i + 1);
            }
        };
        visit(visit, 0);
        return best;
    }
    for (int pass = 0; pass < 50; ++pass) {
        bool moved = false;
        for (std::size_t i = 0; i < n; ++i) {
            auto trial = best;
            for (std::size_t c = 0; c < dev[i].size(); ++c) {
                trial[i] = c;
                const double s = score(trial);
                if (s < bestScore) {
                    bestScore = s;
                    best = trial;
                    moved = true;
                }
            }
        }
        if (!moved)
            break;
    }
    return best;
}

// The parts of a stage as tolerance() lists them: R1, R2, R3, C1, C2.
std::array<double, 5> partsArray(const Parts &p) {
    return {p.r1, p.r2, p.r3, p.c1, p.c2};
}

// The Monte Carlo's chains a block at a time, one chain a lane, every loop
// over the lanes in vector code. Each stage's |H|^2 at X = (f / fc)^2 is
// k2 X / ((w2 - X)^2 + X (b - e X)^2): with an ideal op-amp (e = 0) the
// biquad of StageModel, with the single-pole op-amp the cubic of
// transferCoefficients(), both scaled so that the coefficients stay near 1.
// With an ideal op-amp the loops take the denominator as X (X - alpha) +
// beta, alpha = 2 w2 - b^2 and beta = w2^2, and the numerator as X a stage
// times the stages' k2 together, in fewer operations.
// A third of a block of draws: a block's working memory then stays near the
// first level cache.
constexpr std::size_t kLanes = UniformBlocks::kSize / 3;
using Lanes = std::array<double, kLanes>;

struct ChainLanes {
    std::size_t stages = 0;
    bool ideal = true;
    std::vector<Lanes> parts;        // stage i's part k (R1, R2, R3, C1, C2) at [5 i + k]
    std::vector<Lanes> k2, w2, b, e; // stage i's at [i]; with an ideal op-amp w2 alone
    // With an ideal op-amp: d = X (X - alpha) + beta, and the product of
    // the stages' k2.
    std::vector<Lanes> alpha, beta;
    Lanes k2s;

    void resize(std::size_t n) {
        stages = n;
        parts.resize(5 * n);
        k2.resize(n);
        w2.resize(n);
        b.resize(n);
        e.resize(n);
        alpha.resize(n);
        beta.resize(n);
    }
};

// With an ideal op-amp, a stage's w2, alpha and beta from its parts, its k2
// multiplied into k2s, with one division: k, b and w2 all divide by r1 r2 r3
// c1 c2 wc^2.
QUILLANE_VECTOR_CLONES void
idealCoefficients(const double *__restrict r1, const double *__restrict r2,
                  const double *__restrict r3, const double *__restrict c1,
                  const double *__restrict c2, double wc, double *__restrict w2,
                  double *__restrict alpha, double *__restrict beta, double *__restrict k2s) {
    for (std::size_t j = 0; j < kLanes; ++j) {
        const double r1r2wc = r1[j] * r2[j] * wc;
        const double inverse = 1 / (r1r2wc * (c1[j] * c2[j] * r3[j]) * wc);
        const double k = r2[j] * c2[j] * r3[j] * wc * inverse;
        const double b = (c1[j] + c2[j]) * r1r2wc * inverse;
        const double w = (r1[j] + r2[j]) * inverse;
        w2[j] = w;
        alpha[j] = 2 * w - b * b;
        beta[j] = w * w;
        k2s[j] *= k * k;
    }
}

// Every lane's coefficients from its parts.
void coefficients(ChainLanes &c, const std::optional<OpAmp> &opamp, double fc) {
    const double wc = 2 * kPi * fc;
    c.ideal = !opamp;
    if (!opamp) {
        c.k2s.fill(1);
        for (std::size_t i = 0; i < c.stages; ++i) {
            const auto *p = &c.parts[5 * i];
            idealCoefficients(p[0].data(), p[1].data(), p[2].data(), p[3].data(), p[4].data(), wc,
                              c.w2[i].data(), c.alpha[i].data(), c.beta[i].data(), c.k2s.data());
        }
        return;
    }
    for (std::size_t i = 0; i < c.stages; ++i) {
        const auto *p = &c.parts[5 * i];
        for (std::size_t j = 0; j < kLanes; ++j) {
            const auto t =
                transferCoefficients({p[3][j], p[4][j], p[0][j], p[1][j], p[2][j]}, opamp);
            const double scale = t.d2 * wc;
            c.k2[i][j] = (t.n / scale) * (t.n / scale);
            c.w2[i][j] = t.d0 / (scale * wc);
            c.b[i][j] = t.d1 / scale;
            c.e[i][j] = t.d3 * wc / t.d2;
        }
    }
}

// Four lanes at once in the vector extension of GCC and Clang: the avx2
// clones make each operation one instruction. The kernels below keep a
// chain's running products in registers over its stages, where loops over
// the lanes stage by stage would store and load them at every stage; each
// lane's arithmetic is the same either way.
using Quad = double __attribute__((vector_size(32)));
constexpr std::size_t kQuad = 4;
static_assert(kLanes % kQuad == 0);
// A cascade's most stages, as checkCascadeTarget allows.
constexpr std::size_t kMostStages = 10;

// Four lanes from anywhere in a block of doubles, loaded and stored by
// memcpy, which both compilers make one unaligned move. A vector type of
// lesser alignment would not do: Clang gives an alias declaration's its full
// 32 bytes, and GCC forgets a typedef's where auto deduces it, and either
// then moves the lanes as though aligned.
inline Quad quad(const double *p) {
    Quad v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Lanes p..p+3 to store to, or to read as the const overload does.
struct QuadSlot {
    double *p;
    operator Quad() const { return quad(static_cast<const double *>(p)); }
    const QuadSlot &operator=(const Quad &v) const {
        std::memcpy(p, &v, sizeof v);
        return *this;
    }
};
inline QuadSlot quad(double *p) {
    return {p};
}

// Lane j's value of a coefficient, or lanes j..j+3's.
template <class V> auto at(const Lanes &l, std::size_t j) {
    if constexpr (std::is_same_v<V, double>)
        return l[j];
    else
        return quad(l.data() + j);
}

// Stage i's denominator d = (w2 - X)^2 + X (b - e X)^2 and its first and
// second derivatives by X, at lane j (V double) or lanes j..j+3 (V Quad).
template <bool kIdeal, class V = Quad> struct StageTerms {
    V d, slope, curve;
    [[gnu::always_inline]] StageTerms(const ChainLanes &c, std::size_t i, std::size_t j,
                                      const V &x) {
        if constexpr (kIdeal) {
            const V alpha = at<V>(c.alpha[i], j);
            d = (x - alpha) * x + at<V>(c.beta[i], j);
            slope = (x + x) - alpha;
            curve = V{} + 2.0;
        } else {
            const V re = at<V>(c.w2[i], j) - x;
            const V e = at<V>(c.e[i], j), q = at<V>(c.b[i], j) - e * x;
            d = re * re + x * (q * q);
            slope = q * (q - 2.0 * e * x) - 2.0 * re;
            curve = 2.0 - 4.0 * e * q + 2.0 * e * e * x;
        }
    }
};

// The numerator, k2 X a stage: with an ideal op-amp X a stage, then the
// stages' k2 as one product.
template <bool kIdeal, class V>
[[gnu::always_inline]] inline void timesStage(V &num, const ChainLanes &c, std::size_t i,
                                              std::size_t j, const V &x) {
    if constexpr (kIdeal)
        num *= x;
    else
        num *= at<V>(c.k2[i], j) * x;
}
template <bool kIdeal, class V>
[[gnu::always_inline]] inline void timesGain(V &num, const ChainLanes &c, std::size_t j) {
    if constexpr (kIdeal)
        num *= at<V>(c.k2s, j);
}

// With N above 0, for N stages, the loop over them unrolled; so too below.
template <bool kIdeal, std::size_t N = 0>
[[gnu::always_inline]] inline void chainNormsOf(const ChainLanes &c, const double *__restrict x,
                                                double *__restrict out) {
    const std::size_t stages = N > 0 ? N : c.stages;
    for (std::size_t j = 0; j < kLanes; j += kQuad) {
        const Quad xs = quad(x + j);
        Quad num = {1, 1, 1, 1}, den = num;
        for (std::size_t i = 0; i < stages; ++i) {
            timesStage<kIdeal>(num, c, i, j, xs);
            den *= StageTerms<kIdeal>(c, i, j, xs).d;
        }
        timesGain<kIdeal>(num, c, j);
        quad(out + j) = num / den;
    }
}

// The chain's |H|^2 numerator and denominator at X for four lanes, and the
// denominator's derivative by X.
template <bool kIdeal> struct ChainSlopes {
    Quad num, den, slope;
    [[gnu::always_inline]] ChainSlopes(const ChainLanes &c, std::size_t stages, std::size_t j,
                                       const Quad &x) {
        num = Quad{} + 1.0;
        den = num;
        slope = Quad{};
        for (std::size_t i = 0; i < stages; ++i) {
            const StageTerms<kIdeal> t(c, i, j, x);
            slope = slope * t.d + den * t.slope;
            den *= t.d;
            timesStage<kIdeal>(num, c, i, j, x);
        }
        timesGain<kIdeal>(num, c, j);
    }
};

// The same at every lane's X.
template <bool kIdeal, std::size_t N = 0>
[[gnu::always_inline]] inline void chainSlopesOf(const ChainLanes &c, const double *__restrict x,
                                                 double *__restrict num, double *__restrict den,
                                                 double *__restrict slope) {
    const std::size_t stages = N > 0 ? N : c.stages;
    for (std::size_t j = 0; j < kLanes; j += kQuad) {
        const Quad xs = quad(x + j);
        const ChainSlopes<kIdeal> s(c, stages, j, xs);
        quad(num + j) = s.num;
        quad(den + j) = s.den;
        quad(slope + j) = s.slope;
    }
}

// At every lane's X, with D the product of the stages' denominators and
// D', D'' its derivatives by X (by the product rule, stage by stage): the
// slope of ln |H|^2 = ln k2 + n ln X - ln D times X D, n D - X D', and its
// curvature times X^2 D^2, -n D^2 - X^2 (D D'' - D'^2). Newton's step to a
// level slope, -slope X / curvature, is then -(n D - X D') X D over the
// latter: one division a lane, where a sum of d' / d over the stages takes
// one a stage.
// For four lanes at X, over `stages` stages.
template <bool kIdeal> struct ExtremeTerms {
    Quad slope, curve, d;
    [[gnu::always_inline]] ExtremeTerms(const ChainLanes &c, std::size_t stages, std::size_t j,
                                        const Quad &x) {
        const double n = static_cast<double>(stages);
        Quad d1 = {}, d2 = {};
        d = Quad{} + 1.0;
        for (std::size_t i = 0; i < stages; ++i) {
            const StageTerms<kIdeal> t(c, i, j, x);
            d2 = d2 * t.d + 2.0 * (d1 * t.slope) + d * t.curve;
            d1 = d1 * t.d + d * t.slope;
            d *= t.d;
        }
        slope = n * d - x * d1;
        curve = -n * (d * d) - (x * x) * (d * d2 - d1 * d1);
    }
};

// The same terms at every lane's X.
template <bool kIdeal, std::size_t N = 0>
[[gnu::always_inline]] inline void
extremeTermsOf(const ChainLanes &c, const double *__restrict x, double *__restrict slope,
               double *__restrict curve, double *__restrict den) {
    const std::size_t stages = N > 0 ? N : c.stages;
    for (std::size_t j = 0; j < kLanes; j += kQuad) {
        const Quad xs = quad(x + j);
        const ExtremeTerms<kIdeal> t(c, stages, j, xs);
        quad(slope + j) = t.slope;
        quad(curve + j) = t.curve;
        quad(den + j) = t.d;
    }
}

// The ideal kernels for the number of stages the chain has, each unrolled.
template <std::size_t... N>
[[gnu::always_inline]] inline void idealNormsFor(std::index_sequence<N...>, const ChainLanes &c,
                                                 const double *__restrict x,
                                                 double *__restrict out) {
    ((c.stages == N + 1 ? chainNormsOf<true, N + 1>(c, x, out) : void()), ...);
}
template <std::size_t... N>
[[gnu::always_inline]] inline void
idealSlopesFor(std::index_sequence<N...>, const ChainLanes &c, const double *__restrict x,
               double *__restrict num, double *__restrict den, double *__restrict slope) {
    ((c.stages == N + 1 ? chainSlopesOf<true, N + 1>(c, x, num, den, slope) : void()), ...);
}
template <std::size_t... N>
[[gnu::always_inline]] inline void
idealExtremeTermsFor(std::index_sequence<N...>, const ChainLanes &c, const double *__restrict x,
                     double *__restrict slope, double *__restrict curve, double *__restrict den) {
    ((c.stages == N + 1 ? extremeTermsOf<true, N + 1>(c, x, slope, curve, den) : void()), ...);
}
constexpr auto kEveryStageCount = std::make_index_sequence<kMostStages>();

// |H|^2 of every lane's chain at its own X.
QUILLANE_VECTOR_CLONES void chainNorms(const ChainLanes &c, const double *__restrict x,
                                       double *__restrict out) {
    c.ideal ? idealNormsFor(kEveryStageCount, c, x, out) : chainNormsOf<false>(c, x, out);
}

// The step one lane takes from X, its chain's numerator, denominator and
// the denominator's derivative there (newtonStep): n the number of stages,
// outward +1 or -1, most the longest step, edge the target's share of the
// top.
struct EdgeStep {
    double n, outward, most, edge;
    double quarter = 0.25 * (1 - edge), across = 1 - 2 * edge; // h against its edge value
    [[gnu::always_inline]] double operator()(double x, double num, double den, double slope,
                                             double target) const {
        const double level = den * target;
        const double above = num - level;
        // d ln |H|^2 / dX = (n den - X den') / (X den); on ln h it is
        // -(1 + h) / h times that. One division for either step.
        const double rising = n * den - x * slope;
        const double below = level - num * edge;
        const bool far = below >= quarter * num;
        const double part = far ? below : 1.0;
        const double whole = far ? (level + num * across) * level : num + level;
        const double dx = -2 * above * x * den * part / (rising * whole);
        const bool onSkirt = rising * outward < 0 && std::fabs(dx) <= most;
        return onSkirt ? dx : (above > 0 ? outward : -outward) * most;
    }
    // The same for four lanes, to dx (not returned: where AVX is not
    // enabled, the default clones, a vector return changes the ABI).
    [[gnu::always_inline]] void quads(const Quad &x, const Quad &num, const Quad &den,
                                      const Quad &slope, const Quad &target, Quad &step) const {
        const Quad level = den * target;
        const Quad above = num - level;
        const Quad rising = n * den - x * slope;
        const Quad below = level - num * edge;
        const auto far = below >= quarter * num;
        const Quad part = far ? below : Quad{} + 1.0;
        const Quad whole = far ? (level + num * across) * level : num + level;
        const Quad dx = -2.0 * above * x * den * part / (rising * whole);
        const auto onSkirt = (rising * outward < 0.0) & (dx <= most) & (dx >= -most);
        step = onSkirt ? dx : (above > 0.0 ? Quad{} + outward : Quad{} - outward) * most;
    }
};

// One step of Newton's method for every lane towards where its chain's |H|^2
// is `target`, the share step.edge of the lane's top. Near and beyond the
// edge 1 / |H|^2 is close to a polynomial of the prototype's frequency, so
// h = top / |H|^2 - 1 is close to a power of it and ln h nearly straight in
// X: Newton's method on ln h reaches the edge in a step or two fewer than on
// ln |H|^2. Towards the top h falls to 0 and ln h bends away, so while h is
// below a quarter of its value at the edge the step is on ln |H|^2 instead;
// either way the logarithm of a ratio r is taken as 2 (r - 1) / (r + 1):
// the same root, no logarithm, and no step that moves it by more than 2. A
// step off the skirt (a slope of the wrong sign or none) or longer than
// `most` is `most` towards the level: outwards while above it, inwards while
// below. A lane whose step was below 1e-5 of its X is marked in `settled`
// (after it the miss is of the order of the step's square). How many lanes
// moved by more.
QUILLANE_VECTOR_CLONES std::int64_t newtonStep(const ChainLanes &c, const EdgeStep &step,
                                               const double *__restrict target,
                                               double *__restrict xs, double *__restrict settled) {
    Lanes num, den, slope; // slope: d den / dX
    if (c.ideal)
        idealSlopesFor(kEveryStageCount, c, xs, num.data(), den.data(), slope.data());
    else
        chainSlopesOf<false>(c, xs, num.data(), den.data(), slope.data());
    std::int64_t moving = 0;
    for (std::size_t j = 0; j < kLanes; ++j) {
        const double x = xs[j];
        const double dx = step(x, num[j], den[j], slope[j], target[j]);
        const double next = x + dx;
        xs[j] = next > 0 ? next : 0.5 * x;
        const bool still = std::fabs(dx) >= 1e-5 * x;
        settled[j] = still ? 0.0 : 1.0;
        moving += still;
    }
    return moving;
}

// The same steps for every lane not yet settled, until it settles or has
// taken `steps`, each lane's settling judged on the X it moved to; four lanes
// at a time, only where one of them is still moving.
template <bool kIdeal, std::size_t N = 0>
[[gnu::always_inline]] inline void settleOf(const ChainLanes &c, const EdgeStep &step,
                                            const double *__restrict target, int steps,
                                            double *__restrict xs, double *__restrict settled) {
    const std::size_t stages = N > 0 ? N : c.stages;
    for (std::size_t j = 0; j < kLanes; j += kQuad) {
        Quad x = quad(xs + j), done = quad(settled + j);
        const Quad aim = quad(target + j);
        for (int k = 0; k < steps; ++k) {
            const auto moving = !(done > 0.0);
            if (!(moving[0] | moving[1] | moving[2] | moving[3]))
                break;
            const ChainSlopes<kIdeal> s(c, stages, j, x);
            Quad dx;
            step.quads(x, s.num, s.den, s.slope, aim, dx);
            const Quad next = x + dx;
            const Quad moved = next > 0.0 ? next : 0.5 * x;
            x = moving ? moved : x;
            const Quad least = 1e-5 * x;
            const auto still = (dx >= least) | (dx <= -least);
            done = moving ? (still ? Quad{} : Quad{} + 1.0) : done;
        }
        quad(xs + j) = x;
        quad(settled + j) = done;
    }
}

template <std::size_t... N>
[[gnu::always_inline]] inline void
idealSettleFor(std::index_sequence<N...>, const ChainLanes &c, const EdgeStep &step,
               const double *__restrict target, int steps, double *__restrict xs,
               double *__restrict settled) {
    ((c.stages == N + 1 ? settleOf<true, N + 1>(c, step, target, steps, xs, settled) : void()),
     ...);
}

QUILLANE_VECTOR_CLONES void settle(const ChainLanes &c, const EdgeStep &step,
                                   const double *__restrict target, int steps,
                                   double *__restrict xs, double *__restrict settled) {
    c.ideal ? idealSettleFor(kEveryStageCount, c, step, target, steps, xs, settled)
            : settleOf<false>(c, step, target, steps, xs, settled);
}

// |H|^2 at X for four lanes, as chainNorms has it, to `level`.
template <bool kIdeal, std::size_t N = 0>
[[gnu::always_inline]] inline void quadNorm(const ChainLanes &c, std::size_t j, const Quad &x,
                                            Quad &level) {
    const std::size_t stages = N > 0 ? N : c.stages;
    Quad num = {1, 1, 1, 1}, den = num;
    for (std::size_t i = 0; i < stages; ++i) {
        timesStage<kIdeal>(num, c, i, j, x);
        den *= StageTerms<kIdeal>(c, i, j, x).d;
    }
    timesGain<kIdeal>(num, c, j);
    level = num / den;
}

// For every lane whose X lies inside its outermost resonance (outward of
// it, towards the centre), whether its |H|^2 is below its target at the
// resonance and at `between` points between the two, evenly: 1 in `below`
// where it is (and for every other lane), 0 where it is not. Four lanes at a
// time, only where one of them lies inside.
template <bool kIdeal, std::size_t N = 0>
[[gnu::always_inline]] inline void
belowInsideOf(const ChainLanes &c, double outward, int between, const double *__restrict xs,
              const double *__restrict resonance, const double *__restrict target,
              double *__restrict below) {
    for (std::size_t j = 0; j < kLanes; j += kQuad) {
        const Quad x = quad(xs + j), r = quad(resonance + j);
        const auto inside = outward * (x - r) < 0.0;
        Quad ok = Quad{} + 1.0;
        if (inside[0] | inside[1] | inside[2] | inside[3]) {
            const Quad aim = quad(target + j);
            for (int k = 0; k <= between; ++k) {
                const double share = static_cast<double>(k) / (between + 1);
                Quad level;
                quadNorm<kIdeal, N>(c, j, r + share * (x - r), level);
                ok = inside & !(level < aim) ? Quad{} : ok;
            }
        }
        quad(below + j) = ok;
    }
}

template <std::size_t... N>
[[gnu::always_inline]] inline void
idealBelowInsideFor(std::index_sequence<N...>, const ChainLanes &c, double outward, int between,
                    const double *__restrict xs, const double *__restrict resonance,
                    const double *__restrict target, double *__restrict below) {
    ((c.stages == N + 1
          ? belowInsideOf<true, N + 1>(c, outward, between, xs, resonance, target, below)
          : void()),
     ...);
}

QUILLANE_VECTOR_CLONES void belowInside(const ChainLanes &c, double outward, int between,
                                        const double *__restrict xs,
                                        const double *__restrict resonance,
                                        const double *__restrict target, double *__restrict below) {
    c.ideal
        ? idealBelowInsideFor(kEveryStageCount, c, outward, between, xs, resonance, target, below)
        : belowInsideOf<false>(c, outward, between, xs, resonance, target, below);
}

// Every lane's outermost stage resonance, as X: the least w2 (outward -1) or
// the largest (+1).
QUILLANE_VECTOR_CLONES void outermostResonance(const ChainLanes &c, double outward,
                                               double *__restrict resonance) {
    for (std::size_t j = 0; j < kLanes; ++j)
        resonance[j] = c.w2[0][j];
    for (std::size_t i = 1; i < c.stages; ++i) {
        const double *__restrict w2 = c.w2[i].data();
        for (std::size_t j = 0; j < kLanes; ++j)
            resonance[j] = outward * (w2[j] - resonance[j]) > 0 ? w2[j] : resonance[j];
    }
}

// Every lane's edge in hertz from its X, and whether it was found: settled,
// within nearest..furthest and with the level below the target inside it.
// How many were lost.
QUILLANE_VECTOR_CLONES std::int64_t foundEdges(const double *__restrict xs,
                                               const double *__restrict settled,
                                               const double *__restrict below, double nearest,
                                               double furthest, double fc, double *__restrict found,
                                               double *__restrict out) {
    std::int64_t lost = 0;
    for (std::size_t j = 0; j < kLanes; ++j) {
        const bool ok = (settled[j] > 0) & (xs[j] > nearest) & (xs[j] < furthest) & (below[j] > 0);
        found[j] = ok ? 1.0 : 0.0;
        out[j] = fc * std::sqrt(xs[j]);
        lost += !ok;
    }
    return lost;
}

// Each lane's top (the largest of its centre and its levels at the ripple's
// frequencies, `points` rows of lanes at X = x[i]) with the X it is at, the
// least and the largest level between its outermost local maxima as
// betweenOuterPeaks finds them, and the X of those maxima (lo > hi for a
// single maximum).
struct RippleLanes {
    Lanes top, topAt, lo, hi, firstAt, lastAt;
};

// With an ideal op-amp, every lane's |H|^2 at the rows' X (each row's X^n
// in xn), those marked in `skip` left as they are: d = X (X - alpha) + beta
// for each stage and the stages' k2 as one product, as the rows share X.
// The rows for N stages, the loop over the stages unrolled.
template <std::size_t N>
[[gnu::always_inline]] inline void idealRowNormsOf(const ChainLanes &c, const double *x,
                                                   const double *xn, const char *skip,
                                                   std::size_t rows, Lanes *levels) {
    for (std::size_t j = 0; j < kLanes; j += kQuad) {
        const Quad k2s = quad(c.k2s.data() + j);
        std::array<Quad, N> alpha, beta;
        for (std::size_t i = 0; i < N; ++i) {
            alpha[i] = quad(c.alpha[i].data() + j);
            beta[i] = quad(c.beta[i].data() + j);
        }
        for (std::size_t r = 0; r < rows; ++r) {
            if (skip[r])
                continue;
            const double at = x[r];
            Quad den = {1, 1, 1, 1};
            for (std::size_t i = 0; i < N; ++i)
                den *= (at - alpha[i]) * at + beta[i];
            quad(levels[r].data() + j) = k2s * xn[r] / den;
        }
    }
}

template <std::size_t... N>
[[gnu::always_inline]] inline void
idealRowNormsFor(std::index_sequence<N...>, const ChainLanes &c, const double *x, const double *xn,
                 const char *skip, std::size_t rows, Lanes *levels) {
    ((c.stages == N + 1 ? idealRowNormsOf<N + 1>(c, x, xn, skip, rows, levels) : void()), ...);
}

QUILLANE_VECTOR_CLONES void idealRowNorms(const ChainLanes &c, const double *x, const double *xn,
                                          const char *skip, std::size_t rows, Lanes *levels) {
    idealRowNormsFor(kEveryStageCount, c, x, xn, skip, rows, levels);
}

// The top and, between the first and the last peak, the least and the
// largest level, in one pass down the rows, four lanes at a time in
// registers. The largest level between two peaks is the higher of the
// peaks, the least the least since the first peak when the last is reached:
// both follow from the rows in order.
QUILLANE_VECTOR_CLONES void topAndRipple(const Lanes *levels, const double *x, std::size_t points,
                                         RippleLanes &r) {
    using Mask = decltype(Quad{} < Quad{});
    const Quad huge = Quad{} + HUGE_VAL;
    for (std::size_t j = 0; j < kLanes; j += kQuad) {
        auto row = [&](std::size_t i) -> Quad { return quad(levels[i].data() + j); };
        Quad top = quad(r.top.data() + j), topAt = quad(r.topAt.data() + j);
        auto higher = [&](std::size_t i) {
            const Quad here = row(i);
            const Mask above = here > top;
            topAt = above ? Quad{} + x[i] : topAt;
            top = above ? here : top;
        };
        higher(0);
        Quad least = huge, lo = huge, hi = -huge, firstAt = {}, lastAt = {};
        Mask seen = {};
        for (std::size_t i = 1; i + 1 < points; ++i) {
            higher(i);
            const Quad here = row(i), where = Quad{} + x[i];
            const Mask peak = (here >= row(i - 1)) & (here > row(i + 1));
            const Mask first = peak & ~seen;
            least = first ? here : (here < least ? here : least);
            lo = peak & seen ? least : lo;
            hi = peak & (here > hi) ? here : hi;
            firstAt = first ? where : firstAt;
            lastAt = peak ? where : lastAt;
            seen |= peak;
        }
        if (points > 1)
            higher(points - 1);
        // lo is set at a second peak only.
        const Mask two = lo < huge;
        quad(r.top.data() + j) = top;
        quad(r.topAt.data() + j) = topAt;
        quad(r.lo.data() + j) = lo;
        quad(r.hi.data() + j) = two ? hi : -huge;
        quad(r.firstAt.data() + j) = firstAt;
        quad(r.lastAt.data() + j) = lastAt;
    }
}

// Every lane's nearest point of level slope from its X in xs: three steps of
// Newton's method on d ln |H|^2 / dX = 0, each held to a tenth of X and to
// lowest..highest; for a maximum, a short step uphill where the level curves
// upwards. Its level goes to `level`.
QUILLANE_VECTOR_CLONES void levelExtreme(const ChainLanes &c, double lowest, double highest,
                                         bool maximum, double *__restrict xs,
                                         double *__restrict level) {
    // A step for the whole block at a time: the lanes' steps, each ending in
    // a division, are independent work to overlap, where one lane's three
    // steps depend on each other.
    Lanes slopes, curves, dens;
    for (int step = 0; step < 3; ++step) {
        c.ideal ? idealExtremeTermsFor(kEveryStageCount, c, xs, slopes.data(), curves.data(),
                                       dens.data())
                : extremeTermsOf<false>(c, xs, slopes.data(), curves.data(), dens.data());
        for (std::size_t j = 0; j < kLanes; ++j) {
            // D > 0: the signs are those of the slope and the curvature.
            const double x = xs[j], slope = slopes[j], curve = curves[j];
            const double uphill = maximum ? (slope > 0 ? 0.01 : -0.01) * x : 0.0;
            double dx = !maximum || curve < 0 ? -slope * x * dens[j] / curve : uphill;
            dx = std::fabs(dx) <= 0.1 * x ? dx : uphill;
            const double next = x + dx;
            xs[j] = next < lowest ? lowest : (next > highest ? highest : next);
        }
    }
    chainNorms(c, xs, level);
}

// The top between sampled frequencies: levelExtreme from each lane's best
// sampled X over the band; the level there where it is higher, and the
// ripple's largest level when it lies between the outermost maxima.
// The lanes' levels at xs taken where they are higher, in vector code: which
// lanes they are follows no pattern a branch could predict.
QUILLANE_VECTOR_CLONES void raiseTop(const double *__restrict xs, const double *__restrict level,
                                     RippleLanes &r) {
    double *__restrict top = r.top.data(), *__restrict topAt = r.topAt.data(),
                       *__restrict hi = r.hi.data();
    const double *__restrict firstAt = r.firstAt.data(), *__restrict lastAt = r.lastAt.data();
    for (std::size_t j = 0; j < kLanes; ++j) {
        const bool higher = level[j] > top[j];
        top[j] = higher ? level[j] : top[j];
        topAt[j] = higher ? xs[j] : topAt[j];
        const bool between = higher & (xs[j] >= firstAt[j]) & (xs[j] <= lastAt[j]);
        hi[j] = between & (level[j] > hi[j]) ? level[j] : hi[j];
    }
}

void refineTop(const ChainLanes &c, double lowest, double highest, RippleLanes &r) {
    Lanes xs = r.topAt, level;
    levelExtreme(c, lowest, highest, true, xs.data(), level.data());
    raiseTop(xs.data(), level.data(), r);
}

// Every lane's local extreme of |H|^2 between X = a and b, a maximum where
// its `sign` is 1 and a minimum where it is -1: `steps` steps of golden
// section, then the vertex of the parabola through the best point and its
// neighbours where the level is better there. Its X to `at`, its level to
// `level`; a and b are overwritten. (Negating a level is exact: with sign 1
// every comparison is the maximum's own.)
QUILLANE_VECTOR_CLONES void goldenExtremes(const ChainLanes &c, int steps,
                                           const double *__restrict sign, double *__restrict a,
                                           double *__restrict b, double *__restrict at,
                                           double *__restrict level) {
    constexpr double kShare = 0.3819660112501051; // (3 - sqrt 5) / 2
    Lanes u, v, na, nb, nu, nv, side;
    for (std::size_t j = 0; j < kLanes; ++j) {
        u[j] = a[j] + kShare * (b[j] - a[j]);
        v[j] = b[j] - kShare * (b[j] - a[j]);
    }
    chainNorms(c, a, na.data());
    chainNorms(c, b, nb.data());
    chainNorms(c, u.data(), nu.data());
    chainNorms(c, v.data(), nv.data());
    for (int k = 0; k < steps; ++k) {
        for (std::size_t j = 0; j < kLanes; ++j) {
            const bool right = sign[j] * nu[j] < sign[j] * nv[j];
            a[j] = right ? u[j] : a[j];
            na[j] = right ? nu[j] : na[j];
            b[j] = right ? b[j] : v[j];
            nb[j] = right ? nb[j] : nv[j];
            const double keep = right ? v[j] : u[j], nkeep = right ? nv[j] : nu[j];
            u[j] = keep, nu[j] = nkeep, v[j] = keep;
            nv[j] = nkeep;
            at[j] = right ? b[j] - kShare * (b[j] - a[j]) : a[j] + kShare * (b[j] - a[j]);
            side[j] = right ? 1.0 : 0.0;
        }
        chainNorms(c, at, level);
        for (std::size_t j = 0; j < kLanes; ++j) {
            const bool right = side[j] > 0;
            u[j] = right ? u[j] : at[j];
            nu[j] = right ? nu[j] : level[j];
            v[j] = right ? at[j] : v[j];
            nv[j] = right ? level[j] : nv[j];
        }
    }
    Lanes best, bestLevel;
    for (std::size_t j = 0; j < kLanes; ++j) {
        // The best of the four and the points either side of it.
        const bool left = sign[j] * nu[j] >= sign[j] * nv[j];
        const double x0 = left ? a[j] : u[j], x1 = left ? u[j] : v[j], x2 = left ? v[j] : b[j];
        const double n0 = left ? na[j] : nu[j], n1 = left ? nu[j] : nv[j],
                     n2 = left ? nv[j] : nb[j];
        best[j] = x1;
        bestLevel[j] = n1;
        const double p = (x1 - x0) * (n1 - n2), q = (x1 - x2) * (n1 - n0);
        const double twice = 2 * (p - q);
        const double vertex = twice != 0 ? x1 - ((x1 - x0) * p - (x1 - x2) * q) / twice : x1;
        at[j] = vertex > x0 && vertex < x2 ? vertex : x1;
    }
    chainNorms(c, at, level);
    for (std::size_t j = 0; j < kLanes; ++j) {
        const bool better = sign[j] * level[j] > sign[j] * bestLevel[j];
        at[j] = better ? at[j] : best[j];
        level[j] = better ? level[j] : bestLevel[j];
    }
}

// Whether every lane's level rises with X at its X: the sign of n D - X D'
// (D the product of the stages' denominators), that of d ln |H|^2 / dX.
QUILLANE_VECTOR_CLONES void risingAt(const ChainLanes &c, const double *__restrict x,
                                     double *__restrict rising) {
    Lanes num, den, slope;
    if (c.ideal)
        idealSlopesFor(kEveryStageCount, c, x, num.data(), den.data(), slope.data());
    else
        chainSlopesOf<false>(c, x, num.data(), den.data(), slope.data());
    const double n = static_cast<double>(c.stages);
    for (std::size_t j = 0; j < kLanes; ++j)
        rising[j] = n * den[j] - x[j] * slope[j] > 0 ? 1.0 : 0.0;
}

// Every lane's d ln |H|^2 / dX and its derivative by X, at its X: the terms
// of extremeTermsOf divided by X D and by its square, with one division.
QUILLANE_VECTOR_CLONES void slopeAndCurve(const ChainLanes &c, const double *__restrict x,
                                          double *__restrict slope, double *__restrict curve) {
    Lanes terms, curves, den;
    c.ideal ? idealExtremeTermsFor(kEveryStageCount, c, x, terms.data(), curves.data(), den.data())
            : extremeTermsOf<false>(c, x, terms.data(), curves.data(), den.data());
    for (std::size_t j = 0; j < kLanes; ++j) {
        const double inverse = 1 / (x[j] * den[j]);
        slope[j] = terms[j] * inverse;
        curve[j] = curves[j] * inverse * inverse;
    }
}

// Where between X = x0 and x1 each lane's slope g (g0, g1 at the ends, its
// derivatives k0, k1 there) may turn twice without changing sign at the
// ends: the extreme of the cubic through those four figures that lies
// inside and comes within a tenth of the smaller end slope of the other
// sign; 0 where none does, or where the ends' signs differ.
QUILLANE_VECTOR_CLONES void doubleTurns(double x0, double x1, const double *__restrict g0,
                                        const double *__restrict g1, const double *__restrict k0,
                                        const double *__restrict k1, double *__restrict out) {
    const double h = x1 - x0;
    for (std::size_t j = 0; j < kLanes; ++j) {
        const double d0 = h * k0[j], d1 = h * k1[j], e0 = g0[j], e1 = g1[j];
        // g(t) = ((a t + b) t + d0) t + e0 over t in 0..1; its turns are the
        // roots of 3 a t^2 + 2 b t + d0, in the form that keeps their digits.
        const double a = 2 * (e0 - e1) + d0 + d1, b = 3 * (e1 - e0) - 2 * d0 - d1;
        const double disc = b * b - 3 * a * d0;
        const double root = std::sqrt(disc > 0 ? disc : 0.0);
        const double q = -(b + (b < 0 ? -root : root));
        const double t1 = q / (3 * a), t2 = d0 / q;
        const double side = e0 > 0 ? 1.0 : -1.0;
        const double f0 = std::fabs(e0), f1 = std::fabs(e1);
        const double margin = 0.1 * (f0 < f1 ? f0 : f1);
        const double p1 = side * (((a * t1 + b) * t1 + d0) * t1 + e0);
        const double p2 = side * (((a * t2 + b) * t2 + d0) * t2 + e0);
        // Plain & and |: no branch in the loop, which keeps it in vector code.
        const bool in1 = (t1 > 0) & (t1 < 1) & (p1 < margin);
        const bool in2 = (t2 > 0) & (t2 < 1) & (p2 < margin);
        const bool first = in1 & (!in2 | (p1 < p2));
        const bool found = ((e0 > 0) == (e1 > 0)) & (disc >= 0) & (in1 | in2);
        out[j] = found ? x0 + (first ? t1 : t2) * h : 0.0;
    }
}

// One lane's step towards the local maximum of |H|^2 nearest its X, beyond
// its edge (outward of edge, in X), from its chain's terms there as
// extremeTermsOf has them and its level `here`: Newton's method on d ln
// |H|^2 / dX = 0 where the level curves downwards, a step of 3% of X uphill
// where it does not, each step held to a tenth of X. The lane is done where
// its step moves its X by less than 1e-8 of it; where it crosses its edge
// (then it lies inside it: no peak beyond); where its level is at its
// target already (`level` is then that level, else 0); and where, within 1%
// of X of the peak, even four times the rise Newton's parabola still
// promises leaves it short of its target.
struct PeakStep {
    double outward;
    [[gnu::always_inline]] void operator()(double &x, double slope, double curve, double den,
                                           double here, double target, double edge, double &done,
                                           double &level) const {
        const double uphill = (slope > 0 ? 0.03 : -0.03) * x;
        const double newton = -slope * x * den / curve;
        // The rise in ln |H|^2 to the parabola's vertex.
        const double rise = 0.5 * slope * newton / (x * den);
        const bool near = (curve < 0) & (std::fabs(newton) <= 0.01 * x);
        const bool short_ = near & (here * (1 + 4 * rise) < target);
        double dx = curve < 0 ? newton : uphill;
        dx = std::fabs(dx) <= 0.1 * x ? dx : uphill;
        const bool reached = here >= target;
        dx = (done > 0) | reached | short_ ? 0.0 : dx;
        level = reached ? here : 0.0;
        const bool still = (std::fabs(dx) >= 1e-8 * x) & (outward * (x + dx - edge) > 0);
        x += dx;
        done = still ? 0.0 : 1.0;
    }
};

// Every lane's product of its stages' k2 (with an ideal op-amp, kept as
// one).
void chainGains(const ChainLanes &c, double *__restrict gain) {
    for (std::size_t j = 0; j < kLanes; ++j)
        gain[j] = c.ideal ? c.k2s[j] : 1.0;
    if (!c.ideal)
        for (std::size_t i = 0; i < c.stages; ++i)
            for (std::size_t j = 0; j < kLanes; ++j)
                gain[j] *= c.k2[i][j];
}

// PeakStep for every lane at once, `steps` times or until every lane is
// done (a lane marked in `done` does not start). How many are not.
QUILLANE_VECTOR_CLONES std::int64_t
peakSteps(const ChainLanes &c, const PeakStep &step, int steps, const double *__restrict gain,
          const double *__restrict edge, const double *__restrict target, double *__restrict xs,
          double *__restrict done, double *__restrict level) {
    Lanes slopes, curves, dens;
    std::int64_t moving = 1;
    for (int k = 0; k < steps && moving > 0; ++k) {
        c.ideal ? idealExtremeTermsFor(kEveryStageCount, c, xs, slopes.data(), curves.data(),
                                       dens.data())
                : extremeTermsOf<false>(c, xs, slopes.data(), curves.data(), dens.data());
        // |H|^2: the gain times X a stage, over D.
        Lanes levels;
        for (std::size_t j = 0; j < kLanes; ++j)
            levels[j] = gain[j];
        for (std::size_t i = 0; i < c.stages; ++i)
            for (std::size_t j = 0; j < kLanes; ++j)
                levels[j] *= xs[j];
        moving = 0;
        for (std::size_t j = 0; j < kLanes; ++j) {
            step(xs[j], slopes[j], curves[j], dens[j], levels[j] / dens[j], target[j], edge[j],
                 done[j], level[j]);
            moving += !(done[j] > 0);
        }
    }
    return moving;
}

// The same steps for lane j alone, until it is done or has taken `steps`.
template <bool kIdeal>
void lanePeakSteps(const ChainLanes &c, const PeakStep &step, std::size_t j, int steps, double gain,
                   double edge, double target, double &x, double &done, double &level) {
    for (int k = 0; k < steps && !(done > 0); ++k) {
        double d = 1, d1 = 0, d2 = 0, xn = gain;
        for (std::size_t i = 0; i < c.stages; ++i) {
            const StageTerms<kIdeal, double> t(c, i, j, x);
            d2 = d2 * t.d + 2 * (d1 * t.slope) + d * t.curve;
            d1 = d1 * t.d + d * t.slope;
            d *= t.d;
            xn *= x;
        }
        const double n = static_cast<double>(c.stages);
        step(x, n * d - x * d1, -n * (d * d) - (x * x) * (d * d2 - d1 * d1), d, xn / d, target,
             edge, done, level);
    }
}

// Per lane: |H|^2 at the centre, the two edges (hertz) and the ripple as a
// ratio of |H|^2, so that the reports take logarithms of the order
// statistics alone.
enum Key { kCentre, kLowerEdge, kUpperEdge, kRipple };
using ChainKeys = std::array<Lanes, 4>;

// The figures the Monte Carlo follows, found fast from a nominal chain's:
// the edges from the nominal edges, the ripple on a fixed set of passband
// frequencies (the nominal extremes and a grid).
struct FastFigures {
    const CascadeDesign &design;
    double nominalF1, nominalF2;
    std::vector<double> rippleAt;
    double edgeBelowTop;
    double fc;
    std::vector<double> rippleX;  // rippleAt as X
    std::vector<double> rippleXn; // and X to the power of the stages' number
    std::vector<Lanes> levels;    // at rippleAt, kept from one block to the next
    RippleLanes ripple;
    // At rippleAt, for bracketedExtremes: d ln |H|^2 / dX, its derivative,
    // whether it is above 0, and where the pair from a row to the next is
    // split.
    std::vector<Lanes> slopes, curves, rising, split;
    int bracketSteps = 0; // for bracketedExtremes

    FastFigures(const CascadeDesign &d, double f1, double f2, std::vector<double> at)
        : design(d), nominalF1(f1), nominalF2(f2), rippleAt(std::move(at)),
          edgeBelowTop(std::pow(10.0, d.edgeBelowTopDb / 10)), fc(d.f0), levels(rippleAt.size()) {
        for (double f : rippleAt) {
            rippleX.push_back(x(f));
            double power = 1;
            for (std::size_t i = 0; i < d.stages.size(); ++i)
                power *= rippleX.back();
            rippleXn.push_back(power);
        }
        double widest = 0;
        for (std::size_t i = 0; i + 1 < rippleX.size(); ++i)
            widest = std::max(widest, (rippleX[i + 1] - rippleX[i]) / rippleX[i + 1]);
        const double goldenRatio = (1 + std::sqrt(5.0)) / 2;
        bracketSteps = std::max(
            0, static_cast<int>(std::ceil(std::log(widest / 1e-3) / std::log(goldenRatio))));
    }

    // The rows of rippleAt that are the nominal chain's extremes, the first
    // and last excepted (they have no neighbour on one side), and the row of
    // the centre.
    std::vector<std::size_t> extremeRows;
    std::vector<char> followed; // by row: one of extremeRows
    std::size_t centreRow = 0;

    double x(double f) const { return (f / fc) * (f / fc); }

    // Lane j's |H|^2 at X, as chainNorms has it.
    template <bool kIdeal> static double laneNormOf(const ChainLanes &c, std::size_t j, double x) {
        double num = 1, den = 1;
        for (std::size_t i = 0; i < c.stages; ++i) {
            timesStage<kIdeal>(num, c, i, j, x);
            den *= StageTerms<kIdeal, double>(c, i, j, x).d;
        }
        timesGain<kIdeal>(num, c, j);
        return num / den;
    }
    static double laneNorm(const ChainLanes &c, std::size_t j, double x) {
        return c.ideal ? laneNormOf<true>(c, j, x) : laneNormOf<false>(c, j, x);
    }

    static constexpr int kBetween = 2;
    static constexpr int kBlockSteps = 3;

    // Every lane's edge: the outermost frequency where its |H|^2 falls to
    // its target, by newtonStep from the nominal edge `start` on all lanes at
    // once. Beyond the lowest (or highest) of a chain's stage resonances
    // every stage's |H|^2 falls away from the band, so a crossing found there
    // is the outermost one; one found inside it is taken when the level is
    // below the target at the resonance and at kBetween points between. A
    // lane that fails that, does not settle, or strays further from `start` than
    // the target band is wide is searched again from its outermost resonance by
    // outermostEdge.
    void edges(const ChainLanes &c, double start, double step, const Lanes &target,
               const Lanes &topAt, double *out) const {
        const double outward = step > 0 ? 1 : -1;
        const double reach = 0.5 * std::log(design.target.f2 / design.target.f1);
        const double s0 = x(start), span = std::exp(2 * reach);
        const double most = 0.1 * (span - 1) * s0;
        Lanes xs, settled, resonance;
        xs.fill(s0);
        // A few steps for all lanes at once, then more for the few still
        // moving.
        const EdgeStep newton{static_cast<double>(c.stages), outward, most, edgeBelowTop};
        std::int64_t moving = 1;
        for (int i = 0; i < kBlockSteps && moving > 0; ++i)
            moving = newtonStep(c, newton, target.data(), xs.data(), settled.data());
        if (moving > 0)
            settle(c, newton, target.data(), 24 - kBlockSteps, xs.data(), settled.data());
        outermostResonance(c, outward, resonance.data());
        // Only a lane inside its outermost resonance is checked: about one
        // in eight.
        Lanes below;
        belowInside(c, outward, kBetween, xs.data(), resonance.data(), target.data(), below.data());
        // The lanes found in vector code, the few lost one at a time.
        Lanes found;
        if (foundEdges(xs.data(), settled.data(), below.data(), s0 / span, s0 * span, fc,
                       found.data(), out) == 0)
            return;
        for (std::size_t j = 0; j < kLanes; ++j)
            if (!(found[j] > 0))
                out[j] = outermostEdge([&](double f) { return laneNorm(c, j, x(f)); },
                                       fc * std::sqrt(resonance[j]), fc * std::sqrt(topAt[j]), step,
                                       target[j]);
    }

    // From the outermost resonance `from`: where the level is above the
    // target there, the one crossing beyond it; where below, the first point
    // above it in steps of `step` towards the top at `top` (the target lies
    // below the top, so there is one: past the centre where a chain's whole
    // half band sags below the target), then the crossing between that point
    // and the one before.
    template <class Norm>
    static double outermostEdge(Norm norm, double from, double top, double step, double target) {
        if (!(from > 0) || !std::isfinite(from))
            return kNaN;
        if (norm(from) >= target)
            return bracketedEdge(norm, from, step, target);
        for (double f = from - step; (f - top) * step > 0; f -= step)
            if (norm(f) >= target)
                return bracketedEdge(norm, f, step, target);
        return norm(top) >= target ? bracketedEdge(norm, top, step, target) : kNaN;
    }

    // The crossing next to `start`: by steps from `start`, out of the band
    // while above the level or into it while below, each twice the last, then
    // the Illinois method (regula falsi that halves the weight of an end kept
    // twice) on ln |H|^2.
    template <class Norm>
    static double bracketedEdge(Norm norm, double start, double step, double target) {
        const double lnTarget = std::log(target);
        auto g = [&](double f) { return std::log(norm(f)) - lnTarget; };
        double inner = start, outer = start;
        double gInner = g(start), gOuter = gInner;
        if (gInner >= 0) {
            for (int i = 0; i < 40 && gOuter >= 0; ++i, step *= 2) {
                inner = outer, gInner = gOuter;
                outer += step;
                if (!(outer > 0))
                    outer = inner / 2;
                gOuter = g(outer);
            }
        } else {
            for (int i = 0; i < 40 && gInner < 0; ++i, step *= 2) {
                outer = inner, gOuter = gInner;
                inner -= step;
                if (!(inner > 0))
                    return kNaN;
                gInner = g(inner);
            }
        }
        if (!(gInner >= 0) || !(gOuter < 0))
            return kNaN;
        int kept = 0;
        for (int i = 0; i < 60 && std::fabs(outer - inner) > 1e-10 * inner; ++i) {
            const double x = (inner * gOuter - outer * gInner) / (gOuter - gInner);
            const double gx = g(x);
            if (gx >= 0) {
                inner = x, gInner = gx;
                if (kept == -1)
                    gOuter /= 2;
                kept = -1;
            } else {
                outer = x, gOuter = gx;
                if (kept == 1)
                    gInner /= 2;
                kept = 1;
            }
        }
        return 0.5 * (inner + outer);
    }

    // Where a pair of neighbouring rows may hold a peak and a dip (the slope
    // the same at both, yet turning twice between them, as doubleTurns finds
    // it), the slope there is taken: where it has the other sign the pair is
    // split there (split holds the X; 0: not split). Every lane's first such
    // pair at once, then every lane's second, and so on.
    void splitPairs(const ChainLanes &c) {
        const std::size_t rows = rippleX.size();
        std::array<std::size_t, kLanes> next{};
        Lanes at, up;
        for (std::size_t i = 0; i + 1 < rows; ++i)
            doubleTurns(rippleX[i], rippleX[i + 1], slopes[i].data(), slopes[i + 1].data(),
                        curves[i].data(), curves[i + 1].data(), split[i].data());
        std::array<std::size_t, kLanes> row;
        for (;;) {
            bool any = false;
            for (std::size_t j = 0; j < kLanes; ++j) {
                std::size_t &i = next[j];
                while (i + 1 < rows && !(split[i][j] > 0))
                    ++i;
                row[j] = i;
                const bool open = i + 1 < rows;
                at[j] = open ? split[i][j] : 1.0;
                any |= open;
                i += open;
            }
            if (!any)
                return;
            risingAt(c, at.data(), up.data());
            for (std::size_t j = 0; j < kLanes; ++j) {
                const std::size_t i = row[j];
                if (i + 1 < rows && (up[j] > 0) == (rising[i][j] > 0))
                    split[i][j] = 0;
            }
        }
    }

    // A Chebyshev chain's passband has a peak a stage, narrow and near equal,
    // the outermost close to the band's ends: parts that move them past the
    // rows, or put a higher one between two lower rows, leave the rows' and
    // the followed extremes' levels short of the top and of the ripple. So
    // the level's slope is taken at every row, and every pair of neighbouring
    // rows where it changes sign holds an extreme, searched by goldenExtremes
    // (bracketSteps narrow the widest pair to 1e-3 of X): a maximum where it
    // rose at the first row, a minimum where it fell; a pair that splitPairs
    // split holds one in each half. The peaks found that rise above the
    // rows' top are the top; the ripple runs from the least dip to the
    // highest peak between the first peak and the last. Every lane's first
    // pair at once, then every lane's second, and so on.
    void bracketedExtremes(const ChainLanes &c, RippleLanes &r) {
        const std::size_t rows = rippleX.size();
        for (auto *v : {&slopes, &curves, &rising, &split})
            v->resize(rows);
        Lanes a, b, sign, at, level;
        for (std::size_t i = 0; i < rows; ++i) {
            at.fill(rippleX[i]);
            slopeAndCurve(c, at.data(), slopes[i].data(), curves[i].data());
            for (std::size_t j = 0; j < kLanes; ++j)
                rising[i][j] = slopes[i][j] > 0 ? 1.0 : 0.0;
        }
        splitPairs(c);
        const double huge = HUGE_VAL;
        // Per lane: the least dip since the first peak, the least at the
        // last peak after the first, the highest peak, and whether one was.
        Lanes least, lo, hi, seen;
        least.fill(huge);
        lo.fill(huge);
        hi.fill(-huge);
        seen.fill(0);
        std::array<std::size_t, kLanes> next{};
        std::array<bool, kLanes> pair{}, half{};
        for (;;) {
            bool any = false;
            for (std::size_t j = 0; j < kLanes; ++j) {
                std::size_t &i = next[j];
                while (i + 1 < rows && !(split[i][j] > 0) &&
                       (rising[i][j] > 0) == (rising[i + 1][j] > 0))
                    ++i;
                // A lane with no pair left searches its top's own place.
                pair[j] = i + 1 < rows;
                if (!pair[j]) {
                    a[j] = b[j] = r.topAt[j];
                    sign[j] = 1;
                    continue;
                }
                any = true;
                // A pair of rows split at a double turn: its first half,
                // then its second, each holding one extreme.
                const bool up = rising[i][j] > 0, split0 = split[i][j] > 0;
                const bool second = split0 && half[j];
                a[j] = second ? split[i][j] : rippleX[i];
                b[j] = split0 && !second ? split[i][j] : rippleX[i + 1];
                sign[j] = up != second ? 1.0 : -1.0;
                half[j] = split0 && !second;
                i += !half[j];
            }
            if (!any)
                break;
            goldenExtremes(c, bracketSteps, sign.data(), a.data(), b.data(), at.data(),
                           level.data());
            for (std::size_t j = 0; j < kLanes; ++j) {
                if (!pair[j])
                    continue;
                if (sign[j] < 0) {
                    least[j] = seen[j] > 0 ? std::min(least[j], level[j]) : least[j];
                    continue;
                }
                // The top's place from the peak found here where it is as
                // high (to 1e-6): a top taken from a followed row has the
                // nominal row's X, which can lie outside a narrow peak's
                // crossings of the edge level.
                if (level[j] >= (1 - 1e-6) * r.top[j]) {
                    r.top[j] = std::max(r.top[j], level[j]);
                    r.topAt[j] = at[j];
                }
                lo[j] = seen[j] > 0 ? least[j] : lo[j];
                hi[j] = std::max(hi[j], level[j]);
                seen[j] = 1;
            }
        }
        // lo is set at a second peak only.
        for (std::size_t j = 0; j < kLanes; ++j) {
            r.lo[j] = lo[j];
            r.hi[j] = lo[j] < huge ? hi[j] : -huge;
        }
    }

    // A narrow peak outside a Chebyshev chain's edge can rise above the edge
    // level between the points that edges() looks at. Such a peak lies by a
    // stage's resonance: each lane's stage resonances beyond its edge are
    // climbed by peakSteps to the chain's peak there, outermost first (every
    // lane's first at once, then every lane's second, and so on), and where
    // one is above the target the edge is the crossing beyond it.
    static constexpr int kPeakSteps = 40, kBlockPeakSteps = 3;
    void outerPeakEdges(const ChainLanes &c, double step, const Lanes &target, double *out) const {
        const double outward = step > 0 ? 1 : -1;
        std::array<std::array<double, kMostStages>, kLanes> beyond;
        std::array<std::size_t, kLanes> count{};
        Lanes edge;
        for (std::size_t j = 0; j < kLanes; ++j) {
            edge[j] = x(out[j]);
            if (!std::isfinite(edge[j]))
                continue;
            for (std::size_t i = 0; i < c.stages; ++i)
                if (outward * (c.w2[i][j] - edge[j]) > 0)
                    beyond[j][count[j]++] = c.w2[i][j];
            std::sort(beyond[j].begin(), beyond[j].begin() + static_cast<long>(count[j]),
                      [&](double p, double q) { return outward * p > outward * q; });
        }
        Lanes xs, level, done, gain;
        chainGains(c, gain.data());
        const PeakStep climb{outward};
        std::array<bool, kLanes> open;
        for (std::size_t k = 0;; ++k) {
            bool any = false;
            for (std::size_t j = 0; j < kLanes; ++j) {
                open[j] = k < count[j];
                // A lane with nothing to climb climbs from the centre.
                xs[j] = open[j] ? beyond[j][k] : 1.0;
                done[j] = open[j] ? 0.0 : 1.0;
                any |= open[j];
            }
            if (!any)
                return;
            // A few steps for all lanes at once, then the few still climbing
            // one at a time.
            if (peakSteps(c, climb, kBlockPeakSteps, gain.data(), edge.data(), target.data(),
                          xs.data(), done.data(), level.data()) > 0)
                for (std::size_t j = 0; j < kLanes; ++j)
                    (c.ideal ? lanePeakSteps<true>
                             : lanePeakSteps<false>)(c, climb, j, kPeakSteps - kBlockPeakSteps,
                                                     gain[j], edge[j], target[j], xs[j], done[j],
                                                     level[j]);
            for (std::size_t j = 0; j < kLanes; ++j) {
                if (!open[j] || !(outward * (xs[j] - edge[j]) > 0) || !(level[j] >= target[j]))
                    continue;
                const double f = bracketedEdge([&](double g) { return laneNorm(c, j, x(g)); },
                                               fc * std::sqrt(xs[j]), step, target[j]);
                out[j] = std::isfinite(f) ? f : out[j];
                count[j] = 0;
            }
        }
    }

    // The keys of every lane.
    void measure(const ChainLanes &c, ChainKeys &keys) {
        Lanes at;
        // The nominal chain's peaks and dips move with the parts: each
        // lane's own, found between the neighbouring frequencies, in place
        // of the level at the nominal one.
        for (const std::size_t i : extremeRows) {
            // Short of the neighbours: a level equal to theirs would make a
            // peak of a slope.
            const double before = rippleX[i] - rippleX[i - 1], after = rippleX[i + 1] - rippleX[i];
            at.fill(rippleX[i]);
            levelExtreme(c, rippleX[i] - 0.9 * before, rippleX[i] + 0.9 * after, false, at.data(),
                         levels[i].data());
        }
        const bool chebyshev = design.target.prototype.response == Response::Chebyshev;
        if (c.ideal)
            idealRowNorms(c, rippleX.data(), rippleXn.data(), followed.data(), levels.size(),
                          levels.data());
        else
            for (std::size_t i = 0; i < rippleAt.size(); ++i)
                if (!followed[i]) {
                    at.fill(rippleX[i]);
                    chainNorms(c, at.data(), levels[i].data());
                }
        // The centre's level, also where a peak or dip followed from it
        // has taken its row.
        if (followed[centreRow]) {
            at.fill(rippleX[centreRow]);
            chainNorms(c, at.data(), keys[kCentre].data());
        } else {
            keys[kCentre] = levels[centreRow];
        }
        ripple.top = keys[kCentre];
        ripple.topAt.fill(x(design.f0));
        topAndRipple(levels.data(), rippleX.data(), levels.size(), ripple);
        refineTop(c, x(design.target.f1), x(design.target.f2), ripple);
        if (chebyshev)
            bracketedExtremes(c, ripple);
        for (std::size_t j = 0; j < kLanes; ++j)
            keys[kRipple][j] = ripple.lo[j] <= ripple.hi[j] ? ripple.hi[j] / ripple.lo[j] : 1.0;
        Lanes target = ripple.top;
        for (double &t : target)
            t *= edgeBelowTop;
        const double step = design.bandwidth / 256;
        edges(c, nominalF1, -step, target, ripple.topAt, keys[kLowerEdge].data());
        edges(c, nominalF2, step, target, ripple.topAt, keys[kUpperEdge].data());
        if (chebyshev) {
            outerPeakEdges(c, -step, target, keys[kLowerEdge].data());
            outerPeakEdges(c, step, target, keys[kUpperEdge].data());
        }
    }
};

double decibels(double power) {
    return 10 * std::log10(power);
}
double same(double x) {
    return x;
}
// A key as its figure: dB for the level and the ripple, hertz for the edges.
constexpr double (*kFigure[4])(double) = {decibels, same, same, decibels};

// A block's values of one part, from every `stride`-th draw: the part
// uniform within its tolerance t of its value, as tolerance() draws it.
QUILLANE_VECTOR_CLONES void drawnPart(const double *__restrict draws, std::size_t stride,
                                      std::size_t size, double value, double t,
                                      double *__restrict part) {
    for (std::size_t j = 0; j < size; ++j)
        part[j] = value * (1 + t * (2 * draws[stride * j] - 1));
}

// The same for four parts at once, p..p + 3 (`value` and `t` theirs, their
// values to part[0..3]): four samples' four draws are read as they lie and
// turned into four parts' four lanes, where the strided reads of one part at
// a time take a load a number. The lanes past the last multiple of four are
// drawn one at a time. The same operations on every number.
QUILLANE_VECTOR_CLONES void drawnFourParts(const double *__restrict draws, std::size_t stride,
                                           std::size_t size, const double *__restrict value,
                                           const double *__restrict t,
                                           double *const *__restrict part) {
    const std::size_t whole = size - size % kQuad;
    // Held here: a store to a part could otherwise be taken to change them.
    const double v[4] = {value[0], value[1], value[2], value[3]}, w[4] = {t[0], t[1], t[2], t[3]};
    double *const out[4] = {part[0], part[1], part[2], part[3]};
    for (std::size_t j = 0; j < whole; j += kQuad) {
        const double *at = draws + stride * j;
        const Quad r0 = quad(at), r1 = quad(at + stride), r2 = quad(at + 2 * stride),
                   r3 = quad(at + 3 * stride);
        const Quad t0 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
        const Quad t1 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
        const Quad t2 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
        const Quad t3 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
        const Quad u[4] = {__builtin_shufflevector(t0, t2, 0, 1, 4, 5),
                           __builtin_shufflevector(t1, t3, 0, 1, 4, 5),
                           __builtin_shufflevector(t0, t2, 2, 3, 6, 7),
                           __builtin_shufflevector(t1, t3, 2, 3, 6, 7)};
        for (std::size_t k = 0; k < kQuad; ++k)
            quad(out[k] + j) = v[k] * (1 + w[k] * (2 * u[k] - 1));
    }
    for (std::size_t j = whole; j < size; ++j)
        for (std::size_t k = 0; k < kQuad; ++k)
            part[k][j] = value[k] * (1 + t[k] * (2 * draws[stride * j + k] - 1));
}

// The first `size` keys that are numbers, in order, to `out`; how many. A
// block whose keys are all numbers, as most are, is copied whole.
QUILLANE_VECTOR_CLONES std::size_t keptKeys(const double *__restrict keys, std::size_t size,
                                            double *__restrict out) {
    std::size_t numbers = 0;
    for (std::size_t j = 0; j < size; ++j)
        numbers += std::fabs(keys[j]) < HUGE_VAL;
    if (numbers == size) {
        for (std::size_t j = 0; j < size; ++j)
            out[j] = keys[j];
        return size;
    }
    std::size_t n = 0;
    for (std::size_t j = 0; j < size; ++j) {
        out[n] = keys[j];
        n += std::fabs(keys[j]) < HUGE_VAL;
    }
    return n;
}

// Working memory kept from one report to the next on the same thread, up to
// the size of a large report: fresh memory costs a page fault every 4 KiB.
struct CascadeScratch {
    ChainLanes lanes;
    ChainKeys keys;
    std::vector<double> draws;
    std::array<std::vector<double>, 4> kept;
};
thread_local CascadeScratch tCascadeScratch;
constexpr std::size_t kKeptSamples = 1 << 18;

} // namespace

std::variant<std::pair<double, double>, Failure> edgesFromCentre(double f0, double bw) {
    if (!std::isfinite(f0) || !std::isfinite(bw) || !(f0 > 0) || !(bw > 0))
        return Failure{"The centre frequency and the bandwidth must be positive numbers."};
    // f1 f2 = f0^2 and f2 - f1 = bw; f1 written so that it keeps its digits
    // when bw is far larger than f0.
    const double half = bw / 2;
    const double root = std::hypot(half, f0);
    const double f1 = f0 / (root + half) * f0;
    const double f2 = f1 + bw;
    if (!(f1 > 0) || !std::isfinite(f2) || !std::isfinite(root))
        return Failure{"The bandwidth is too wide for this centre frequency: the lower edge "
                       "would lie at or below 0 Hz."};
    return std::pair(f1, f2);
}

std::optional<Failure> checkCascadeTarget(const CascadeTarget &t) {
    const auto &p = t.prototype;
    if (p.order < 1 || p.order > 10)
        return Failure{"The order must be a whole number from 1 to 10."};
    if (!std::isfinite(t.f1) || !std::isfinite(t.f2) || !(t.f1 > 0) || !(t.f2 > 0))
        return Failure{"The band edges must be positive numbers."};
    if (!(t.f1 < t.f2))
        return Failure{"The lower band edge must lie below the upper one."};
    if (p.response == Response::Chebyshev &&
        !(p.rippleDb > 0 && p.rippleDb <= 3 && std::isfinite(p.rippleDb)))
        return Failure{"The ripple must be above 0 dB and at most 3 dB."};
    if (!std::isfinite(t.gain) || !(t.gain > 0))
        return Failure{"The gain must be a positive number."};
    if (!t.stageOrder.empty()) {
        std::vector<int> sorted = t.stageOrder;
        std::sort(sorted.begin(), sorted.end());
        bool permutation = sorted.size() == static_cast<std::size_t>(p.order);
        for (std::size_t i = 0; permutation && i < sorted.size(); ++i)
            permutation = sorted[i] == static_cast<int>(i) + 1;
        if (!permutation)
            return Failure{"The stage order must name every stage from 1 to the order once."};
    }
    return std::nullopt;
}

std::vector<Section> sections(const CascadeTarget &t) {
    if (checkCascadeTarget(t))
        return {};
    const double f0 = std::sqrt(t.f1) * std::sqrt(t.f2);
    return sectionsOf(prototypePoles(t.prototype), f0, t.f2 - t.f1);
}

std::variant<CascadeDesign, Failure> designCascade(const CascadeTarget &target,
                                                   const SearchOptions &search,
                                                   const CascadeOptions &options) {
    if (auto failure = checkCascadeTarget(target))
        return *failure;
    for (double f : options.attenuationAt)
        if (!std::isfinite(f) || !(f > 0))
            return Failure{"The frequencies to report the attenuation at must be positive."};
    const bool byNoise = options.rank == CascadeRank::Noise && !options.choose;
    if (byNoise && options.maxDeviationDb &&
        !(*options.maxDeviationDb >= 0 && std::isfinite(*options.maxDeviationDb)))
        return Failure{"The deviation limit must be a number of decibels from 0 up."};
    CascadeDesign d;
    d.target = target;
    if (byNoise && !cascadeNoiseBand(d, options.noise))
        return Failure{"The band to work out the noise over is empty: its lower end must lie "
                       "below its upper end."};
    d.f0 = std::sqrt(target.f1) * std::sqrt(target.f2);
    d.bandwidth = target.f2 - target.f1;
    d.poles = prototypePoles(target.prototype);
    d.edgeLevelDb = db(std::abs(lowpass(d.poles, Complex(0, 1))));
    // Only the even-order Chebyshev lowpass has its top (1 + eps^2 above
    // DC, the ripple) away from the centre.
    const auto &proto = target.prototype;
    const bool evenChebyshev = proto.response == Response::Chebyshev && proto.order % 2 == 0;
    d.edgeBelowTopDb = d.edgeLevelDb - (evenChebyshev ? proto.rippleDb : 0.0);
    d.opamp = search.opamp;
    const auto exact = sectionsOf(d.poles, d.f0, d.bandwidth);
    const std::size_t n = exact.size();

    // Chain order: as asked, or by rising Q.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] =
            target.stageOrder.empty() ? i : static_cast<std::size_t>(target.stageOrder[i] - 1);
    if (target.stageOrder.empty())
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return exact[a].q < exact[b].q; });

    // Each stage's level at the centre for a unit peak gain, and from it the
    // most it may have there.
    std::vector<double> unitLevel(n), limitLog(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Section &s = exact[order[i]];
        unitLevel[i] = std::abs(section({s.f0, 1, s.q}, d.f0));
        limitLog[i] = std::log(kGainLimitShare * 2 * s.q * s.q * unitLevel[i]);
    }
    const auto split = splitGain(limitLog, std::log(target.gain));
    if (const auto *failure = std::get_if<Failure>(&split))
        return *failure;
    const auto &levelLog = std::get<std::vector<double>>(split);

    SearchOptions stageSearch = search;
    stageSearch.count = std::max(search.count, options.candidates);
    for (std::size_t i = 0; i < n; ++i) {
        CascadeStage stage;
        stage.section = static_cast<int>(order[i]) + 1;
        stage.exact = exact[order[i]];
        stage.levelAtF0 = std::exp(levelLog[i]);
        stage.target = {stage.exact.f0, stage.levelAtF0 / unitLevel[i], stage.exact.q};
        auto found = design::search(stage.target, stageSearch);
        if (auto *failure = std::get_if<Failure>(&found))
            return Failure{stageName(i + 1) + ": " + failure->message};
        stage.candidates = std::move(std::get<std::vector<Candidate>>(found));
        d.stages.push_back(std::move(stage));
    }

    // Every candidate's deviation from its exact section over the passband.
    const auto grid = passbandGrid(target.f1, target.f2, deviationPoints(target.prototype.order));
    std::vector<std::vector<std::vector<double>>> dev(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto &stage = d.stages[i];
        for (const auto &c : stage.candidates) {
            ChainModel model(d.opamp, d.f0);
            model.add(c.parts);
            std::vector<double> row(grid.size());
            for (std::size_t k = 0; k < grid.size(); ++k)
                row[k] = 10 * std::log10(model.norm(grid[k]) /
                                         std::norm(section(stage.target, grid[k])));
            dev[i].push_back(std::move(row));
        }
    }
    auto deviation = [&](const std::vector<std::size_t> &choice) {
        double worst = 0;
        for (std::size_t k = 0; k < grid.size(); ++k) {
            double sum = 0;
            for (std::size_t i = 0; i < n; ++i)
                sum += dev[i][choice[i]][k];
            worst = std::max(worst, std::fabs(sum));
        }
        return worst;
    };
    // One stage is the single design: its best by the search's own ranking.
    auto choice = options.choose ? options.choose(d)
                  : n == 1       ? std::vector<std::size_t>{0}
                                 : chainSearch(dev);
    d.leastDeviationDb = deviation(choice);
    if (byNoise) {
        d.rank = CascadeRank::Noise;
        d.deviationLimitDb =
            options.maxDeviationDb.value_or(d.leastDeviationDb + kQuietDeviationMarginDb);
        if (!withinError(d.leastDeviationDb, d.deviationLimitDb))
            return Failure{"No chain comes within the deviation limit: the least found is " +
                           figureText(d.leastDeviationDb, search.separator, 3) +
                           " dB off the prototype."};
        choice = quietestChain(d, dev, choice, d.deviationLimitDb, options.noise);
    }
    d.perStageBestDeviationDb = deviation(std::vector<std::size_t>(n, 0));
    d.deviationDb = deviation(choice);
    for (std::size_t i = 0; i < n; ++i) {
        auto &stage = d.stages[i];
        stage.chosen = choice[i];
        double worst = 0;
        for (double x : dev[i][choice[i]])
            worst = std::max(worst, std::fabs(x));
        stage.errorDb = worst;
    }
    d.chain = chainFigures(d, choice, options.attenuationAt).figures;

    // Headroom: every stage's output over the band and its skirts, and at
    // each stage's own peak, where a high Q puts a narrow top.
    std::vector<double> probe = passbandGrid(target.f1 / 2, target.f2 * 2, 400);
    for (const auto &stage : d.stages)
        probe.push_back(stage.design().withOpAmp ? stage.design().withOpAmp->f0
                                                 : stage.design().ideal.f0);
    double most = 0;
    for (double f : probe) {
        Complex h = 1;
        for (const auto &stage : d.stages) {
            h *= transfer(stage.design().parts, f, d.opamp);
            most = std::max(most, std::norm(h));
        }
    }
    d.headroomDb = 10 * std::log10(most) - db(d.chain.gainAtF0);
    return d;
}

std::complex<double> cascadeTransfer(const CascadeDesign &d, const std::vector<std::size_t> &choice,
                                     double f) {
    Complex h = 1;
    for (std::size_t i = 0; i < d.stages.size(); ++i)
        h *= transfer(d.stages[i].candidates[choice[i]].parts, f, d.opamp);
    return h;
}

std::complex<double> cascadeTransfer(const CascadeDesign &d, double f) {
    Complex h = 1;
    for (const auto &stage : d.stages)
        h *= transfer(stage.design().parts, f, d.opamp);
    return h;
}

std::complex<double> prototypeTransfer(const CascadeDesign &d, double f) {
    // s -> (s^2 + w0^2) / (s BW) at s = j 2 pi f, in the prototype's units.
    const Complex lp(0, (f * f - d.f0 * d.f0) / (f * d.bandwidth));
    const double sign = d.stages.size() % 2 ? -1 : 1;
    return sign * d.target.gain * lowpass(d.poles, lp);
}

std::vector<CascadePoint> cascadeResponse(const CascadeDesign &d, double from, double to,
                                          int points) {
    std::vector<CascadePoint> out;
    if (points < 2 || !(from > 0) || !(to > 0) || !std::isfinite(from) || !std::isfinite(to))
        return out;
    const auto grid = passbandGrid(from, to, points);
    out.reserve(grid.size());
    double lastPhase = 0;
    auto h = [&](double f) { return cascadeTransfer(d, f); };
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const double f = grid[i];
        const Complex value = h(f);
        double phase = std::arg(value) * (180 / kPi);
        // Unwrap: the step to the next point is the one of least size.
        if (i > 0)
            phase -= 360 * std::round((phase - lastPhase) / 360);
        lastPhase = phase;
        out.push_back({f, db(std::abs(value)), phase, groupDelayOf(h, f),
                       db(std::abs(prototypeTransfer(d, f)))});
    }
    return out;
}

CascadeTolerance cascadeTolerance(const CascadeDesign &d, const ToleranceOptions &options) {
    CascadeTolerance out;
    const std::size_t n = d.stages.size();
    std::vector<std::size_t> choice(n);
    std::vector<std::array<double, 5>> nominal(n);
    for (std::size_t i = 0; i < n; ++i) {
        choice[i] = d.stages[i].chosen;
        nominal[i] = partsArray(d.stages[i].design().parts);
        out.stages.push_back(sensitivities(d.stages[i].design().parts, d.opamp));
    }
    const auto figures = chainFigures(d, choice, {});
    std::vector<double> rippleAt = figures.extremes;
    for (double f : passbandGrid(d.target.f1, d.target.f2, 4 * d.target.prototype.order + 1))
        rippleAt.push_back(f);
    rippleAt.push_back(d.f0);
    std::sort(rippleAt.begin(), rippleAt.end());
    // Once each, the centre exactly: two frequencies the same or a rounding
    // apart (the grid's middle is the centre) could make a peak of a slope.
    const auto near = [](double a, double b) { return b - a <= 1e-9 * b; };
    rippleAt.erase(std::unique(rippleAt.begin(), rippleAt.end(), near), rippleAt.end());
    for (double &f : rippleAt)
        f = near(f, d.f0) && near(d.f0, f) ? d.f0 : f;
    FastFigures fast(d, figures.figures.f1, figures.figures.f2, rippleAt);
    for (std::size_t i = 1; i + 1 < rippleAt.size(); ++i)
        if (std::find(figures.extremes.begin(), figures.extremes.end(), rippleAt[i]) !=
            figures.extremes.end())
            fast.extremeRows.push_back(i);
    fast.followed.assign(rippleAt.size(), 0);
    for (const std::size_t i : fast.extremeRows)
        fast.followed[i] = 1;
    fast.centreRow = static_cast<std::size_t>(std::find(rippleAt.begin(), rippleAt.end(), d.f0) -
                                              rippleAt.begin());

    const double r = options.rPercent / 100, c = options.cPercent / 100;
    const std::array<double, 5> tol = {r, r, r, c, c};
    auto &scratch = tCascadeScratch;
    ChainLanes &lanes = scratch.lanes;
    lanes.resize(n);
    // Every lane starts as the nominal chain, so that a block's unused lanes
    // hold one too.
    auto setLane = [&](std::size_t j, const std::vector<std::array<double, 5>> &parts) {
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t k = 0; k < 5; ++k)
                lanes.parts[5 * i + k][j] = parts[i][k];
    };
    for (std::size_t j = 0; j < kLanes; ++j)
        setLane(j, nominal);

    // Each sample takes five numbers a stage, R1 to C2, stage by stage: the
    // order unitUniform() would give them one at a time.
    const auto samples = static_cast<std::size_t>(std::max(options.samples, 1));
    const std::size_t perSample = 5 * n;
    UniformBlocks gen(options.seed);
    auto &u = scratch.draws;
    constexpr std::size_t kDrawn = UniformBlocks::kSize;
    static_assert(kDrawn % kLanes == 0);
    u.resize(perSample * kDrawn);
    // Room for every sample's keys and a block more, so that a block's are
    // written whether kept or not; `kept` counts those kept.
    std::array<std::size_t, 4> kept{};
    for (auto &v : scratch.kept)
        if (v.size() < samples + kLanes)
            v.resize(samples + kLanes);
    ChainKeys &keys = scratch.keys;
    for (std::size_t done = 0; done < samples; done += kLanes) {
        if (done % kDrawn == 0)
            for (std::size_t b = 0; b < perSample; ++b)
                gen.next(u.data() + b * kDrawn);
        const std::size_t size = std::min(kLanes, samples - done);
        // Part by part: a block's draws fit the first level cache, and the
        // parts are written in order.
        const double *draws = u.data() + perSample * (done % kDrawn);
        std::size_t p = 0;
        for (; p + kQuad <= perSample; p += kQuad) {
            std::array<double, kQuad> value, t;
            std::array<double *, kQuad> part;
            for (std::size_t k = 0; k < kQuad; ++k) {
                value[k] = nominal[(p + k) / 5][(p + k) % 5];
                t[k] = tol[(p + k) % 5];
                part[k] = lanes.parts[p + k].data();
            }
            drawnFourParts(draws + p, perSample, size, value.data(), t.data(), part.data());
        }
        for (; p < perSample; ++p)
            drawnPart(draws + p, perSample, size, nominal[p / 5][p % 5], tol[p % 5],
                      lanes.parts[p].data());
        coefficients(lanes, d.opamp, fast.fc);
        fast.measure(lanes, keys);
        // A figure that cannot be found (an edge lost) is left out alone.
        for (std::size_t f = 0; f < 4; ++f)
            kept[f] += keptKeys(keys[f].data(), size, scratch.kept[f].data() + kept[f]);
    }

    // The worst cases: each figure's derivative by every part, then the
    // corner its signs point to, once for the lowest and once for the
    // highest. Lane 0 is the nominal chain, lanes 2 m + 1 and 2 m + 2 part m
    // a little up and down.
    auto figuresOf = [&](std::size_t j) {
        std::array<double, 4> v{};
        for (std::size_t f = 0; f < 4; ++f)
            v[f] = kFigure[f](keys[f][j]);
        return v;
    };
    setLane(0, nominal);
    for (std::size_t m = 0; m < perSample; ++m)
        for (const int direction : {1, -1}) {
            auto moved = nominal;
            moved[m / 5][m % 5] *= 1 + direction * 1e-4;
            setLane(direction > 0 ? 2 * m + 1 : 2 * m + 2, moved);
        }
    coefficients(lanes, d.opamp, fast.fc);
    fast.measure(lanes, keys);
    const auto centre = figuresOf(0);
    std::array<std::vector<double>, 4> slope;
    for (std::size_t m = 0; m < perSample; ++m) {
        const auto a = figuresOf(2 * m + 1), b = figuresOf(2 * m + 2);
        for (std::size_t f = 0; f < 4; ++f)
            slope[f].push_back(a[f] - b[f]);
    }
    for (std::size_t f = 0; f < 4; ++f)
        for (const int direction : {-1, 1}) {
            auto corner = nominal;
            for (std::size_t m = 0; m < perSample; ++m) {
                const double sl = slope[f][m];
                const double sign = sl == 0 ? 0 : (sl > 0 ? direction : -direction);
                corner[m / 5][m % 5] *= 1 + sign * tol[m % 5];
            }
            setLane(2 * f + (direction > 0), corner);
        }
    coefficients(lanes, d.opamp, fast.fc);
    fast.measure(lanes, keys);
    std::array<Spread, 4> spread;
    for (std::size_t f = 0; f < 4; ++f) {
        const double low = kFigure[f](keys[f][2 * f]), high = kFigure[f](keys[f][2 * f + 1]);
        Spread &s = spread[f];
        s = spreadOfKeys(std::span(scratch.kept[f]).first(kept[f]), kFigure[f], low, high);
        // No worst case is milder than what a sample showed (the ripple's
        // derivatives vanish where it is 0) or than the nominal chain.
        if (kept[f] > 0) {
            s.worstLow = std::min(s.worstLow, s.min);
            s.worstHigh = std::max(s.worstHigh, s.max);
        }
        s.worstLow = std::min(s.worstLow, centre[f]);
        s.worstHigh = std::max(s.worstHigh, centre[f]);
    }
    out.gainAtF0Db = spread[kCentre];
    out.f1 = spread[kLowerEdge];
    out.f2 = spread[kUpperEdge];
    out.rippleDb = spread[kRipple];
    if (samples > kKeptSamples)
        scratch = CascadeScratch{};
    return out;
}

std::string cascadeNetlist(const CascadeDesign &d) {
    std::string n;
    n += "* Multiple-feedback bandpass cascade of " + std::to_string(d.stages.size()) +
         " stages, made by Quillane\n";
    n += "* band edges " + spiceNumber(d.target.f1) + " Hz to " + spiceNumber(d.target.f2) +
         " Hz, gain " + spiceNumber(d.target.gain) + " at " + spiceNumber(d.f0) + " Hz\n";
    n += "VIN in 0 DC 0 AC 1\n";
    for (std::size_t i = 0; i < d.stages.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        const std::string in = i == 0 ? "in" : "s" + std::to_string(i);
        const std::string out = i + 1 == d.stages.size() ? "out" : "s" + number;
        n += "* stage " + number + ": f0 = " + spiceNumber(d.stages[i].target.f0) +
             " Hz, Q = " + spiceNumber(d.stages[i].target.q) + "\n";
        n += netlistStage(d.stages[i].design().parts, d.opamp, in, out, "_" + number);
    }
    return n + netlistEnd(d.opamp, d.f0, "op-amps");
}

} // namespace design
