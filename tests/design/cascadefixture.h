#pragma once
// A cascade designed with the default options but the op-amp and the least
// resistance, a 0.5 dB ripple for a Chebyshev unless the prototype is given
// whole, for the tests that need one.

#include "design/cascade.h"

#include <optional>
#include <variant>

namespace designtest {

inline std::variant<design::CascadeDesign, design::Failure>
cascade(const design::Prototype &prototype, double f1, double f2,
        const std::optional<design::OpAmp> &opamp, double rMin = design::SearchOptions{}.rMin) {
    design::CascadeTarget t;
    t.f1 = f1;
    t.f2 = f2;
    t.prototype = prototype;
    design::SearchOptions options;
    options.opamp = opamp;
    options.rMin = rMin;
    return design::designCascade(t, options);
}

inline std::variant<design::CascadeDesign, design::Failure>
cascade(design::Response response, int order, double f1, double f2,
        const std::optional<design::OpAmp> &opamp, double rMin = design::SearchOptions{}.rMin) {
    return cascade({response, order, 0.5, false}, f1, f2, opamp, rMin);
}

} // namespace designtest
