// Options and output of the filter bank's bands of several stages.

#include "cli/bankstages.h"

#include "cli/json.h"
#include "cli/output.h"
#include "design/values.h"

#include <array>
#include <charconv>
#include <cmath>

namespace cli {

namespace {

std::string fig(double v, char sep, int digits) {
    return design::figureText(v, sep, digits);
}

// Two decimals, as margins and ratios are read ("0.40 dB", "0.92 fm").
std::string hundredths(double v, char sep) {
    std::array<char, 32> buffer;
    const auto end =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, 2)
            .ptr;
    std::string text(buffer.data(), end);
    if (text == "-0.00")
        text = "0.00";
    for (char &c : text)
        if (c == '.')
            c = sep;
    return text;
}

std::string atText(const design::MaskCheck &mask, char sep) {
    return hundredths(mask.atRatio, sep) + " fm";
}

std::string className(const design::BankDesign &bank) {
    return "class " + std::to_string(static_cast<int>(*bank.filterClass));
}

} // namespace

void StageOptions::add(CLI::App &app) {
    m_prototype.add(app);
    m_classOption = app.add_option("--class", m_class);
}

std::string_view StageOptions::help() {
    return "  --order N           stages per band, 1 to 10 (default 1, or 3 with --class);\n"
           "                      above 1 each band is a cascade with its edges at half\n"
           "                      power on the band edges, and --q and --crossover do\n"
           "                      not apply\n"
           "  --response NAME     butterworth (default), chebyshev or bessel\n"
           "  --ripple DB         the Chebyshev passband ripple (default 0.5 dB)\n"
           "  --class 1|2         design every band for this class of IEC 61260-1:2014 and\n"
           "                      check it (octave and third-octave banks); with\n"
           "                      --tolerance, the share of sampled banks that meet it\n";
}

std::optional<Problem> StageOptions::read(char sep, design::BankOptions &options) const {
    if (m_classOption->count() > 0) {
        const auto c = wholeNumber("--class", m_class, sep, 1, 2);
        if (const auto *problem = std::get_if<Problem>(&c))
            return *problem;
        options.filterClass = design::filterClass(static_cast<int>(std::get<long long>(c)));
        options.order = 3;
    }
    design::Prototype prototype{options.response, options.order, options.rippleDb, false};
    if (auto problem = m_prototype.read(sep, prototype))
        return problem;
    options.order = prototype.order;
    options.response = prototype.response;
    options.rippleDb = prototype.rippleDb;
    if (options.order == 1 && !options.filterClass &&
        (m_prototype.responseGiven() || m_prototype.rippleGiven()))
        return Problem{"--response: one stage per band has no prototype; give --order above 1"};
    return std::nullopt;
}

std::string classSummary(const design::BankDesign &bank, char sep) {
    std::size_t meet = 0, least = 0;
    for (std::size_t i = 0; i < bank.bands.size(); ++i) {
        const auto &mask = *bank.bands[i].mask;
        meet += mask.pass;
        if (mask.marginDb < bank.bands[least].mask->marginDb)
            least = i;
    }
    const std::size_t n = bank.bands.size();
    const std::string all = integerText(static_cast<long long>(n));
    std::string out;
    if (n == 1)
        out = meet ? "the band meets " : "the band does not meet ";
    else if (meet == n)
        out = n == 2 ? "both bands meet " : "all " + all + " bands meet ";
    else if (meet == 0)
        out = n == 2 ? "neither band meets " : "none of the " + all + " bands meets ";
    else
        out = integerText(static_cast<long long>(meet)) + " of " + all + " bands meet ";
    const auto &worst = bank.bands[least];
    out += className(bank) + "; least margin " + hundredths(worst.mask->marginDb, sep) + " dB, " +
           std::string(worst.band.label) + " at " + atText(*worst.mask, sep);
    return out;
}

StageTable cascadeBandsTable(const design::BankDesign &bank, const std::vector<double> &crossoverDb,
                             char sep) {
    std::vector<Column> columns = {{"band", true},      {"stage", false}, {"f0 target (Hz)", false},
                                   {"Q target", false}, {"C", true},      {"R1", true},
                                   {"R2", true},        {"R3", true},     {"f0 (Hz)", false},
                                   {"gain", false},     {"Q", false},     {"error", false}};
    const bool masked = bank.filterClass.has_value();
    if (masked)
        for (std::string heading : {std::string("margin (dB)"), std::string("at"),
                                    std::string("bw dev (dB)"), className(bank)})
            columns.push_back({heading, false});
    columns.push_back({"crossover (dB)", false});
    std::vector<std::vector<std::string>> rows;
    for (std::size_t b = 0; b < bank.bands.size(); ++b) {
        const auto &band = bank.bands[b];
        const auto &stages = band.cascade->stages;
        for (std::size_t i = 0; i < stages.size(); ++i) {
            const auto &stage = stages[i];
            const auto &c = stage.design();
            const auto &f = shownFigures(c);
            std::vector<std::string> row = {i == 0 ? std::string(band.band.label) : "",
                                            integerText(static_cast<long long>(i + 1)),
                                            fig(stage.target.f0, sep, 6),
                                            fig(stage.target.q, sep, 4),
                                            design::capacitorText(c.parts.c1, sep),
                                            design::resistorText(c.parts.r1, sep),
                                            design::resistorText(c.parts.r2, sep),
                                            design::resistorText(c.parts.r3, sep),
                                            fig(f.f0, sep, 6),
                                            fig(f.gain, sep, 4),
                                            fig(f.q, sep, 4),
                                            fig(c.error * 100, sep, 3) + "%"};
            if (masked) {
                const auto &mask = *band.mask;
                for (std::string cell : {hundredths(mask.marginDb, sep), atText(mask, sep),
                                         hundredths(mask.bandwidthDeviationDb, sep),
                                         std::string(mask.pass ? "pass" : "fail")})
                    row.push_back(i == 0 ? cell : "");
            }
            row.push_back(i == 0 && b < crossoverDb.size() ? fig(crossoverDb[b], sep, 3) : "");
            rows.push_back(std::move(row));
        }
    }
    return {std::move(columns), std::move(rows)};
}

std::string classLines(const design::BankDesign &bank, char sep) {
    std::string out;
    if (bank.filterClass) {
        out += classSummary(bank, sep) + "\n";
        if (const auto &yield = bank.classYield) {
            const auto &worst = bank.bands[yield->worstBand];
            out += "Class yield: " + fig(yield->share * 100, sep, 4) + "% of " +
                   countText(yield->samples, "sampled bank") +
                   (yield->samples == 1 ? " has" : " have") + " every band in " + className(bank) +
                   "; the worst band, " + std::string(worst.band.label) + ", passes in " +
                   fig(*worst.classShare * 100, sep, 4) + "%\n";
        }
    }
    return out;
}

nlohmann::ordered_json cascadeBandJson(const design::BankBand &band) {
    nlohmann::ordered_json item = {{"nominal", band.band.label},
                                   {"f0_target_hz", band.target.f0},
                                   {"f1_hz", band.cascade->target.f1},
                                   {"f2_hz", band.cascade->target.f2}};
    if (band.cascade->rank == design::CascadeRank::Noise) {
        item["max_deviation_db"] = band.cascade->deviationLimitDb;
        item["least_deviation_db"] = band.cascade->leastDeviationDb;
    }
    item["stages"] = nlohmann::ordered_json::array();
    for (const auto &stage : band.cascade->stages) {
        nlohmann::ordered_json s = {{"f0_target_hz", stage.target.f0},
                                    {"gain_target", stage.target.gain},
                                    {"q_target", stage.target.q}};
        addCandidateJson(s, stage.design());
        item["stages"].push_back(std::move(s));
    }
    if (const auto &mask = band.mask)
        item["mask"] = {{"margin_db", mask->marginDb},
                        {"at_hz", mask->atHz},
                        {"bandwidth_deviation_db", mask->bandwidthDeviationDb},
                        {"pass", mask->pass}};
    if (band.classShare)
        item["class_share"] = *band.classShare;
    return item;
}

void addCascadeJson(nlohmann::ordered_json &doc, const design::BankDesign &bank) {
    doc["order"] = bank.order;
    doc["response"] = responseName(bank.response);
    if (bank.response == design::Response::Chebyshev)
        doc["ripple_db"] = bank.rippleDb;
    if (bank.filterClass)
        doc["class"] = static_cast<int>(*bank.filterClass);
    if (const auto &yield = bank.classYield)
        doc["class_yield"] = {{"samples", yield->samples},
                              {"share", yield->share},
                              {"worst_band", bank.bands[yield->worstBand].band.label},
                              {"worst_band_share", *bank.bands[yield->worstBand].classShare}};
}

} // namespace cli
