#pragma once
// The property both calculation targets check. The first input byte picks the
// decimal separator ("," for a comma, anything else for a point); the rest is
// split at line feeds into the four field texts, the last taking what remains.
//
// A calculation gives either three texts or one message. The message of a
// failed field check is that of the first failing field (empty, then not a
// number, then negative); any other message is one of the calculation's own.
// The three texts read back as numbers, show again as themselves, are never
// negative where no negative can arise, and have at most three decimals.

#include "calc/fieldvalue.h"
#include "calc/filter.h"
#include "oracle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace fuzzing {

struct Calculation {
    calc::Result (*run)(const calc::Inputs &, char);
    std::size_t firstField;
    std::string_view emptyMessage;
    std::vector<std::string> ownMessages;
    // Which results can come out negative: R2 of a gain above 2 x Q squared.
    std::array<bool, 3> mayBeNegative;
};

inline calc::Inputs splitFields(std::string_view rest) {
    calc::Inputs fields{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos) {
            fields[i] = rest;
            rest = {};
            for (std::size_t j = i + 1; j < 4; ++j)
                fields[j] = {};
            return fields;
        }
        fields[i] = rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
    fields[3] = rest;
    return fields;
}

inline std::string describe(const calc::Inputs &fields, char separator) {
    std::string out = std::string("separator '") + separator + "', fields";
    for (auto f : fields)
        out += " " + quote(f);
    return out;
}

// The message the field check must give, from the fields alone.
inline std::optional<std::string> expectedCheckMessage(const Calculation &calculation,
                                                       const calc::Inputs &fields, char separator) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty())
            return std::string(calculation.emptyMessage);
        const auto number = calc::readField(fields[i], separator);
        if (!number)
            return "The value in " + std::string(calc::kFieldCaptions[calculation.firstField + i]) +
                   " is not a number";
        if (number->negative)
            return std::string(calc::kNegativeMessage);
    }
    return std::nullopt;
}

inline void checkCalculation(const Calculation &calculation, const std::uint8_t *data,
                             std::size_t size) {
    if (size == 0)
        return;
    const char separator = data[0] == ',' ? ',' : '.';
    const auto fields =
        splitFields(std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1));
    const std::string what = describe(fields, separator);

    const calc::Result result = calculation.run(fields, separator);
    require(calculation.run(fields, separator) == result, "the same texts give the same result",
            what);

    const auto checkMessage = expectedCheckMessage(calculation, fields, separator);
    if (const auto *message = std::get_if<calc::Message>(&result)) {
        if (checkMessage) {
            require(message->text == *checkMessage, "the first failing field's message",
                    what + ": got \"" + message->text + "\", expected \"" + *checkMessage + "\"");
        } else {
            require(std::find(calculation.ownMessages.begin(), calculation.ownMessages.end(),
                              message->text) != calculation.ownMessages.end(),
                    "a message of the calculation's own", what + ": \"" + message->text + "\"");
        }
        return;
    }

    require(!checkMessage, "texts only when every field passes the check",
            what + ": expected \"" + checkMessage.value_or("") + "\"");
    const auto &texts = std::get<calc::Outputs>(result);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string &text = texts[i];
        const std::string about = what + ": result " + std::to_string(i) + " \"" + text + "\"";
        const auto number = calc::readField(text, separator);
        require(number && std::isfinite(number->value), "each result reads back as a number",
                about);
        require(calc::numberText(number->value, separator) == text,
                "each result shows again as itself", about);
        require(calculation.mayBeNegative[i] || !number->negative, "no negative result but R2",
                about);
        const auto point = text.find(separator);
        const bool exponent = text.find('E') != std::string::npos;
        require(exponent ? text.find("E+") != std::string::npos
                         : point == std::string::npos || text.size() - point - 1 <= 3,
                "at most three decimals, or a large value in exponent form", about);
    }
}

} // namespace fuzzing
