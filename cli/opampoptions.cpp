#include "cli/opampoptions.h"

namespace cli {

void OpAmpOptions::add(CLI::App &app) {
    m_opampOption = app.add_option("--opamp", m_opamp);
    m_gbwOption = app.add_option("--gbw", m_gbw);
    m_a0Option = app.add_option("--a0", m_a0);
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
            return Problem{"--opamp: unknown op-amp \"" + m_opamp +
                           "\" (quillane-calc opamps lists them)"};
        op.gbw = model->gbw;
        op.slewRate = model->slewRate;
        if (name)
            *name = std::string(model->name);
    } else {
        if (auto problem = take(op.gbw, positiveValue("--gbw", m_gbw, separator)))
            return *problem;
    }
    if (m_a0Option->count() > 0)
        if (auto problem = take(op.a0, positiveValue("--a0", m_a0, separator)))
            return *problem;
    return std::optional<design::OpAmp>{op};
}

} // namespace cli
