#include "calc/filter.h"

#include "calc/fieldvalue.h"

#include <cmath>
#include <optional>

namespace calc {

namespace {

// Nanofarads to farads: a multiplication by the double nearest 1e-9, which for
// many inputs differs in the last bit from a division by 1e9.
constexpr double kNano = 1e-9;

struct Numbers {
    std::array<double, 4> values{};
    std::optional<Message> failure;
};

// Empty test, then negative test, field by field in index order; the first
// failure is the one reported and nothing after it is looked at.
Numbers checkFields(const Inputs &fields, int firstIndex, std::string_view emptyMessage,
                    char separator) {
    Numbers out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) {
            out.failure = Message{std::string(emptyMessage)};
            return out;
        }
        const auto number = readField(fields[i], separator);
        if (!number) {
            const auto caption = kFieldCaptions[static_cast<std::size_t>(firstIndex) + i];
            out.failure = Message{"The value in " + std::string(caption) + " is not a number"};
            return out;
        }
        if (number->negative || number->value < 0) {
            out.failure = Message{std::string(kNegativeMessage)};
            return out;
        }
        out.values[i] = number->value;
    }
    return out;
}

Message cannotBeZero(std::string_view what) {
    return Message{std::string(what) + " cannot be zero"};
}

bool allFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

Resistances synthesize(double freq, double gain, double q, double capNf) {
    const double c = capNf * kNano;
    const double qSquared = q * q;
    return {
        q / ((((gain * 2) * kPi) * freq) * c),
        q / ((((((2 * qSquared) - gain) * 2) * kPi) * freq) * c),
        q / ((kPi * freq) * c),
    };
}

Response analyse(double capNf, double r1k, double r2k, double r3k) {
    const double c = capNf * kNano;
    const double r1 = r1k * 1000;
    const double r2 = r2k * 1000;
    const double r3 = r3k * 1000;

    Response out{};
    out.rawFreq = (1 / ((2 * kPi) * c)) * std::sqrt((r1 + r2) / ((r1 * r2) * r3));
    out.freq = threeDecimalTruncation(out.rawFreq);
    out.rawGain = 1 / ((r1 / r3) * 2);
    out.gain = threeDecimalTruncation(out.rawGain);
    // Q from the truncated frequency and gain: from the numbers the user sees.
    out.qa = ((((r1 * out.gain) * 2) * kPi) * out.freq) * c;
    out.qb = ((r3 * c) * kPi) * out.freq;
    out.q = threeDecimalTruncation((out.qa + out.qb) / 2);
    return out;
}

Result calculateR(const Inputs &fields, char separator) {
    const auto checked = checkFields(fields, 0, kEmptyMessageR, separator);
    if (checked.failure)
        return *checked.failure;
    const auto [freq, gain, q, capNf] = checked.values;

    if (freq == 0)
        return cannotBeZero("Frequency");
    if (gain == 0)
        return cannotBeZero("Gain");
    if (capNf == 0)
        return cannotBeZero("Capacitance");
    if ((2 * (q * q)) - gain == 0)
        return Message{"Gain cannot equal 2 \u00d7 Q\u00b2"};

    const auto r = synthesize(freq, gain, q, capNf);
    const double r1 = wholeUnitScaling(r.r1);
    const double r2 = wholeUnitScaling(r.r2);
    const double r3 = wholeUnitScaling(r.r3);
    if (!allFinite({r1, r2, r3}))
        return Message{std::string(kOutOfRangeMessage)};
    return Outputs{numberText(r1, separator), numberText(r2, separator), numberText(r3, separator)};
}

Result calculateF(const Inputs &fields, char separator) {
    const auto checked = checkFields(fields, 3, kEmptyMessageF, separator);
    if (checked.failure)
        return *checked.failure;
    const auto [capNf, r1, r2, r3] = checked.values;

    if (capNf == 0)
        return cannotBeZero("Capacitance");
    if (r1 == 0)
        return cannotBeZero("R1");
    if (r2 == 0)
        return cannotBeZero("R2");
    if (r3 == 0)
        return cannotBeZero("R3");

    // All three are computed before any is written, so a failure never leaves
    // the fields half overwritten.
    const auto r = analyse(capNf, r1, r2, r3);
    if (!allFinite({r.freq, r.gain, r.q}))
        return Message{std::string(kOutOfRangeMessage)};
    return Outputs{numberText(r.freq, separator), numberText(r.gain, separator),
                   numberText(r.q, separator)};
}

} // namespace calc
