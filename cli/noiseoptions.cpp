#include "cli/noiseoptions.h"

#include <algorithm>
#include <cctype>

namespace cli {

void NoiseOptions::add(CLI::App &app) {
    m_bandOption = app.add_option("--band", m_band)->expected(2);
    m_temperatureOption = app.add_option("--temperature", m_temperature);
    m_signalOption = app.add_option("--signal", m_signal);
}

std::variant<design::NoiseOptions, Problem> NoiseOptions::read(const OpAmpOptions::Noise &opamp,
                                                               char separator) const {
    design::NoiseOptions o;
    o.opamp = opamp.noise;
    o.swing = opamp.swing;
    if (m_bandOption->count() > 0) {
        if (auto problem =
                take(o.from, limitedValue("--band", m_band[0], separator, kFrequencyLimits)))
            return *problem;
        if (auto problem =
                take(o.to, limitedValue("--band", m_band[1], separator, kFrequencyLimits)))
            return *problem;
        if (!(o.from < o.to))
            return Problem{"--band: the band is empty or inverted (F1 must be below F2)"};
    }
    if (m_temperatureOption->count() > 0)
        if (auto problem = take(o.temperature, limitedValue("--temperature", m_temperature,
                                                            separator, kTemperatureLimits)))
            return *problem;
    if (m_signalOption->count() > 0)
        if (auto problem =
                take(o.signal, limitedValue("--signal", m_signal, separator, kSignalLimits)))
            return *problem;
    return o;
}

std::string NoiseOptions::help(std::size_t column) {
    return optionHelp({{"--band F1 F2", "the band the noise is integrated over (default f0/10"},
                       {"", "to 10 f0)"},
                       {"--temperature K", "the parts' temperature (default 300.15)"},
                       {"--signal VRMS", "an input signal at f0, for the signal-to-noise ratio"}},
                      column);
}

namespace {

// JSON keys are lower case: "r1", "en".
std::string lower(std::string_view name) {
    std::string out(name);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

template <class Values> nlohmann::ordered_json bySource(const Values &values, double total) {
    nlohmann::ordered_json out;
    for (std::size_t i = 0; i < design::kNoiseSources; ++i)
        out[lower(design::noiseSourceName(static_cast<design::NoiseSource>(i)))] = values[i];
    out["total"] = total;
    return out;
}

} // namespace

nlohmann::ordered_json noiseSettingsJson(const design::NoiseOptions &o) {
    nlohmann::ordered_json out = {{"temperature_k", o.temperature},
                                  {"en_v_per_sqrt_hz", o.opamp.en},
                                  {"in_a_per_sqrt_hz", o.opamp.in},
                                  {"fc_hz", o.opamp.fc}};
    if (o.swing > 0)
        out["swing_v"] = o.swing;
    if (o.signal > 0)
        out["signal_v_rms"] = o.signal;
    return out;
}

nlohmann::ordered_json noiseJson(const design::NoiseReport &r) {
    nlohmann::ordered_json out = {
        {"f0_hz", r.f0},
        {"band_hz", {r.from, r.to}},
        {"density_at_f0_v_per_sqrt_hz", bySource(r.atF0.source, r.atF0.total())},
        {"output_v_rms", bySource(r.integrated, r.total)},
        {"input_referred_v_rms", r.inputReferred},
        {"input_density_at_f0_v_per_sqrt_hz", r.inputDensity}};
    if (r.snrDb)
        out["snr_db"] = *r.snrDb;
    if (r.dynamicRangeDb)
        out["dynamic_range_db"] = *r.dynamicRangeDb;
    return out;
}

nlohmann::ordered_json cascadeNoiseJson(const design::CascadeNoiseReport &r) {
    nlohmann::ordered_json out = noiseJson(r);
    out["gain_at_f0"] = r.gain;
    out["stages"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < r.stages.size(); ++i) {
        const auto &stage = r.stages[i];
        out["stages"].push_back(
            {{"stage", i + 1},
             {"density_at_f0_v_per_sqrt_hz", bySource(stage.atF0.source, stage.atF0.total())},
             {"output_v_rms", bySource(stage.integrated, stage.total)}});
    }
    return out;
}

} // namespace cli
