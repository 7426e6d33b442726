#include "design/noise.h"

#include "design/bankstages.h"
#include "design/chainnoise.h"
#include "design/values.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace design {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// "2.23%": three significant digits, as the tables show errors.
std::string percentText(double ratio, char separator) {
    return figureText(ratio * 100, separator, 3) + "%";
}

using Powers = std::array<double, kNoiseSources>; // V^2 / Hz at the output

// Output noise power density of each source. Unknowns v(A) and v(out) with
// v(B) = e - k v(out), k = 1 / A(s), e the op-amp's voltage noise at its
// non-inverting input; a current iA into node A, iB into node B:
//   Y v(A) + (sC2 k - sC1) v(out) = iA + sC2 e
//   -sC2 v(A) - ((sC2 + G3) k + G3) v(out) = iB - (sC2 + G3) e
// with Y = G1 + G2 + s(C1 + C2). A resistor's thermal noise is a current
// 4kT/R across it: R1 and R2 end at node A and ground, R3 at node B and the
// op-amp's output, which takes what it is given.
// With `norm`, also |H|^2 there: the input through R1 is the current vin G1
// into node A, so |H|^2 = G1^2 |v(out) / iA|^2.
Powers powers(const Parts &p, double f, const std::optional<OpAmp> &opamp, const OpAmpNoise &noise,
              double temperature, double *norm = nullptr) {
    const double w = kTwoPi * f;
    const std::complex<double> s(0, w);
    const std::complex<double> k =
        opamp ? std::complex<double>(1 / opamp->a0, w / (kTwoPi * opamp->gbw)) : 0.0;
    const double g1 = 1 / p.r1, g2 = 1 / p.r2, g3 = 1 / p.r3;
    const std::complex<double> y(g1 + g2, w * (p.c1 + p.c2));
    const std::complex<double> sc2 = s * p.c2, sc2g3 = sc2 + g3;
    const std::complex<double> det = -y * (sc2g3 * k + g3) + sc2 * (sc2 * k - s * p.c1);
    const double d = std::norm(det);
    const double zA = std::norm(sc2) / d;                   // |v(out) / iA|^2
    const double zB = std::norm(y) / d;                     // |v(out) / iB|^2
    const double te = std::norm(sc2 * sc2 - y * sc2g3) / d; // |v(out) / e|^2
    if (norm)
        *norm = g1 * g1 * zA;
    const double fourKT = 4 * kBoltzmann * temperature;
    const double en2 = noise.en * noise.en * (noise.fc > 0 ? 1 + noise.fc / f : 1.0);
    return {fourKT * g1 * zA, fourKT * g2 * zA, fourKT * g3 * zB, en2 * te,
            noise.in * noise.in * zB};
}

template <class P> double sum(const P &p) {
    double total = 0;
    for (double v : p)
        total += v;
    return total;
}

// Gauss-Kronrod 7-15 on [-1, 1]: the Kronrod nodes from the outside in
// (every odd one a Gauss node), their weights, and the Gauss weights.
constexpr double kNodes[8] = {
    0.991455371120812639, 0.949107912342758525, 0.864864423359769073, 0.741531185599394440,
    0.586087235467691130, 0.405845151377397167, 0.207784955007898468, 0.0};
constexpr double kKronrod[8] = {0.022935322010529225, 0.063092092629978553, 0.104790010322250184,
                                0.140653259715525919, 0.169004726639267903, 0.190350578064785410,
                                0.204432940075298892, 0.209482141084727828};
constexpr double kGauss[4] = {0.129484966168869693, 0.279705391489276668, 0.381830050505118945,
                              0.417959183673469388};

// P: an array of the powers integrated together, one per source.
template <class P> struct Panel {
    double a, b; // in log frequency
    P integral;
    double error; // of the total
};

template <class P, class F> Panel<P> panel(F density, double a, double b) {
    const double mid = 0.5 * (a + b), half = 0.5 * (b - a);
    P kronrod{}, gauss{};
    auto add = [&](double u, double kw, double gw) {
        const double f = std::exp(u);
        const P p = density(f);
        for (std::size_t i = 0; i < p.size(); ++i) {
            // df = f du
            kronrod[i] += kw * p[i] * f;
            gauss[i] += gw * p[i] * f;
        }
    };
    for (int i = 0; i < 7; ++i) {
        const double gw = i % 2 == 1 ? kGauss[i / 2] : 0.0;
        add(mid - half * kNodes[i], kKronrod[i], gw);
        add(mid + half * kNodes[i], kKronrod[i], gw);
    }
    add(mid, kKronrod[7], kGauss[3]);
    Panel<P> out{a, b, {}, 0};
    for (std::size_t i = 0; i < kronrod.size(); ++i) {
        out.integral[i] = kronrod[i] * half;
        gauss[i] *= half;
    }
    out.error = std::fabs(sum(out.integral) - sum(gauss));
    return out;
}

// The powers integrated from `from` to `to` (from < to, both finite and
// positive), adaptively in log frequency. Starting with the given features
// (peaks and half-power points) as panel edges, and no panel wider than half
// a decade, the error estimate sees every feature from the first round on.
template <class P, class F>
P integrate(F density, double from, double to, const std::vector<double> &features,
            std::vector<QuadratureNode> *nodes = nullptr) {
    const double lo = std::log(from), hi = std::log(to);
    std::vector<double> edges = {lo, hi};
    for (double f : features)
        if (f > from && f < to)
            edges.push_back(std::log(f));
    std::sort(edges.begin(), edges.end());
    std::vector<Panel<P>> panels;
    const double widest = 0.5 * std::numbers::ln10;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const double width = edges[i + 1] - edges[i];
        if (!(width > 0))
            continue;
        const int pieces = static_cast<int>(std::ceil(width / widest));
        for (int j = 0; j < pieces; ++j)
            panels.push_back(panel<P>(density, edges[i] + width * j / pieces,
                                      edges[i] + width * (j + 1) / pieces));
    }
    // Split the panel of the largest error until the errors add up to less
    // than 1e-7 of the total.
    constexpr double kTolerance = 1e-7;
    constexpr std::size_t kMostPanels = 4000;
    auto byError = [](const Panel<P> &a, const Panel<P> &b) { return a.error < b.error; };
    std::make_heap(panels.begin(), panels.end(), byError);
    while (panels.size() < kMostPanels) {
        double total = 0, error = 0;
        for (const auto &p : panels) {
            total += sum(p.integral);
            error += p.error;
        }
        if (!(error > kTolerance * total))
            break;
        std::pop_heap(panels.begin(), panels.end(), byError);
        const Panel<P> worst = panels.back();
        const double mid = 0.5 * (worst.a + worst.b);
        panels.back() = panel<P>(density, worst.a, mid);
        std::push_heap(panels.begin(), panels.end(), byError);
        panels.push_back(panel<P>(density, mid, worst.b));
        std::push_heap(panels.begin(), panels.end(), byError);
    }
    P out{};
    for (const auto &p : panels)
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] += p.integral[i];
    if (nodes) {
        nodes->clear();
        for (const auto &p : panels) {
            const double mid = 0.5 * (p.a + p.b), half = 0.5 * (p.b - p.a);
            auto add = [&](double u, double w) {
                const double f = std::exp(u);
                nodes->push_back({f, w * half * f});
            };
            for (int i = 0; i < 7; ++i) {
                add(mid - half * kNodes[i], kKronrod[i]);
                add(mid + half * kNodes[i], kKronrod[i]);
            }
            add(mid, kKronrod[7]);
        }
    }
    return out;
}

// Every stage's sources at the chain's output, stage i's at [5 i + source]:
// its own output noise times |H|^2 of the stages after it.
using ChainPowers = std::array<double, kNoiseSources * 10>;
ChainPowers chainPowers(const CascadeDesign &d, const std::vector<std::size_t> &choice, double f,
                        const OpAmpNoise &noise, double temperature) {
    ChainPowers out{};
    double after = 1;
    for (std::size_t i = d.stages.size(); i-- > 0;) {
        const Parts &p = d.stages[i].candidates[choice[i]].parts;
        const Powers own = powers(p, f, d.opamp, noise, temperature);
        for (std::size_t k = 0; k < kNoiseSources; ++k)
            out[kNoiseSources * i + k] = own[k] * after;
        after *= std::norm(transfer(p, f, d.opamp));
    }
    return out;
}

std::vector<std::size_t> chosen(const CascadeDesign &d) {
    std::vector<std::size_t> choice;
    for (const auto &stage : d.stages)
        choice.push_back(stage.chosen);
    return choice;
}

// Every stage's sources at the chain's output integrated over the band.
ChainPowers chainIntegral(const CascadeDesign &d, const std::vector<std::size_t> &choice,
                          const NoiseOptions &options, std::pair<double, double> band,
                          std::vector<QuadratureNode> *nodes = nullptr) {
    std::vector<double> features;
    for (std::size_t i = 0; i < d.stages.size(); ++i) {
        const Figures ideal = closedForm(d.stages[i].candidates[choice[i]].parts);
        features.insert(features.end(), {ideal.fLow, ideal.f0, ideal.fHigh});
    }
    return integrate<ChainPowers>(
        [&](double f) { return chainPowers(d, choice, f, options.opamp, options.temperature); },
        band.first, band.second, features, nodes);
}

// The figures that follow from the integrated noise, the gain and the
// largest sine the output may carry (volts peak, 0: unknown).
void referFigures(NoiseReport &r, double densityAtF0, double signal, double largestPeak) {
    r.inputReferred = r.total / r.gain;
    r.inputDensity = densityAtF0 / r.gain;
    if (signal > 0 && r.total > 0)
        r.snrDb = 20 * std::log10(signal * r.gain / r.total);
    if (largestPeak > 0 && r.total > 0)
        r.dynamicRangeDb = 20 * std::log10(largestPeak / std::numbers::sqrt2 / r.total);
}

} // namespace

OpAmpNoise opAmpNoise(const OpAmpModel &model) {
    return {model.en, model.in, model.fc};
}

std::string_view noiseSourceName(NoiseSource source) {
    switch (source) {
    case NoiseSource::R1:
        return "R1";
    case NoiseSource::R2:
        return "R2";
    case NoiseSource::R3:
        return "R3";
    case NoiseSource::En:
        return "en";
    case NoiseSource::In:
        return "in";
    }
    return "";
}

double NoiseDensity::total() const {
    double power = 0;
    for (double v : source)
        power += v * v;
    return std::sqrt(power);
}

NoiseDensity noiseDensity(const Parts &parts, double f, const std::optional<OpAmp> &opamp,
                          const OpAmpNoise &noise, double temperature) {
    const Powers p = powers(parts, f, opamp, noise, temperature);
    NoiseDensity out{f, {}};
    for (std::size_t i = 0; i < kNoiseSources; ++i)
        out.source[i] = std::sqrt(p[i]);
    return out;
}

std::vector<NoiseDensity> noiseSweep(const Parts &parts, const std::optional<OpAmp> &opamp,
                                     const OpAmpNoise &noise, double from, double to, int points,
                                     double temperature) {
    std::vector<NoiseDensity> out;
    if (points < 2 || !(from > 0) || !(to > 0) || !std::isfinite(from) || !std::isfinite(to))
        return out;
    out.reserve(static_cast<std::size_t>(points));
    const double logFrom = std::log(from), logTo = std::log(to);
    for (int i = 0; i < points; ++i) {
        const double t = static_cast<double>(i) / (points - 1);
        const double f =
            i == 0 ? from : (i == points - 1 ? to : std::exp(logFrom + (logTo - logFrom) * t));
        out.push_back(noiseDensity(parts, f, opamp, noise, temperature));
    }
    return out;
}

std::array<double, kNoiseSources> integratedNoise(const Parts &parts,
                                                  const std::optional<OpAmp> &opamp,
                                                  const OpAmpNoise &noise, double from, double to,
                                                  double temperature) {
    std::array<double, kNoiseSources> out{};
    if (!(from > 0) || !(from < to) || !std::isfinite(to))
        return out;
    const Figures ideal = closedForm(parts);
    out = integrate<Powers>([&](double f) { return powers(parts, f, opamp, noise, temperature); },
                            from, to, {ideal.fLow, ideal.f0, ideal.fHigh});
    for (double &v : out)
        v = std::sqrt(v);
    return out;
}

std::optional<NoiseReport> noise(const Parts &parts, const std::optional<OpAmp> &opamp,
                                 const NoiseOptions &options) {
    const auto fig = realised(parts, opamp);
    if (!fig)
        return std::nullopt;
    NoiseReport r;
    r.f0 = fig->f0;
    r.gain = fig->gain;
    r.from = options.from > 0 ? options.from : fig->f0 / 10;
    r.to = options.to > 0 ? options.to : fig->f0 * 10;
    if (!(r.from < r.to) || !std::isfinite(r.to))
        return std::nullopt;
    r.atF0 = noiseDensity(parts, r.f0, opamp, options.opamp, options.temperature);
    r.integrated = integratedNoise(parts, opamp, options.opamp, r.from, r.to, options.temperature);
    double power = 0;
    for (double v : r.integrated)
        power += v * v;
    r.total = std::sqrt(power);
    double peak = options.swing;
    if (peak > 0 && opamp && opamp->slewRate > 0)
        peak = std::min(peak, slewLimitedAmplitude(opamp->slewRate, r.f0));
    referFigures(r, r.atF0.total(), options.signal, peak);
    return r;
}

std::vector<NoiseDensity> cascadeNoiseDensity(const CascadeDesign &d, double f,
                                              const OpAmpNoise &noise, double temperature) {
    const ChainPowers p = chainPowers(d, chosen(d), f, noise, temperature);
    std::vector<NoiseDensity> out(d.stages.size(), NoiseDensity{f, {}});
    for (std::size_t i = 0; i < out.size(); ++i)
        for (std::size_t k = 0; k < kNoiseSources; ++k)
            out[i].source[k] = std::sqrt(p[kNoiseSources * i + k]);
    return out;
}

std::optional<CascadeNoiseReport> cascadeNoise(const CascadeDesign &d,
                                               const NoiseOptions &options) {
    if (d.stages.empty() || !(d.chain.gainAtF0 > 0))
        return std::nullopt;
    CascadeNoiseReport r;
    r.f0 = d.f0;
    r.gain = d.chain.gainAtF0;
    const auto band = cascadeNoiseBand(d, options);
    if (!band)
        return std::nullopt;
    std::tie(r.from, r.to) = *band;
    const ChainPowers power = chainIntegral(d, chosen(d), options, *band);
    const auto atF0 = cascadeNoiseDensity(d, r.f0, options.opamp, options.temperature);
    r.atF0 = {r.f0, {}};
    r.integrated = {};
    double all = 0;
    for (std::size_t i = 0; i < d.stages.size(); ++i) {
        CascadeStageNoise stage{atF0[i], {}, 0};
        double own = 0;
        for (std::size_t k = 0; k < kNoiseSources; ++k) {
            const double v = power[kNoiseSources * i + k];
            stage.integrated[k] = std::sqrt(v);
            own += v;
            r.integrated[k] += v;
            r.atF0.source[k] += atF0[i].source[k] * atF0[i].source[k];
        }
        stage.total = std::sqrt(own);
        all += own;
        r.stages.push_back(stage);
    }
    for (std::size_t k = 0; k < kNoiseSources; ++k) {
        r.integrated[k] = std::sqrt(r.integrated[k]);
        r.atF0.source[k] = std::sqrt(r.atF0.source[k]);
    }
    r.total = std::sqrt(all);
    // The largest sine at the output keeps every stage's output within the
    // swing: the stage outputs reach headroomDb above the chain's.
    double peak = options.swing;
    if (peak > 0 && d.opamp && d.opamp->slewRate > 0)
        peak = std::min(peak, slewLimitedAmplitude(d.opamp->slewRate, r.f0));
    referFigures(r, r.atF0.total(), options.signal, peak / std::pow(10.0, d.headroomDb / 20));
    return r;
}

std::optional<std::pair<double, double>> cascadeNoiseBand(const CascadeDesign &d,
                                                          const NoiseOptions &options) {
    const double from = options.from > 0 ? options.from : d.target.f1 / 10;
    const double to = options.to > 0 ? options.to : d.target.f2 * 10;
    if (!(from < to) || !std::isfinite(to))
        return std::nullopt;
    return std::pair(from, to);
}

double chainNoisePower(const CascadeDesign &d, const std::vector<std::size_t> &choice,
                       const NoiseOptions &options, std::pair<double, double> band,
                       std::vector<QuadratureNode> *nodes) {
    const ChainPowers power = chainIntegral(d, choice, options, band, nodes);
    double all = 0;
    for (std::size_t i = 0; i < d.stages.size(); ++i) {
        double own = 0;
        for (std::size_t k = 0; k < kNoiseSources; ++k)
            own += power[kNoiseSources * i + k];
        all += own;
    }
    return all;
}

std::pair<double, double> stageNoiseAndNorm(const Parts &parts, double f,
                                            const std::optional<OpAmp> &opamp,
                                            const OpAmpNoise &noise, double temperature) {
    double norm = 0;
    const double power = sum(powers(parts, f, opamp, noise, temperature, &norm));
    return {power, norm};
}

std::vector<std::optional<BandNoise>> bankNoise(const BankDesign &bank,
                                                const NoiseOptions &options) {
    std::vector<std::optional<BandNoise>> out;
    out.reserve(bank.bands.size());
    for (const auto &band : bank.bands) {
        if (band.cascade) {
            out.push_back(cascadeNoise(*band.cascade, options));
        } else if (auto single = noise(band.design.parts, bank.opamp, options)) {
            BandNoise report;
            static_cast<NoiseReport &>(report) = std::move(*single);
            out.push_back(std::move(report));
        } else {
            out.push_back(std::nullopt);
        }
    }
    return out;
}

std::variant<std::vector<QuietDesign>, Failure>
quietest(const Target &target, const SearchOptions &search, const NoiseOptions &noise,
         std::optional<double> maxError, QuietCoverage *coverage, std::size_t rankedMost) {
    SearchOptions all = search;
    if (!maxError) {
        all.count = 1;
        const auto best = design::search(target, all);
        if (const auto *failure = std::get_if<Failure>(&best))
            return *failure;
        maxError = std::get<std::vector<Candidate>>(best).front().error + kQuietErrorMargin;
    }
    // Every design within the limit, up to rankedMost and one more to tell
    // whether there are more.
    rankedMost = std::clamp<std::size_t>(rankedMost, 1, kQuietRankedMost);
    all.count = static_cast<int>(rankedMost + 1);
    all.maxError = std::min(*maxError, search.maxError);
    auto found = design::search(target, all);
    if (std::holds_alternative<Failure>(found) && all.maxError < search.maxError) {
        // Say so when only the limit stands in the way.
        SearchOptions best = search;
        best.count = 1;
        const auto anything = design::search(target, best);
        if (const auto *list = std::get_if<std::vector<Candidate>>(&anything))
            return Failure{"No design comes within the error limit: the best is " +
                           percentText(list->front().error, search.separator) + " off the target."};
    }
    if (const auto *failure = std::get_if<Failure>(&found))
        return *failure;
    auto &within = std::get<std::vector<Candidate>>(found);
    const bool capped = within.size() > rankedMost;
    if (capped)
        within.resize(rankedMost);
    if (coverage)
        *coverage = {within.size(), capped};
    NoiseOptions band = noise;
    if (!(band.from > 0 && band.to > 0)) {
        band.from = target.f0 / 10;
        band.to = target.f0 * 10;
    }
    // The integrals are most of a long ranking's time: they are shared among
    // the cores, each into its design's place (NaN: no peak to work on).
    // Bands of a bank that rank side by side keep to one thread each.
    std::vector<double> total(within.size());
    constexpr std::size_t kAlone = 20'000;
    static_assert(kAlone > kQuietFirstPass);
    parallelFor(within.size(), within.size() < kAlone ? 1 : 0, [&](std::size_t i) {
        const auto report = design::noise(within[i].parts, search.opamp, band);
        total[i] = report ? report->total : std::nan("");
    });
    // Only each design's total noise is held while they are ranked, with its
    // place: the designs come best first, so equal noise goes to the smaller
    // error. The few kept have their reports worked out again.
    std::vector<std::pair<double, std::size_t>> totals;
    totals.reserve(within.size());
    for (std::size_t i = 0; i < within.size(); ++i)
        if (!std::isnan(total[i]))
            totals.emplace_back(total[i], i);
    if (totals.empty())
        return Failure{"No design within the error limit has a peak to work out its noise on."};
    const auto kept = std::min(totals.size(), static_cast<std::size_t>(std::max(search.count, 1)));
    std::partial_sort(totals.begin(), totals.begin() + static_cast<std::ptrdiff_t>(kept),
                      totals.end());
    std::vector<QuietDesign> out;
    for (std::size_t k = 0; k < kept; ++k) {
        const Candidate &c = within[totals[k].second];
        out.push_back({c, *design::noise(c.parts, search.opamp, band)});
    }
    return out;
}

} // namespace design
