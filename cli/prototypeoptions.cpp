#include "cli/prototypeoptions.h"

#include "design/limits.h"
#include "design/values.h"

#include <cctype>

namespace cli {

void PrototypeOptions::add(CLI::App &app) {
    m_orderOption = app.add_option("--order", m_order);
    m_responseOption = app.add_option("--response", m_response);
    m_rippleOption = app.add_option("--ripple", m_ripple);
}

std::optional<Problem> PrototypeOptions::read(char separator, design::Prototype &prototype) const {
    if (orderGiven())
        if (auto problem = take(prototype.order, wholeNumber("--order", m_order, separator, 1, 10)))
            return problem;
    if (responseGiven()) {
        std::string name;
        for (char c : m_response)
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool known = false;
        for (auto r :
             {design::Response::Butterworth, design::Response::Chebyshev, design::Response::Bessel})
            if (name == responseName(r)) {
                prototype.response = r;
                known = true;
            }
        if (!known)
            return Problem{"--response: " + design::quotedInput(m_response) +
                           " is none of butterworth, chebyshev and bessel"};
    }
    if (rippleGiven()) {
        if (prototype.response != design::Response::Chebyshev)
            return Problem{"--ripple: only a Chebyshev response has a ripple"};
        namespace limits = design::limits;
        const auto ripple = design::readValue(m_ripple, separator);
        if (!ripple || !(*ripple > 0 && *ripple <= limits::maxRippleDb))
            return Problem{"--ripple: " + design::quotedInput(m_ripple) +
                           " is no ripple above 0 and up to 3 dB"};
        // Far below it the ripple's epsilon is lost to rounding.
        if (*ripple < limits::minRippleDb)
            return Problem{"--ripple: " + design::quotedInput(m_ripple) +
                           " is below the least ripple, " +
                           design::figureText(limits::minRippleDb, separator, 6) + " dB"};
        prototype.rippleDb = *ripple;
    }
    return std::nullopt;
}

std::string responseName(design::Response response) {
    switch (response) {
    case design::Response::Chebyshev:
        return "chebyshev";
    case design::Response::Bessel:
        return "bessel";
    case design::Response::Butterworth:
        break;
    }
    return "butterworth";
}

std::string responseTitle(design::Response response) {
    std::string name = responseName(response);
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

} // namespace cli
