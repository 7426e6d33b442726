// Field number: any bytes as a field's text. The first byte picks the decimal
// separator ("," for a comma, anything else for a point); the rest is the text.
//
// An accepted text is exactly the field form, gives strtod's double (finite),
// and is negative exactly when written with "-" and a non-zero digit. Its
// number text reads back to a double that shows as the same text; a text of at
// most 15 significant digits shows as its own decimal and reads back to its
// own double.

#include "calc/fieldvalue.h"
#include "oracle.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace fuzzing;

namespace {

// The largest doubles round, at 15 digits, to 1.79769313486232E+308, which is
// beyond the range of a double and so no number when read. No calculation can
// show them: each divides its results by 1000 or gives a message.
bool showsBeyondRange(const std::string &text) {
    return text.find("1.79769313486232E+308") != std::string::npos ||
           text.find("1,79769313486232E+308") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const char separator = data[0] == ',' ? ',' : '.';
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string shown = quote(text);

    const auto number = calc::readField(text, separator);
    const bool form = hasFieldForm(text, separator);
    if (!form) {
        require(!number, "a text not of the field form is no number", shown);
        return 0;
    }
    const auto expected = strtodValue(text, separator);
    require(number.has_value() == expected.has_value(),
            "a text of the field form is a number unless it overflows", shown);
    if (!number)
        return 0;

    const double value = number->value;
    require(std::isfinite(value), "an accepted text gives a finite double", shown);
    require(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(*expected),
            "an accepted text gives the nearest double, as strtod does", shown);
    const Decimal written = reduce(text, separator);
    require(number->negative == (written.negative && !written.digits.empty()),
            "negative exactly when written below zero", shown);

    const std::string back = calc::numberText(value, separator);
    const auto reread = calc::readField(back, separator);
    if (!reread) {
        require(showsBeyondRange(back), "the number text reads back as a number",
                shown + " shows as " + back);
        return 0;
    }
    require(calc::numberText(reread->value, separator) == back,
            "number text is a fixed point of reading and showing", shown + " shows as " + back);

    const double magnitude = std::fabs(value);
    if (written.digits.size() <= 15 && magnitude >= std::numeric_limits<double>::min()) {
        require(reduce(back, separator) == written,
                "up to 15 significant digits show as the decimal written",
                shown + " shows as " + back);
        require(reread->value == value, "up to 15 significant digits read back to their double",
                shown + " shows as " + back);
    }
    return 0;
}
