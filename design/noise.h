#pragma once
// What the filter adds to the signal: the output noise of each resistor
// (thermal, 4kTR) and of the op-amp (input voltage noise en with its 1/f
// corner, input current noise in into the inverting node), from the same node
// equations as transfer(), with an ideal or a single-pole op-amp; integrated
// over a band, referred to the input, and set against a signal and the
// op-amp's output swing.

#include "design/bank.h"
#include "design/circuit.h"
#include "design/noiseoptions.h"
#include "design/search.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace design {

// The figures of a built-in op-amp as its noise.
OpAmpNoise opAmpNoise(const OpAmpModel &model);

enum class NoiseSource { R1, R2, R3, En, In };
inline constexpr std::size_t kNoiseSources = 5;
// "R1", "R2", "R3", "en", "in".
std::string_view noiseSourceName(NoiseSource source);

// Output noise density of each source at one frequency, V / sqrt(Hz).
struct NoiseDensity {
    double f; // hertz
    std::array<double, kNoiseSources> source;
    double total() const; // the root of the sum of squares: the sources are independent
};

NoiseDensity noiseDensity(const Parts &parts, double f, const std::optional<OpAmp> &opamp,
                          const OpAmpNoise &noise, double temperature = kRoomTemperature);

// `points` (>= 2) frequencies from `from` to `to`, spaced as response() spaces them.
std::vector<NoiseDensity> noiseSweep(const Parts &parts, const std::optional<OpAmp> &opamp,
                                     const OpAmpNoise &noise, double from, double to, int points,
                                     double temperature = kRoomTemperature);

// The output noise of each source integrated from `from` to `to`, V rms, by
// adaptive Gauss-Kronrod quadrature in log frequency to a relative accuracy
// of 1e-7: a peak of Q 100 is found as surely as a flat response.
std::array<double, kNoiseSources> integratedNoise(const Parts &parts,
                                                  const std::optional<OpAmp> &opamp,
                                                  const OpAmpNoise &noise, double from, double to,
                                                  double temperature = kRoomTemperature);

struct NoiseReport {
    double f0;                                    // where `atF0` is taken: the realised peak, hertz
    double gain;                                  // the realised peak gain
    NoiseDensity atF0;                            // output densities
    double from, to;                              // the band integrated over
    std::array<double, kNoiseSources> integrated; // V rms at the output, per source
    double total;                                 // V rms at the output
    double inputReferred;                         // total / gain, V rms
    double inputDensity;                          // atF0.total() / gain, V / sqrt(Hz)
    std::optional<double> snrDb;                  // signal x gain against total
    // The largest sine at f0 the output swing and the slew rate allow, as
    // rms, against the total; nothing without a swing.
    std::optional<double> dynamicRangeDb;
};

// Nothing when the circuit has no peak (see realised()) or the band is empty.
std::optional<NoiseReport> noise(const Parts &parts, const std::optional<OpAmp> &opamp,
                                 const NoiseOptions &options);

// A cascade's noise: each stage's sources through the stages after it, at
// the chain's output.
struct CascadeStageNoise {
    NoiseDensity atF0;                            // at the chain's output, at its centre
    std::array<double, kNoiseSources> integrated; // V rms at the chain's output, per source
    double total;                                 // V rms at the chain's output
};

// The chain's figures as a design's, f0 the chain's centre sqrt(f1 f2) and
// gain its realised gain there, atF0 every stage's sources of a kind
// together, and the dynamic range to the largest sine at the centre that
// keeps every stage's output within the swing (and the slew rate).
struct CascadeNoiseReport : NoiseReport {
    std::vector<CascadeStageNoise> stages; // in chain order
};

// Each stage's output noise densities at f at the chain's output, in chain order.
std::vector<NoiseDensity> cascadeNoiseDensity(const CascadeDesign &design, double f,
                                              const OpAmpNoise &noise,
                                              double temperature = kRoomTemperature);

// Over the band `options` gives, or else f1 / 10 to 10 f2 of the cascade's
// target; nothing for an empty band.
std::optional<CascadeNoiseReport> cascadeNoise(const CascadeDesign &design,
                                               const NoiseOptions &options);

// A band's noise: a one-stage band's as noise() gives it, with no stages; a
// cascade's (a band of several stages, or of a class) as cascadeNoise()
// gives it, a stage for each of the chain's.
using BandNoise = CascadeNoiseReport;

// Every band's noise, rising as the bands do: over the band `options` gives,
// or else over a one-stage band's own f0 / 10 to 10 f0 and a cascade's
// F1 / 10 to 10 F2. Nothing for a band without a peak to work it out on.
std::vector<std::optional<BandNoise>> bankNoise(const BankDesign &bank,
                                                const NoiseOptions &options);

struct QuietDesign {
    Candidate design;
    NoiseReport noise;
};

// The best error found plus this, when no limit is given: 0.5 percentage points.
inline constexpr double kQuietErrorMargin = 0.005;

// The most designs quietest() ranks: each one's noise is integrated (a few
// microseconds) and held while they are ranked, so a limit wide enough to
// hold tens of millions would take minutes and gigabytes.
inline constexpr std::size_t kQuietRankedMost = 1'000'000;

// What a ranking by noise covered: the designs within the limit it ranked
// and whether more lay within it, of which it ranked only the best by error.
struct QuietCoverage {
    std::size_t ranked = 0;
    bool capped = false;
};

// Designs chosen for less noise: among every design within `maxError` of the
// target (nothing: the best error search() finds plus kQuietErrorMargin; at
// most 10%), the `search.count` of least integrated output noise, quietest
// first, equal noise going to the smaller error. All are integrated over the
// same band, the target's f0 / 10 to 10 f0 unless `noise` gives one. Where
// more than `rankedMost` designs lie within the limit, the best that many by
// error are ranked, and `coverage` says so.
std::variant<std::vector<QuietDesign>, Failure>
quietest(const Target &target, const SearchOptions &search, const NoiseOptions &noise,
         std::optional<double> maxError = {}, QuietCoverage *coverage = nullptr,
         std::size_t rankedMost = kQuietRankedMost);

} // namespace design
