#pragma once
// How a value field's text becomes a double and a double becomes a field's text
// again, and the two truncations the calculations cut their results with. The
// decimal separator is always an argument: it comes from the user's regional
// settings, which only the caller knows.

#include <optional>
#include <string>
#include <string_view>

namespace calc {

// The number a field text denotes, or nothing when the text is not a number
// (or lies beyond the range of a double).
struct FieldNumber {
    double value = 0;
    // The text is written as a value below zero, even one too small for a
    // double that therefore reads as -0 ("-1e-400").
    bool negative = false;
};

std::optional<FieldNumber> readField(std::string_view text, char separator);

// The fraction dropped, toward zero; whole numbers unchanged.
double integerPart(double value);

// Ohms to kilo-ohms at whole ohms: integer part, then one division by 1000.
double wholeUnitScaling(double value);

// Multiply by 1000, drop the fraction, divide by 1000: three rounded double
// operations, no epsilon, so 1.005 gives 1.004.
double threeDecimalTruncation(double value);

// At most 15 significant digits, positional from 0.001 to below 1e15, exponent
// form ("1E+15", "1E-04") outside that range, "0" for either zero.
std::string numberText(double value, char separator);

} // namespace calc
