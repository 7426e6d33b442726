#include "cli/opampoptions.h"

#include "design/values.h"

namespace cli {

void OpAmpOptions::add(CLI::App &app) {
    m_opampOption = app.add_option("--opamp", m_opamp);
    m_gbwOption = app.add_option("--gbw", m_gbw);
    m_a0Option = app.add_option("--a0", m_a0);
    m_enOption = app.add_option("--en", m_en);
    m_inOption = app.add_option("--in", m_in);
    m_fcOption = app.add_option("--fc", m_fc);
    m_swingOption = app.add_option("--swing", m_swing);
}

std::variant<OpAmpOptions::Noise, Problem> OpAmpOptions::readNoise(char separator) const {
    Noise n;
    if (m_opampOption->count() > 0)
        if (const auto *model = design::findOpAmp(m_opamp)) {
            n.noise = design::opAmpNoise(*model);
            n.swing = model->swing;
        }
    struct Given {
        const CLI::Option *option;
        const char *name;
        const std::string &text;
        double &target;
        Limits limits;
    };
    namespace limits = design::limits;
    const Given given[] = {
        {m_enOption, "--en", m_en, n.noise.en, {0, limits::maxEn, "V/sqrt(Hz)", "en limits"}},
        {m_inOption, "--in", m_in, n.noise.in, {0, limits::maxIn, "A/sqrt(Hz)", "in limits"}},
        {m_fcOption, "--fc", m_fc, n.noise.fc, {0, limits::maxFc, "Hz", "fc limits"}},
        {m_swingOption, "--swing", m_swing, n.swing, {0, limits::maxSwing, "V", "swing limits"}}};
    for (const auto &g : given)
        if (g.option->count() > 0)
            if (auto problem = take(g.target, limitedValue(g.name, g.text, separator, g.limits)))
                return *problem;
    return n;
}

std::string_view OpAmpOptions::noiseGiven() const {
    return m_enOption->count() > 0      ? "--en"
           : m_inOption->count() > 0    ? "--in"
           : m_fcOption->count() > 0    ? "--fc"
           : m_swingOption->count() > 0 ? "--swing"
                                        : "";
}

std::string OpAmpOptions::noiseHelp(std::size_t column) {
    return optionHelp({{"--en V", "the op-amp's input voltage noise, V/sqrt(Hz) (5n)"},
                       {"--in A", "its input current noise, A/sqrt(Hz) (1p)"},
                       {"--fc HZ", "the 1/f corner of its voltage noise"},
                       {"--swing V", "its output swing, volts peak (--opamp gives all four;"},
                       {"", "these replace its figures)"}},
                      column);
}

std::variant<std::optional<design::OpAmp>, Problem> OpAmpOptions::read(char separator,
                                                                       std::string *name) const {
    const bool named = m_opampOption->count() > 0, given = m_gbwOption->count() > 0;
    if (named && given)
        return Problem{"--gbw: give either --opamp or --gbw, not both"};
    if (m_a0Option->count() > 0 && !named && !given)
        return Problem{"--a0: needs --gbw or --opamp"};
    if (!named && !given)
        return std::optional<design::OpAmp>{};
    design::OpAmp op;
    if (named) {
        const auto *model = design::findOpAmp(m_opamp);
        if (!model)
            return Problem{"--opamp: unknown op-amp " + design::quotedInput(m_opamp) +
                           " (quillane-calc opamps lists them)"};
        op.gbw = model->gbw;
        op.slewRate = model->slewRate;
        if (name)
            *name = std::string(model->name);
    } else {
        if (auto problem = take(op.gbw, limitedValue("--gbw", m_gbw, separator, kGbwLimits)))
            return *problem;
    }
    if (m_a0Option->count() > 0)
        if (auto problem = take(op.a0, limitedValue("--a0", m_a0, separator, kA0Limits)))
            return *problem;
    return std::optional<design::OpAmp>{op};
}

} // namespace cli
