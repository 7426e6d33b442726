#include "cli/designoptions.h"

#include "design/values.h"

namespace cli {

namespace {

std::string seriesNames() {
    std::string names;
    for (const auto &s : design::allSeries()) {
        if (!names.empty())
            names += ", ";
        names += s.name;
    }
    return names;
}

std::variant<const design::Series *, Problem> seriesOption(std::string_view option,
                                                           const std::string &name) {
    if (const auto *series = design::findSeries(name))
        return series;
    return Problem{std::string(option) + ": unknown series " + design::quotedInput(name) +
                   " (one of " + seriesNames() + ")"};
}

std::variant<double, Problem> percent(const std::string &text, char separator) {
    std::string number = text;
    if (!number.empty() && number.back() == '%')
        number.pop_back();
    const auto value = design::readValue(number, separator);
    if (!value || !design::limits::within(*value, 0, design::limits::maxTolerancePercent))
        return Problem{"--tolerance: " + design::quotedInput(text) + " is no tolerance from 0 to " +
                       design::figureText(design::limits::maxTolerancePercent, '.', 6) + "%"};
    return *value;
}

// Low and high end of a range, each optional, checked against each other and
// against the series that must have a value inside. The low end must lie
// below the high one, as the windows' fields have it: one capacitor is --cap.
std::optional<Problem> checkRange(std::string_view loName, std::string_view hiName, double lo,
                                  double hi, const design::Series &series, char separator,
                                  bool resistors) {
    if (lo > hi)
        return Problem{std::string(loName) + ": the range is inverted (" + std::string(loName) +
                       " is above " + std::string(hiName) + ")"};
    if (lo == hi)
        return Problem{std::string(loName) + ": the range is a single value (" +
                       std::string(loName) + " equals " + std::string(hiName) + ")" +
                       (resistors ? "; widen it" : "; for one capacitor give --cap")};
    if (design::seriesValues(series, lo, hi).empty()) {
        auto text = [&](double v) {
            return resistors ? design::resistorText(v, separator, 6)
                             : design::capacitorText(v, separator, 6);
        };
        return Problem{std::string(loName) + "/" + std::string(hiName) + ": no " +
                       std::string(series.name) + " value lies from " + text(lo) + " to " +
                       text(hi)};
    }
    return std::nullopt;
}

} // namespace

void DesignOptions::add(CLI::App &app) {
    app.add_option("--series", m_series);
    app.add_option("--cap-series", m_capSeries);
    m_capOption = app.add_option("--cap", m_cap);
    m_capMinOption = app.add_option("--cap-min", m_capMin);
    m_capMaxOption = app.add_option("--cap-max", m_capMax);
    m_rMinOption = app.add_option("--r-min", m_rMin);
    m_rMaxOption = app.add_option("--r-max", m_rMax);
    m_opamp.add(app);
    m_toleranceOption = app.add_option("--tolerance", m_tolerance);
    m_samplesOption = app.add_option("--samples", m_samples);
    m_seedOption = app.add_option("--seed", m_seed);
    m_noise.add(app);
}

std::variant<DesignSettings, Problem> DesignOptions::read(char separator) const {
    DesignSettings s;
    auto &o = s.search;
    // The engine's messages in the separator the numbers were read with.
    o.separator = separator;
    if (auto problem = take(o.resistorSeries, seriesOption("--series", m_series)))
        return *problem;
    if (auto problem = take(o.capacitorSeries, seriesOption("--cap-series", m_capSeries)))
        return *problem;

    if (m_capOption->count() > 0) {
        if (m_capMinOption->count() > 0 || m_capMaxOption->count() > 0)
            return Problem{"--cap: give either --cap or --cap-min/--cap-max, not both"};
        double cap = 0;
        if (auto problem = take(cap, limitedValue("--cap", m_cap, separator, kCapacitorLimits)))
            return *problem;
        o.fixedCap = cap;
    } else {
        if (m_capMinOption->count() > 0)
            if (auto problem = take(
                    o.capMin, limitedValue("--cap-min", m_capMin, separator, kCapacitorLimits)))
                return *problem;
        if (m_capMaxOption->count() > 0)
            if (auto problem = take(
                    o.capMax, limitedValue("--cap-max", m_capMax, separator, kCapacitorLimits)))
                return *problem;
        if (auto p = checkRange("--cap-min", "--cap-max", o.capMin, o.capMax, *o.capacitorSeries,
                                separator, false))
            return *p;
    }
    if (m_rMinOption->count() > 0)
        if (auto problem =
                take(o.rMin, limitedValue("--r-min", m_rMin, separator, kResistorLimits)))
            return *problem;
    if (m_rMaxOption->count() > 0)
        if (auto problem =
                take(o.rMax, limitedValue("--r-max", m_rMax, separator, kResistorLimits)))
            return *problem;
    if (auto p =
            checkRange("--r-min", "--r-max", o.rMin, o.rMax, *o.resistorSeries, separator, true))
        return *p;

    if (auto problem = take(o.opamp, m_opamp.read(separator, &s.opAmpName)))
        return *problem;
    OpAmpOptions::Noise opAmpNoise;
    if (auto problem = take(opAmpNoise, m_opamp.readNoise(separator)))
        return *problem;

    // --samples or --seed alone ask for the tolerances at their defaults.
    if (m_toleranceOption->count() > 0 || m_samplesOption->count() > 0 ||
        m_seedOption->count() > 0) {
        design::ToleranceOptions t;
        if (m_toleranceOption->count() > 0) {
            const auto colon = m_tolerance.find(':');
            if (colon == std::string::npos)
                return Problem{"--tolerance: " + design::quotedInput(m_tolerance) +
                               " is not of the form R%:C% (for example 1%:5%)"};
            if (auto problem = take(t.rPercent, percent(m_tolerance.substr(0, colon), separator)))
                return *problem;
            if (auto problem = take(t.cPercent, percent(m_tolerance.substr(colon + 1), separator)))
                return *problem;
        }
        if (m_samplesOption->count() > 0) {
            if (auto problem = take(t.samples, wholeNumber("--samples", m_samples, separator,
                                                           design::limits::minSamples,
                                                           design::limits::maxSamples)))
                return *problem;
        }
        if (m_seedOption->count() > 0) {
            if (auto problem = take(
                    t.seed, wholeNumber("--seed", m_seed, separator, 0, design::limits::maxSeed)))
                return *problem;
        }
        s.tolerance = t;
    }
    if (auto problem = take(s.noise, m_noise.read(opAmpNoise, separator)))
        return *problem;
    return s;
}

std::string DesignOptions::help() {
    return std::string(
               "  --series NAME       resistor series (default E24): E3, E6, E12, E24, E48,\n"
               "                      E96 or E192\n"
               "  --cap-series NAME   capacitor series (default E6)\n"
               "  --cap VALUE         one fixed capacitance for both capacitors\n"
               "  --cap-min VALUE     smallest capacitor (default 100p)\n"
               "  --cap-max VALUE     largest capacitor (default 1u)\n"
               "  --r-min VALUE       smallest resistor (default 1k)\n"
               "  --r-max VALUE       largest resistor (default 1M)\n"
               "  --opamp NAME        a built-in op-amp (see quillane-calc opamps)\n"
               "  --gbw HZ            or an op-amp of this gain-bandwidth product\n"
               "  --a0 GAIN           its open-loop DC gain (default 100k)\n"
               "  --tolerance R%:C%   part tolerances for the spread of the best design\n"
               "                      (default 1%:5%)\n"
               "  --samples N         Monte Carlo samples (default 10k)\n"
               "  --seed S            seed of the samples (default 1)\n") +
           OpAmpOptions::noiseHelp(22) + NoiseOptions::help(22);
}

} // namespace cli
