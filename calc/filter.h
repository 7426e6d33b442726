#pragma once
// The two calculations of the multiple-feedback bandpass filter, over the texts
// of the four fields each reads. Each gives the three texts to write, in field
// order, or the one message to show; never part of both.

#include <array>
#include <string>
#include <string_view>
#include <variant>

namespace calc {

// The value fields, indexed as on the main window.
inline constexpr int kFieldCount = 7;
inline constexpr std::array<std::string_view, kFieldCount> kFieldCaptions = {
    "Freq (Hz)", "Gain", "Q", "Cap (nF)", "R1 (k)", "R2 (k)", "R3 (k)"};

// The double nearest to 3.14159265358979, not to pi: the results depend on it.
inline constexpr double kPi = 3.14159265358979;

inline constexpr std::string_view kEmptyMessageR =
    "Fields for frequency, gain, Q and capacitance cannot be empty";
inline constexpr std::string_view kEmptyMessageF =
    "Fields for capacitance, R1, R2 and R3 cannot be empty";
inline constexpr std::string_view kNegativeMessage = "Negative values are not allowed";
inline constexpr std::string_view kOutOfRangeMessage =
    "These values give a result too large or too small to show";

using Inputs = std::array<std::string_view, 4>;
using Outputs = std::array<std::string, 3>;

struct Message {
    std::string text;
    bool operator==(const Message &) const = default;
};

using Result = std::variant<Outputs, Message>;

// Fields 0..3 (frequency, gain, Q, capacitance) in; texts for fields 4..6 out.
Result calculateR(const Inputs &fields, char separator);

// Fields 3..6 (capacitance, R1, R2, R3) in; texts for fields 0..2 out.
Result calculateF(const Inputs &fields, char separator);

// The arithmetic behind them, exposed for tests and benchmarks.
struct Resistances {
    double r1, r2, r3; // ohms, before truncation
};
// capNf in nanofarads, as typed.
Resistances synthesize(double freq, double gain, double q, double capNf);

struct Response {
    double freq, gain, q; // each already cut to three decimals
    double rawFreq, rawGain, qa, qb;
};
// capNf in nanofarads, r1k..r3k in kilo-ohms, as typed.
Response analyse(double capNf, double r1k, double r2k, double r3k);

} // namespace calc
