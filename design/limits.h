#pragma once
// The widest values a design accepts, wherever they come from: the command
// line, a design file, a window's field or a search's options. Far enough out
// for any real part and far enough in that every figure stays a finite
// double, so nothing beyond them needs handling anywhere.

namespace design::limits {

inline constexpr double minFrequency = 1e-3, maxFrequency = 1e9; // hertz
inline constexpr double minRatio = 1e-6, maxRatio = 1e6;         // gain, Q
inline constexpr double minFarads = 1e-15, maxFarads = 1;        // 1 fF to 1 F
inline constexpr double minOhms = 1e-3, maxOhms = 1e12;          // 1 mOhm to 1 TOhm
inline constexpr double minGbw = 1, maxGbw = 1e12;               // hertz
inline constexpr double minA0 = 1, maxA0 = 1e12;                 // open-loop DC gain
inline constexpr double maxTolerancePercent = 50;
// An op-amp's noise and swing, beyond the noisiest op-amps sold (a few hundred
// nV and pA per root hertz) and the highest supplies; the parts' temperature
// from a cryostat to a soldering iron; an input signal.
inline constexpr double maxEn = 1e-6, maxIn = 1e-9, maxFc = 1e6;   // V, A per root hertz; Hz
inline constexpr double maxSwing = 1000, maxSignal = 1000;         // volts peak, volts rms
inline constexpr double minTemperature = 1, maxTemperature = 1000; // kelvin
// A Chebyshev prototype's passband ripple.
inline constexpr double minRippleDb = 0.01, maxRippleDb = 3;
inline constexpr long long minSamples = 1, maxSamples = 10'000'000;
// A seed is any whole number a double (and so a JSON number) holds exactly.
inline constexpr long long maxSeed = 1LL << 53;
// Where neighbouring bands of a bank may cross, below the band gain.
inline constexpr double minCrossoverDb = -40, maxCrossoverDb = -0.01;

// Whether a value lies within [lo, hi]; false for NaN.
constexpr bool within(double value, double lo, double hi) {
    return value >= lo && value <= hi;
}

} // namespace design::limits
