#pragma once
// What part tolerances do to a design: Monte Carlo over the five parts, each
// uniform within its tolerance and independent, the worst case over the 32
// corners, and the normalised sensitivities.

#include "design/circuit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>

namespace design {

struct ToleranceOptions {
    double rPercent = 1, cPercent = 5;
    int samples = 10000;
    std::uint64_t seed = 1;
};

struct Spread {
    double min, p5, median, p95, max;
    double worstLow, worstHigh; // over the 32 corners
};

struct ToleranceReport {
    Spread f0, gain, q;
    Spread gainAtF0Db; // level at the target f0, dB
};

// Reproducible: the same options give the same report.
ToleranceReport tolerance(const Parts &parts, const std::optional<OpAmp> &opamp, double targetF0,
                          const ToleranceOptions &options);
// The most memory one tolerance() holds at once for this many samples, bytes:
// every sample's figures, kept until their order statistics are taken (about
// 340 MB for ten million).
std::size_t toleranceMemory(int samples);

// d ln(figure) / d ln(part), parts in the order R1, R2, R3, C1, C2.
struct Sensitivities {
    std::array<double, 5> f0, gain, q;
};
Sensitivities sensitivities(const Parts &parts, const std::optional<OpAmp> &opamp);

// The building blocks, for Monte Carlo over the parts of several stages.
// The numbers tolerance() draws, one at a time: mt19937_64 is the same
// sequence everywhere; the standard distributions are not, so the mapping to
// [0, 1) is our own: 53 bits, then scaled.
inline double unitUniform(std::mt19937_64 &gen) {
    return static_cast<double>(gen() >> 11) * 0x1p-53;
}
// min, the percentiles at 5, 50 and 95% and max of `values` (reordered),
// with the worst cases given; NaN for no values.
Spread spreadOf(std::span<double> values, double worstLow, double worstHigh);

} // namespace design
