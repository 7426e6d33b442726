// Number text: any eight bytes as a double (shorter inputs are padded with
// zeros), a ninth byte of "," for a comma separator. Besides the double itself
// its whole-unit scaling and three-decimal truncation are shown, as the
// calculations show them.
//
// The text is the correctly rounded 15-digit decimal (checked against
// printf), positional from 0.001 to below 1e15 and in exponent form outside,
// with no trailing zero, no "+" but the exponent's and no space; it reads back
// to a double that shows as the same text. A truncated value below 1e12 shows
// as exactly its whole number of thousandths.

#include "calc/fieldvalue.h"
#include "oracle.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace fuzzing;

namespace {

std::string describe(double value, const std::string &text) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g (%a)", value, value);
    return std::string(buf) + " shows as \"" + text + "\"";
}

void checkText(double value, char separator) {
    const std::string text = calc::numberText(value, separator);
    const std::string what = describe(value, text);
    if (value == 0) {
        require(text == "0", "zero of either sign shows as 0", what);
        return;
    }
    require(hasFieldForm(text, separator), "the text has the field form", what);
    const auto plus = text.find('+');
    require(text.find(' ') == std::string::npos &&
                (plus == std::string::npos || (plus > 0 && text[plus - 1] == 'E' &&
                                               text.find('+', plus + 1) == std::string::npos)),
            "no spaces and no plus sign but the exponent's", what);
    require((text[0] == '-') == std::signbit(value), "the sign is shown for negatives only", what);

    const Rounded r = printfDigits(value);
    std::string digits = r.digits;
    digits.erase(digits.find_last_not_of('0') + 1);
    const Decimal shown = reduce(text, separator);
    require(shown.digits == digits &&
                shown.exponent == r.exponent - static_cast<std::int64_t>(digits.size()) + 1,
            "the text is the correctly rounded 15-digit decimal", what);
    const bool exponentForm = text.find('E') != std::string::npos;
    require(exponentForm == (r.exponent >= 15 || r.exponent < -3),
            "positional from 0.001 to below 1e15, exponent form outside", what);
    if (exponentForm) {
        const auto e = text.find('E');
        require(text.size() - e >= 4, "the exponent has at least two digits", what);
        require(text[e - 1] != '0' && text[e - 1] != separator,
                "no trailing zero or separator before the exponent", what);
    } else if (text.find(separator) != std::string::npos) {
        require(text.back() != '0' && text.back() != separator, "no trailing zero or separator",
                what);
    }

    const auto back = calc::readField(text, separator);
    if (!back) {
        require(r.digits == "179769313486232" && r.exponent == 308,
                "the text reads back unless it rounds beyond the largest double", what);
        return;
    }
    require(calc::numberText(back->value, separator) == text,
            "the text is a fixed point of reading and showing", what);
}

// A truncation's result below 1e12 is a whole number of thousandths and shows
// as exactly that decimal.
void checkThousandths(double value, char separator) {
    if (!(std::fabs(value) < 1e12))
        return;
    const auto thousandths = static_cast<std::int64_t>(std::llround(value * 1000));
    const std::int64_t whole = thousandths / 1000;
    std::int64_t fraction = thousandths % 1000;
    std::string expected =
        (thousandths < 0 ? "-" : "") + std::to_string(whole < 0 ? -whole : whole);
    if (fraction != 0) {
        if (fraction < 0)
            fraction = -fraction;
        std::string f = std::to_string(1000 + fraction).substr(1);
        f.erase(f.find_last_not_of('0') + 1);
        expected += separator + f;
    }
    if (thousandths == 0)
        expected = "0";
    const std::string text = calc::numberText(value, separator);
    require(text == expected, "a whole number of thousandths shows as its decimal",
            describe(value, text) + ", expected \"" + expected + "\"");
    require(calc::readField(text, separator)->value == value,
            "a whole number of thousandths reads back to its double", describe(value, text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::uint8_t bytes[8] = {};
    std::memcpy(bytes, data, size < 8 ? size : 8);
    double value;
    std::memcpy(&value, bytes, sizeof value);
    const char separator = size > 8 && data[8] == ',' ? ',' : '.';
    if (!std::isfinite(value))
        return 0;

    checkText(value, separator);
    const double scaled = calc::wholeUnitScaling(value);
    checkText(scaled, separator);
    checkThousandths(scaled, separator);
    const double cut = calc::threeDecimalTruncation(value);
    if (std::isfinite(cut)) {
        checkText(cut, separator);
        checkThousandths(cut, separator);
    }
    return 0;
}
