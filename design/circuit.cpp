#include "design/circuit.h"

#include "design/vectorclones.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace design {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Typical figures from the makers' datasheets: GBW (unity-gain bandwidth or
// gain-bandwidth product) and slew rate at +-15 V (+-2.5 V for the MCP6002).
// Noise: en at 1 kHz (10 kHz for the OPA2134), in at 1 kHz; a
// 1/f corner where the datasheet gives en at a low frequency too, from
// en(f)^2 = en^2 (1 + fc / f). Swing: the typical output peak at +-15 V into
// 10 kOhm (2 kOhm where that is the datasheet's load), and for the MCP6002
// half its 5 V supply less its 25 mV from each rail.
// Beside each entry: the datasheet the figures come from, then for each
// figure what a second, independent source says, or that none was found.
// The typicals of two makers of one part differ by up to some 2x (TI's and
// ST's LM358 and TL072); a second source within that spread confirms a
// figure, which then stays as the first datasheet has it. A source that
// restates the same datasheet is named as such and counts for nothing.
constexpr std::array<OpAmpModel, 9> kOpAmps = {{
    // TI LM741 datasheet (SNOSC25): 1 MHz, 0.5 V/us, swing +-14 V. It gives no
    // noise; en and in are the usual 741 figures of op-amp noise tables.
    // Second sources: a GBW of about 1 MHz in the St Andrews "Scots Guide"
    // 741 data page; 0.5 V/us and +-14 V typical at +-15 V in Electronics
    // Notes' "741 Operational Amplifier, Op-Amp Data" (compiled pages that
    // name no maker). None found for en and in.
    {"LM741", 1e6, 0.5e6, 20e-9, 0.5e-12, 0, 14},
    // TI LM358 datasheet (SLOS068): 0.7 MHz, 0.3 V/us, en 40 nV. No in given:
    // the shot noise of its 20 nA bias current, sqrt(2 q Ib). Second sources:
    // the Philips NE/SA/SE532/LM358 product data sheet (1995) gives
    // 0.3 V/us and 40 nV too, and 1 MHz; ST's LM158/LM258/LM358 datasheet
    // 1.1 MHz, 0.6 V/us, 55 nV, within the makers' spread. Bias current
    // behind in: 45 nA typical in Philips' and onsemi's (LM358/D) sheets
    // (in 0.12 pA), so in is known to some 1.5x only. Swing: Philips, ST and
    // onsemi all give a high level of 28 V typical at 30 V into 10 kOhm,
    // V+ - 2 V, not the V+ - 1.5 V of TI's table: 13 V peak at +-15 V.
    {"LM358", 0.7e6, 0.3e6, 40e-9, 0.08e-12, 0, 13},
    // Microchip MCP6001/2/4 datasheet (DS21733): 1 MHz, 0.6 V/us, en 28 nV
    // at 1 kHz, in 0.6 fA. Second source: Microchip's PSpice macromodel of
    // the MCP6001/2/4 (rev. F), a document of its own, run in ngspice at 5 V:
    // 1.01 MHz (from a gain of 101), 0.65 V/us on a 3 V step, en 31 nV at
    // 1 kHz (within 11% of the datasheet's) and 28 nV from 10 kHz up (a 1/f
    // corner near 240 Hz); the corner rests on the model alone, so fc stays
    // 0. LCSC's catalog record of the MCP6002T-I/SN (1 MHz, 0.6 V/us,
    // 28 nV) restates the datasheet. None found for in; the model's output
    // comes within 10 mV of each rail into 10 kOhm, nearer than the 25 mV
    // taken here.
    {"MCP6002", 1e6, 0.6e6, 28e-9, 0.6e-15, 0, 2.475},
    // TI TL07x datasheet (SLOS080): 3 MHz, 13 V/us, en 18 nV, in 0.01 pA,
    // swing +-13.5 V. Second sources: ST's TL072 datasheet (DocID 2298)
    // gives +-13.5 V into 10 kOhm as well, and 4 MHz, 16 V/us and 15 nV,
    // within the makers' spread; en 18 nV and in 10 fA again in a published
    // comparison of audio op-amps, and as TL074 in the op-amp library of the
    // LISO filter program (G. Heinzel).
    {"TL072", 3e6, 13e6, 18e-9, 0.01e-12, 0, 13.5},
    // TI OPA134 family datasheet (SBOS058): 8 MHz, 20 V/us, en 8 nV at
    // 10 kHz, in 3 fA, swing to 1.2 V from the rails. A part of one maker: no
    // second source found for any figure. A Boyle macromodel of the OPA134
    // in a collected SPICE library gives 8 MHz, 20 V/us and 1.2 V from V+,
    // but such a model is built from the datasheet's figures and names no
    // maker, so it counts for nothing.
    {"OPA2134", 8e6, 20e6, 8e-9, 3e-15, 0, 13.8},
    // TI NE5532 datasheet (SLOS075): 10 MHz, 9 V/us, en 5 nV at 1 kHz and
    // 8 nV at 30 Hz (a corner of 30 Hz x (64 / 25 - 1)), in 0.7 pA, swing
    // 26 V peak to peak into 600 Ohm. Second source for en and in: 5 nV and
    // 0.7 pA in the LISO op-amp library, whose 100 Hz corner is marked a
    // guess there, so the corner rests on the datasheet alone. None found
    // for GBW, slew rate and swing (TI's later revisions, SLOS075J and K,
    // are the same datasheet; the NE5532 models in public SPICE libraries
    // are hand-made and name no source).
    {"NE5532", 10e6, 9e6, 5e-9, 0.7e-12, 46.8, 13},
    // TI OPA1611/OPA1612 datasheet (SBOS450): 40 MHz, 27 V/us, en 1.1 nV,
    // in 1.7 pA, swing to 0.2 V from the rails into 2 kOhm. A part of one
    // maker: no second source found for any figure.
    {"OPA1612", 40e6, 27e6, 1.1e-9, 1.7e-12, 0, 14.8},
    // TI LM4562 datasheet (SNAS326): 55 MHz, 20 V/us, en 2.7 nV, in 1.6 pA,
    // swing +-13.6 V into 2 kOhm. Silicon Chip's LM4562 article gives 55 MHz,
    // 20 V/us and 2.7 nV, read from the maker's (then National's) datasheet:
    // the same document, not a second source. None found for any figure.
    {"LM4562", 55e6, 20e6, 2.7e-9, 1.6e-12, 0, 13.6},
    // Analog Devices AD797 datasheet: 110 MHz, 20 V/us, en 0.9 nV, in 2 pA,
    // swing +-13.5 V into 2 kOhm (its 1/f corner, some 30 Hz, left out: the
    // datasheet gives it as a plot). The LISO op-amp library has the same en
    // and in, read there from this datasheet, so not independent; its corner
    // of 100 Hz is far from the plot's. None found for GBW, slew rate and
    // swing. An AD797 macromodel in a public repository, naming no maker,
    // run in ngspice at +-15 V gives 111 MHz at a gain of 1001, en 0.92 nV,
    // in 2.2 pA and +-13.3 V into 2 kOhm, and no slew limit: of unknown
    // origin and likely built from this datasheet, it counts for nothing.
    {"AD797", 110e6, 20e6, 0.9e-9, 2e-12, 0, 13.5},
}};

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// The circuit's denominator. With k = 1 / A(s) = k0 + k1 s the node equations
// give H(s) = -G1 C2 s / (d0 + d1 s + d2 s^2 + d3 s^3), every coefficient a
// sum of positive terms, so they are accurate however the parts are chosen.
struct Denominator {
    double numerator; // G1 C2
    double d0, d1, d2, d3;
};

Denominator denominator(const Parts &p, const std::optional<OpAmp> &opamp) {
    const double g1 = 1 / p.r1, g2 = 1 / p.r2, g3 = 1 / p.r3;
    const double k0 = opamp ? 1 / opamp->a0 : 0;
    const double k1 = opamp ? 1 / (kTwoPi * opamp->gbw) : 0;
    const double g12 = g1 + g2, c12 = p.c1 + p.c2;
    return {g1 * p.c2, g3 * (1 + k0) * g12, g3 * (1 + k0) * c12 + (k0 * p.c2 + k1 * g3) * g12,
            p.c1 * p.c2 * (1 + k0) + k1 * (g3 * c12 + p.c2 * g12), k1 * p.c1 * p.c2};
}

// The denominator in x = (omega / omegaRef)^2 with omegaRef^2 = d0 / d2:
// D = 1 + a1 s + s^2 + a3 s^3, and |D(j omega)|^2 = P(x).
struct Normalised {
    double a1, a3;
    double P(double x) const {
        const double re = 1 - x, im = a1 - a3 * x;
        return re * re + x * im * im;
    }
    double dP(double x) const {
        const double im = a1 - a3 * x;
        return -2 * (1 - x) + im * im - 2 * a3 * x * im;
    }
    // x / P(x) rises while this is positive: P - x P'.
    double slope(double x) const { return (1 - x) * (1 + x) + 2 * a3 * x * x * (a1 - a3 * x); }
    double dSlope(double x) const { return -2 * x + 4 * a3 * a1 * x - 6 * a3 * a3 * x * x; }
};

// A root of f in [lo, hi], where f changes sign, from a first guess x:
// Newton's steps while they stay in the bracket and shrink it fast enough,
// bisection otherwise. A Newton step below 1e-12 leaves an error near its
// square, at the level of f's rounding: there is nothing left to gain.
// `rising`: f is negative at lo and positive at hi, the callers know which.
template <class F, class DF>
double bracketedRoot(F f, DF df, double lo, double hi, double x, bool rising) {
    if (lo == hi)
        return lo;
    // Newton's step must stay in the bracket and be less than half the step
    // before last, or bisection takes over.
    double lastStep = 2 * (hi - lo), stepBefore = lastStep;
    for (int i = 0; i < 200; ++i) {
        const double fx = f(x);
        if (fx == 0)
            return x;
        if ((fx < 0) == rising)
            lo = x;
        else
            hi = x;
        const double newton = x - fx / df(x);
        if (std::fabs(newton - x) <= 1e-12 * std::fabs(x))
            return newton;
        const bool useNewton =
            newton > lo && newton < hi && std::fabs(newton - x) < 0.5 * stepBefore;
        const double next = useNewton ? newton : 0.5 * (lo + hi);
        const double step = std::fabs(next - x);
        if (hi - lo <= 4e-16 * std::fabs(hi))
            return next;
        stepBefore = lastStep;
        lastStep = step;
        x = next;
    }
    return x;
}

// The bracket around the root of f beyond `from` (where f has the sign of
// -positive) in the direction of `factor`: the guess and `from` when f
// already has the sign of positive at the guess, else steps on from it.
template <class F>
std::optional<std::pair<double, double>> bracketFrom(F f, double from, double guess, double factor,
                                                     bool positive) {
    double inner = from, outer = guess;
    for (int i = 0; i < 2200; ++i) {
        const double fx = f(outer);
        if (!std::isfinite(fx) || outer == 0 || !std::isfinite(outer))
            return std::nullopt;
        if (fx == 0)
            return std::pair(outer, outer);
        if ((fx > 0) == positive)
            return factor > 1 ? std::pair(inner, outer) : std::pair(outer, inner);
        inner = outer;
        outer *= factor;
    }
    return std::nullopt;
}

bool usable(const Parts &p, const std::optional<OpAmp> &opamp) {
    const bool partsOk = p.c1 > 0 && p.c2 > 0 && p.r1 > 0 && p.r2 > 0 && p.r3 > 0 &&
                         std::isfinite(p.c1) && std::isfinite(p.c2) && std::isfinite(p.r1) &&
                         std::isfinite(p.r3);
    return partsOk && (!opamp || (opamp->gbw > 0 && opamp->a0 > 0));
}

} // namespace

TransferCoefficients transferCoefficients(const Parts &parts, const std::optional<OpAmp> &opamp) {
    const Denominator d = denominator(parts, opamp);
    return {d.numerator, d.d0, d.d1, d.d2, d.d3};
}

std::span<const OpAmpModel> opAmpModels() {
    return kOpAmps;
}

const OpAmpModel *findOpAmp(std::string_view name) {
    for (const auto &model : kOpAmps)
        if (sameName(model.name, name))
            return &model;
    return nullptr;
}

std::complex<double> transfer(const Parts &parts, double f, const std::optional<OpAmp> &opamp) {
    // Node A (R1, R2, C1, C2 meet) and node B (the inverting input); the
    // op-amp holds v(B) = -v(out) / A, so v(B) = -k v(out) with k = 1 / A.
    // Written out in real and imaginary parts: the library's complex division
    // guards against infinities we never meet and costs ten times as much.
    const double w = kTwoPi * f;
    const double g1 = 1 / parts.r1, g2 = 1 / parts.r2, g3 = 1 / parts.r3;
    const double kRe = opamp ? 1 / opamp->a0 : 0;
    const double kIm = opamp ? w / (kTwoPi * opamp->gbw) : 0;
    const double wc1 = w * parts.c1, wc2 = w * parts.c2;
    // From node B: v(A) sC2 = v(B) (sC2 + G3) - v(out) G3, per unit v(out):
    // v(A) = (-k (G3 + j wC2) - G3) / (j wC2).
    const double nRe = -(kRe * g3 - kIm * wc2) - g3;
    const double nIm = -(kRe * wc2 + kIm * g3);
    const double aRe = nIm / wc2, aIm = -nRe / wc2;
    // Into node A: G1 v(in) = v(A) (G1 + G2 + jw(C1 + C2)) - v(out) jwC1 - v(B) jwC2.
    const double yRe = g1 + g2, yIm = wc1 + wc2;
    const double pRe = aRe * yRe - aIm * yIm + (-kIm * wc2);
    const double pIm = aRe * yIm + aIm * yRe - wc1 + kRe * wc2;
    const double norm = pRe * pRe + pIm * pIm;
    return {g1 * pRe / norm, -g1 * pIm / norm};
}

std::optional<Figures> realised(const Parts &parts, const std::optional<OpAmp> &opamp) {
    if (!usable(parts, opamp))
        return std::nullopt;
    const Denominator d = denominator(parts, opamp);
    const double omegaRef = std::sqrt(d.d0 / d.d2);
    const Normalised n{d.d1 * omegaRef / d.d0, d.d3 * omegaRef * omegaRef * omegaRef / d.d0};
    if (!std::isfinite(omegaRef) || !(omegaRef > 0) || !std::isfinite(n.a1) || !std::isfinite(n.a3))
        return std::nullopt;

    // x / P(x) has one maximum: P - x P' is positive at 0, negative far up and
    // its cubic has a single positive root. x = 1 is the peak without the
    // op-amp's third-order term, a close first guess for a sound op-amp.
    auto slope = [&](double x) { return n.slope(x); };
    auto dSlope = [&](double x) { return n.dSlope(x); };
    const bool peakAbove = n.slope(1) > 0;
    const auto peakBracket = peakAbove ? bracketFrom(slope, 1, 1.25, 1.25, false)
                                       : bracketFrom(slope, 1, 0.8, 0.8, true);
    if (!peakBracket)
        return std::nullopt;
    const double xPeak =
        bracketedRoot(slope, dSlope, peakBracket->first, peakBracket->second, 1.0, false);
    const double pPeak = n.P(xPeak);

    // Half power: P(x) = 2 x P(xPeak) / xPeak, once on each side of the peak.
    // Without the third-order term the roots are sqrt(x) = (sqrt(a1^2 + 4) -+ a1) / 2.
    const double ratio = 2 * pPeak / xPeak;
    auto half = [&](double x) { return n.P(x) - ratio * x; };
    auto dHalf = [&](double x) { return n.dP(x) - ratio; };
    const double root = std::sqrt(n.a1 * n.a1 + 4);
    const double guessLow = std::min(0.25 * (root - n.a1) * (root - n.a1) * xPeak, xPeak * 0.999);
    const double guessHigh = std::max(0.25 * (root + n.a1) * (root + n.a1) * xPeak, xPeak * 1.001);
    const auto below = bracketFrom(half, xPeak, guessLow, 0.8, true);
    const auto above = bracketFrom(half, xPeak, guessHigh, 1.25, true);
    if (!below || !above)
        return std::nullopt;
    const double xLow =
        bracketedRoot(half, dHalf, below->first, below->second, below->first, false);
    const double xHigh =
        bracketedRoot(half, dHalf, above->first, above->second, above->second, true);

    Figures fig;
    const double omegaPeak = omegaRef * std::sqrt(xPeak);
    fig.f0 = omegaPeak / kTwoPi;
    fig.gain = d.numerator * omegaPeak / (d.d0 * std::sqrt(pPeak));
    fig.fLow = omegaRef * std::sqrt(xLow) / kTwoPi;
    fig.fHigh = omegaRef * std::sqrt(xHigh) / kTwoPi;
    fig.q = fig.f0 / (fig.fHigh - fig.fLow);
    if (!std::isfinite(fig.q) || !std::isfinite(fig.gain) || !(fig.q > 0))
        return std::nullopt;
    return fig;
}

namespace {

// The roots realisedNear starts from, in realised()'s normalised frequency.
struct NearRoots {
    double peak, low, high;
};

QUILLANE_VECTOR_CLONES void realisedBlock(const NearRoots &from, const OpAmp &opamp, double f,
                                          std::size_t size, const double *__restrict r1,
                                          const double *__restrict r2, const double *__restrict r3,
                                          const double *__restrict c1, const double *__restrict c2,
                                          double *__restrict f0, double *__restrict gain,
                                          double *__restrict q, double *__restrict level,
                                          unsigned char *__restrict settled) {
    const double k0 = 1 / opamp.a0, k1 = 1 / (kTwoPi * opamp.gbw);
    const double w = kTwoPi * f, w2 = w * w;
    for (std::size_t j = 0; j < size; ++j) {
        // denominator() and realised()'s normalisation.
        const double g1 = 1 / r1[j], g2 = 1 / r2[j], g3 = 1 / r3[j];
        const double g12 = g1 + g2, c12 = c1[j] + c2[j];
        const double numerator = g1 * c2[j];
        const double d0 = g3 * (1 + k0) * g12;
        const double d1 = g3 * (1 + k0) * c12 + (k0 * c2[j] + k1 * g3) * g12;
        const double d2 = c1[j] * c2[j] * (1 + k0) + k1 * (g3 * c12 + c2[j] * g12);
        const double d3 = k1 * c1[j] * c2[j];
        const double omegaRef = std::sqrt(d0 / d2);
        const double a1 = d1 * omegaRef / d0, a3 = d3 * omegaRef * omegaRef * omegaRef / d0;

        // The peak: the root of P - x P', then the half-power points, each
        // by six Newton steps from the nearby design's. Quadratic
        // convergence takes an error of 10% below the last place in five.
        double xp = from.peak, step = 0;
#pragma GCC unroll 6
        for (int i = 0; i < 6; ++i) {
            const double slope = (1 - xp) * (1 + xp) + 2 * a3 * xp * xp * (a1 - a3 * xp);
            const double dSlope = -2 * xp + 4 * a3 * a1 * xp - 6 * a3 * a3 * xp * xp;
            step = slope / dSlope;
            xp -= step;
        }
        bool ok = std::fabs(step) <= 1e-12 * xp;
        const double imPeak = a1 - a3 * xp;
        const double pPeak = (1 - xp) * (1 - xp) + xp * imPeak * imPeak;
        const double ratio = 2 * pPeak / xp;
        double xl = from.low, xh = from.high, stepLow = 0, stepHigh = 0;
#pragma GCC unroll 6
        for (int i = 0; i < 6; ++i) {
            const double imLow = a1 - a3 * xl, imHigh = a1 - a3 * xh;
            const double halfLow = (1 - xl) * (1 - xl) + xl * imLow * imLow - ratio * xl;
            const double halfHigh = (1 - xh) * (1 - xh) + xh * imHigh * imHigh - ratio * xh;
            const double dLow = -2 * (1 - xl) + imLow * imLow - 2 * a3 * xl * imLow - ratio;
            const double dHigh = -2 * (1 - xh) + imHigh * imHigh - 2 * a3 * xh * imHigh - ratio;
            stepLow = halfLow / dLow;
            stepHigh = halfHigh / dHigh;
            xl -= stepLow;
            xh -= stepHigh;
        }
        // Settled, and on the roots meant: one on each side of the peak, not
        // far from where they started.
        // (& for &&: no branches in vector code.)
        ok = ok & (std::fabs(stepLow) <= 1e-12 * xl) & (std::fabs(stepHigh) <= 1e-12 * xh);
        ok = ok & (xl > 0.25 * from.low) & (xl < xp) & (xp < xh) & (xh < 4 * from.high);

        const double omegaPeak = omegaRef * std::sqrt(xp);
        f0[j] = omegaPeak / kTwoPi;
        gain[j] = numerator * omegaPeak / (d0 * std::sqrt(pPeak));
        const double fLow = omegaRef * std::sqrt(xl) / kTwoPi;
        const double fHigh = omegaRef * std::sqrt(xh) / kTwoPi;
        q[j] = f0[j] / (fHigh - fLow);
        ok = ok & (q[j] > 0) & (q[j] < HUGE_VAL) & (gain[j] < HUGE_VAL);
        settled[j] = ok;

        // H(jw) = -G1 C2 jw / D(jw), as response() has it.
        const double re = d0 - d2 * w2, im = w * (d1 - d3 * w2);
        const double num = numerator * w;
        level[j] = num * num / (re * re + im * im);
    }
}

} // namespace

bool realisedNear(const Parts &near, const OpAmp &opamp, double f, std::size_t size,
                  PartColumns parts, FigureColumns out) {
    const auto fig = realised(near, opamp);
    if (!fig)
        return false;
    const Denominator d = denominator(near, opamp);
    const double omegaRef = std::sqrt(d.d0 / d.d2);
    auto normalised = [&](double hertz) {
        const double x = kTwoPi * hertz / omegaRef;
        return x * x;
    };
    realisedBlock({normalised(fig->f0), normalised(fig->fLow), normalised(fig->fHigh)}, opamp, f,
                  size, parts.r1, parts.r2, parts.r3, parts.c1, parts.c2, out.f0, out.gain, out.q,
                  out.levelSquared, out.settled);
    return true;
}

namespace {

// The closed forms for one part set, inlined into both callers so that the
// columns get the very operations, in the same order, as a single set.
inline Figures closedFormOf(double c1, double c2, double r1, double r2, double r3) {
    // H(s) = -(s / (R1 C1)) / (s^2 + s b + w0^2), b = (C1 + C2) / (R3 C1 C2),
    // w0^2 = (G1 + G2) / (R3 C1 C2): the half-power points lie b apart and
    // multiply to w0^2.
    const double c1c2 = c1 * c2;
    const double w0 = std::sqrt((r1 + r2) / (r1 * r2 * r3 * c1c2));
    const double b = (c1 + c2) / (r3 * c1c2);
    const double root = std::sqrt(b * b / 4 + w0 * w0);
    Figures fig;
    fig.f0 = w0 / kTwoPi;
    fig.gain = r3 * c2 / (r1 * (c1 + c2));
    fig.q = w0 / b;
    fig.fLow = (root - b / 2) / kTwoPi;
    fig.fHigh = (root + b / 2) / kTwoPi;
    return fig;
}

} // namespace

Figures closedForm(const Parts &p) {
    return closedFormOf(p.c1, p.c2, p.r1, p.r2, p.r3);
}

namespace {

QUILLANE_VECTOR_CLONES void
closedFormBlock(std::size_t size, const double *__restrict c1, const double *__restrict c2,
                const double *__restrict r1, const double *__restrict r2,
                const double *__restrict r3, double *__restrict f0, double *__restrict gain,
                double *__restrict q, double *__restrict fLow, double *__restrict fHigh) {
    for (std::size_t i = 0; i < size; ++i) {
        const Figures fig = closedFormOf(c1[i], c2[i], r1[i], r2[i], r3[i]);
        f0[i] = fig.f0;
        gain[i] = fig.gain;
        q[i] = fig.q;
        fLow[i] = fig.fLow;
        fHigh[i] = fig.fHigh;
    }
}

} // namespace

void closedForms(std::size_t size, PartColumns parts, ClosedFormColumns out) {
    closedFormBlock(size, parts.c1, parts.c2, parts.r1, parts.r2, parts.r3, out.f0, out.gain, out.q,
                    out.fLow, out.fHigh);
}

namespace {

// arctan 0, 1/8, 2/8, ..., 1.
struct ArctanTable {
    std::array<double, 9> at;
    ArctanTable() {
        for (std::size_t k = 0; k < at.size(); ++k)
            at[k] = std::atan(static_cast<double>(k) / 8);
    }
};

// A block of the sweep: for each frequency, |H|^2 in decibels and the angle
// of D in radians. Written for vector code, so without branches: the
// logarithm and the angle are our own, each within a unit or two in the last
// place of the library's, and what they leave (a zero, an infinity or a
// subnormal) the library's functions take over after the loop.
QUILLANE_VECTOR_CLONES void sweepBlock(const Denominator &d, const double *__restrict f,
                                       std::size_t size, const ArctanTable &table,
                                       double *__restrict db, double *__restrict angle) {
    for (std::size_t j = 0; j < size; ++j) {
        const double w = kTwoPi * f[j];
        const double w2 = w * w;
        const double re = d.d0 - d.d2 * w2, im = w * (d.d1 - d.d3 * w2);
        const double num = d.numerator * w;
        const double x = num * num / (re * re + im * im);

        // log10 x: x = 2^e m with m within a factor sqrt 2 of 1, and
        // ln m = 2 artanh s, s = (m - 1) / (m + 1) below 0.18, from its
        // series; s^24 / 25 < 1e-19 is beyond the last place.
        const auto bits = std::bit_cast<std::uint64_t>(x);
        const double biased =
            std::bit_cast<double>(0x4330000000000000ULL | (bits >> 52 & 0x7ff)) - 0x1p52;
        double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL);
        const bool over = m > std::numbers::sqrt2;
        m = over ? m * 0.5 : m;
        const double e = biased - (over ? 1022 : 1023);
        const double s = (m - 1) / (m + 1), s2 = s * s;
        double ln = 1.0 / 23;
        ln = 1.0 / 21 + s2 * ln;
        ln = 1.0 / 19 + s2 * ln;
        ln = 1.0 / 17 + s2 * ln;
        ln = 1.0 / 15 + s2 * ln;
        ln = 1.0 / 13 + s2 * ln;
        ln = 1.0 / 11 + s2 * ln;
        ln = 1.0 / 9 + s2 * ln;
        ln = 1.0 / 7 + s2 * ln;
        ln = 1.0 / 5 + s2 * ln;
        ln = 1.0 / 3 + s2 * ln;
        ln = 1 + s2 * ln;
        constexpr double kLog10Of2 = 0.30102999566398119521373889472449302677;
        db[j] = 10 * (e * kLog10Of2 + 2 * s * ln * std::numbers::log10e);

        // The angle of (re, im): arctan of the smaller part over the larger,
        // from the nearest of the table and the series for the rest, which is
        // below 1/16; u^17 / 17 < 1e-22 u is beyond the last place.
        const double ax = std::fabs(re), ay = std::fabs(im);
        const bool steep = ay > ax;
        const double t = (steep ? ax : ay) / (steep ? ay : ax);
        const double nearest = t * 8 + 0.5;
        const auto k = static_cast<std::int32_t>(((nearest >= 0) & (nearest < 9)) ? nearest : 0);
        const double c = k * 0.125;
        const double u = (t - c) / (1 + t * c);
        const double u2 = u * u;
        double series = 1.0 / 15;
        series = -1.0 / 13 + u2 * series;
        series = 1.0 / 11 + u2 * series;
        series = -1.0 / 9 + u2 * series;
        series = 1.0 / 7 + u2 * series;
        series = -1.0 / 5 + u2 * series;
        series = 1.0 / 3 + u2 * series;
        series = -1 + u2 * series;
        double a = table.at[static_cast<std::size_t>(k)] - u * series;
        a = steep ? std::numbers::pi / 2 - a : a;
        a = re < 0 ? std::numbers::pi - a : a;
        angle[j] = im < 0 ? -a : a;
    }
    for (std::size_t j = 0; j < size; ++j)
        if (!(std::fabs(db[j]) < 3000) || !std::isfinite(angle[j])) {
            const double w = kTwoPi * f[j], w2 = w * w;
            const double re = d.d0 - d.d2 * w2, im = w * (d.d1 - d.d3 * w2);
            const double num = d.numerator * w;
            db[j] = 10 * std::log10(num * num / (re * re + im * im));
            angle[j] = std::atan2(im, re);
        }
}

} // namespace

std::vector<ResponsePoint> response(const Parts &parts, const std::optional<OpAmp> &opamp,
                                    double from, double to, int points) {
    std::vector<ResponsePoint> out;
    if (points < 2 || !(from > 0) || !(to > 0) || !std::isfinite(from) || !std::isfinite(to))
        return out;
    const auto n = static_cast<std::size_t>(points);
    out.resize(n);

    // The frequencies, evenly spaced on a log axis: exp at every eighth and
    // the steps between as factors, within two units in the last place.
    constexpr std::size_t kRun = 8;
    const double logFrom = std::log(from), logTo = std::log(to);
    const double span = logTo - logFrom;
    std::array<double, kRun> step{};
    for (std::size_t m = 0; m < kRun; ++m)
        step[m] = std::exp(span * static_cast<double>(m) / static_cast<double>(n - 1));
    for (std::size_t i = 0; i < n; i += kRun) {
        const double base =
            std::exp(logFrom + span * (static_cast<double>(i) / static_cast<double>(n - 1)));
        for (std::size_t m = 0; m < kRun && i + m < n; ++m)
            out[i + m].f = m == 0 ? base : base * step[m];
    }
    out.front().f = from;
    out.back().f = to;

    // H(jw) = -G1 C2 jw / D(jw) with D's coefficients sums of positive terms:
    // |H|^2 = (G1 C2 w)^2 / |D|^2 and arg H = -90 degrees - arg D.
    const Denominator d = denominator(parts, opamp);
    static const ArctanTable table;
    constexpr std::size_t kBlock = 128;
    std::array<double, kBlock> f{}, db{}, angle{};
    constexpr double kDegrees = 180 / std::numbers::pi;
    double lastPhase = 0;
    for (std::size_t i = 0; i < n; i += kBlock) {
        const std::size_t size = std::min(kBlock, n - i);
        for (std::size_t j = 0; j < size; ++j)
            f[j] = out[i + j].f;
        sweepBlock(d, f.data(), size, table, db.data(), angle.data());
        for (std::size_t j = 0; j < size; ++j) {
            double phase = -90 - angle[j] * kDegrees;
            if (i + j == 0) {
                // -90 far below f0, -180 at it: the phase of D rises from 0
                // towards 270 degrees.
                if (phase > 0)
                    phase -= 360;
            } else if (std::fabs(phase - lastPhase) > 179) {
                // Unwrap: the step to the next point is the one of least size.
                phase -= 360 * std::round((phase - lastPhase) / 360);
            }
            lastPhase = phase;
            out[i + j].magnitudeDb = db[j];
            out[i + j].phaseDeg = phase;
        }
    }
    return out;
}

double slewLimitedAmplitude(double slewRate, double f0) {
    if (!(slewRate > 0) || !(f0 > 0))
        return 0;
    return slewRate / (kTwoPi * f0);
}

double leastGbw(const Parts &parts, double a0) {
    const auto ideal = realised(parts, std::nullopt);
    if (!ideal)
        return 0;
    auto shift = [&](double gbw) {
        const auto real = realised(parts, OpAmp{gbw, a0, 0});
        if (!real)
            return 1.0;
        return std::max(std::fabs(real->f0 / ideal->f0 - 1), std::fabs(real->q / ideal->q - 1));
    };
    constexpr double kLimit = 0.01;
    // A finite open-loop gain alone may move f0 or Q by 1%: no bandwidth helps.
    if (!(shift(std::numeric_limits<double>::infinity()) < kLimit))
        return std::numeric_limits<double>::infinity();
    double lo = ideal->f0, hi = ideal->f0;
    while (shift(hi) >= kLimit && hi < 1e30)
        lo = hi, hi *= 2;
    while (shift(lo) < kLimit && lo > 1e-30)
        hi = lo, lo /= 2;
    // The shift falls as the bandwidth grows: the least GBW under the limit.
    while (hi / lo - 1 > 1e-9) {
        const double mid = std::sqrt(lo * hi);
        (shift(mid) < kLimit ? hi : lo) = mid;
    }
    return hi;
}

} // namespace design
