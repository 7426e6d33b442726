#pragma once
// What the fuzz targets check the core against: a property that fails stops
// the run with the reason, so libFuzzer keeps the input and a replay fails.
// The oracles here are written independently of calc/: a state table for the
// accepted form, the C library's strtod and printf for values and digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzzing {

[[noreturn]] void fail(std::string_view property, std::string_view detail);

inline void require(bool holds, std::string_view property, std::string_view detail = {}) {
    if (!holds)
        fail(property, detail);
}

// Whether the text has the field form: spaces, a sign, digits with at most one
// separator (at least one digit), an exponent, spaces.
bool hasFieldForm(std::string_view text, char separator);

// The double strtod gives for a text of the field form (separator mapped to
// "." and spaces removed), or nothing when strtod reports an overflow.
std::optional<double> strtodValue(std::string_view text, char separator);

// A decimal of the field form, reduced to its significant digits (no leading
// or trailing zeros) and the power of ten of the last one, so that two texts
// denote the same value exactly when their reductions are equal.
struct Decimal {
    bool negative = false;
    std::string digits; // empty for zero
    std::int64_t exponent = 0;
    bool operator==(const Decimal &) const = default;
};
Decimal reduce(std::string_view text, char separator);

// The 15 significant digits printf("%.14e") gives for |value|, without the
// point, and the power of ten of the first.
struct Rounded {
    std::string digits;
    int exponent = 0;
};
Rounded printfDigits(double value);

// Printable form of bytes for failure reports: escapes, and at most 200 bytes.
std::string quote(std::string_view bytes);

} // namespace fuzzing
