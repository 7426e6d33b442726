#pragma once
// The best buildable designs: every combination of preferred values within
// the ranges, ranked by the largest relative error of f0, gain and Q of the
// realised circuit (with the op-amp when one is given).

#include "design/circuit.h"
#include "design/series.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace design {

struct Failure {
    std::string message; // one sentence that says what to change
    bool operator==(const Failure &) const = default;
};

struct Target {
    double f0, gain, q;
};

struct SearchOptions {
    const Series *resistorSeries = nullptr;  // null: E24
    const Series *capacitorSeries = nullptr; // null: E6
    std::optional<double> fixedCap;          // farads; both capacitors
    double capMin = 100e-12, capMax = 1e-6;  // farads
    double rMin = 1e3, rMax = 1e6;           // ohms
    std::optional<OpAmp> opamp;
    int count = 5;
    double maxError = 0.1; // a ratio: designs further off are not listed (at most 10%)
    // The decimal separator of the figures in a Failure's message: the
    // user's, as the values they gave were read with it.
    char separator = '.';
};

struct Candidate {
    Parts parts;                      // c1 == c2
    Figures ideal;                    // with an ideal op-amp
    std::optional<Figures> withOpAmp; // when an op-amp is given
    double error;                     // the ranking error, a ratio (0.01 is 1%)
};

// What a search cost: the combinations whose figures it worked out, of all
// the ranges hold.
struct SearchStats {
    long long examined = 0;
    long long combinations = 0;
};

// Best first; ties broken by the smaller R1 + R2 + R3. Designs more than 10%
// off the target are no designs and not listed (one exactly at the limit is
// listed, as R3 = 1.8 R1 is for a gain of 1, though rounding may put its error
// a unit in the last place beyond). With an op-amp, nor are those
// whose figures the op-amp would set rather than the parts: where 2 Q^2 of the
// parts reaches its open-loop gain (beyond, its Q falls as theirs rises), or
// where it would take more than half off their f0. When none is left, a
// Failure says what to change: the ranges, or the op-amp's GBW or open-loop
// gain, with the least figure (to two digits) that brings a design.
std::variant<std::vector<Candidate>, Failure>
search(const Target &target, const SearchOptions &options, SearchStats *stats = nullptr);

// Errors that differ only in their last bits, as the same figures reached
// through scaled parts do: relatively by 1e-12, or both rounding noise.
bool sameError(double a, double b);

// Whether a design of this error is within `limit`: one exactly at it is, as
// R3 = 1.8 R1 is 10% off a gain of 1, whichever way the capacitor's value
// rounds its error (a unit in the last place either side). The search lists
// by this rule, and what else holds a design to an error limit keeps to it
// (a cascade's deviation limit in dB too).
bool withinError(double error, double limit);

// The exact (unbuyable) parts for the target at capacitance c, for plots of
// what the target would be.
std::optional<Parts> exactParts(const Target &target, double c);

} // namespace design
