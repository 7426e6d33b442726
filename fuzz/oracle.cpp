#include "oracle.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

void fail(std::string_view property, std::string_view detail) {
    std::fprintf(stderr, "\nBroken property: %.*s\n%.*s\n", static_cast<int>(property.size()),
                 property.data(), static_cast<int>(detail.size()), detail.data());
    std::abort();
}

namespace {

enum State { Lead, Sign, Int, SepOnly, Frac, E, ESign, Exp, Trail, Reject };

enum Class { Space, PlusMinus, Digit, Separator, Letter, Other };

Class classify(char c, char separator) {
    if (c == separator)
        return Separator;
    if (c == ' ')
        return Space;
    if (c == '+' || c == '-')
        return PlusMinus;
    if (c >= '0' && c <= '9')
        return Digit;
    if (c == 'e' || c == 'E')
        return Letter;
    return Other;
}

// Rows: states; columns: character classes.
constexpr std::array<std::array<State, 6>, 9> kNext = {{
    /* Lead    */ {Lead, Sign, Int, SepOnly, Reject, Reject},
    /* Sign    */ {Reject, Reject, Int, SepOnly, Reject, Reject},
    /* Int     */ {Trail, Reject, Int, Frac, E, Reject},
    /* SepOnly */ {Reject, Reject, Frac, Reject, Reject, Reject},
    /* Frac    */ {Trail, Reject, Frac, Reject, E, Reject},
    /* E       */ {Reject, ESign, Exp, Reject, Reject, Reject},
    /* ESign   */ {Reject, Reject, Exp, Reject, Reject, Reject},
    /* Exp     */ {Trail, Reject, Exp, Reject, Reject, Reject},
    /* Trail   */ {Trail, Reject, Reject, Reject, Reject, Reject},
}};

} // namespace

bool hasFieldForm(std::string_view text, char separator) {
    State s = Lead;
    for (char c : text) {
        s = kNext[s][classify(c, separator)];
        if (s == Reject)
            return false;
    }
    return s == Int || s == Frac || s == Exp || s == Trail;
}

std::optional<double> strtodValue(std::string_view text, char separator) {
    std::string copy;
    copy.reserve(text.size());
    for (char c : text) {
        if (c == ' ')
            continue;
        copy += c == separator ? '.' : c;
    }
    errno = 0;
    char *end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    require(end == copy.c_str() + copy.size(), "strtod reads the whole field form", quote(text));
    if (errno == ERANGE && std::isinf(value))
        return std::nullopt;
    return value;
}

Decimal reduce(std::string_view text, char separator) {
    Decimal d;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        d.negative = text[i++] == '-';
    std::int64_t fractionDigits = 0;
    bool inFraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == separator) {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            if (!d.digits.empty() || c != '0')
                d.digits += c;
            fractionDigits += inFraction;
        } else {
            break;
        }
    }
    std::int64_t written = 0;
    bool writtenNegative = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            writtenNegative = text[i++] == '-';
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            written = std::min<std::int64_t>(written * 10 + (text[i] - '0'), 1'000'000'000'000);
    }
    const auto trailing = d.digits.find_last_not_of('0');
    const auto zeros = trailing == std::string::npos ? 0 : d.digits.size() - trailing - 1;
    d.digits.resize(d.digits.size() - zeros);
    if (d.digits.empty())
        return Decimal{};
    d.exponent =
        (writtenNegative ? -written : written) - fractionDigits + static_cast<std::int64_t>(zeros);
    return d;
}

Rounded printfDigits(double value) {
    std::array<char, 64> buf{};
    std::snprintf(buf.data(), buf.size(), "%.14e", std::fabs(value));
    const std::string_view s(buf.data());
    const auto e = s.find('e');
    Rounded r;
    r.digits = std::string(1, s[0]) + std::string(s.substr(2, e - 2));
    r.exponent = std::atoi(s.data() + e + 1);
    return r;
}

std::string quote(std::string_view bytes) {
    std::string out = "\"";
    std::size_t shown = 0;
    for (unsigned char c : bytes) {
        if (++shown > 200) {
            out += "...(" + std::to_string(bytes.size()) + " bytes)";
            break;
        }
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::array<char, 8> esc{};
            std::snprintf(esc.data(), esc.size(), "\\x%02x", c);
            out += esc.data();
        }
    }
    return out + "\"";
}

} // namespace fuzzing
