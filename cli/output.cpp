#include "cli/output.h"

#include "design/values.h"

namespace cli {

nlohmann::ordered_json spreadJson(const design::Spread &s) {
    return {{"min", s.min},
            {"p5", s.p5},
            {"median", s.median},
            {"p95", s.p95},
            {"max", s.max},
            {"worst_low", s.worstLow},
            {"worst_high", s.worstHigh}};
}

std::string spreadTable(std::string_view heading, const design::ToleranceOptions &t,
                        const std::vector<SpreadRow> &rows, char sep) {
    std::vector<std::vector<std::string>> cells;
    for (const auto &row : rows) {
        auto fig = [&](double v) { return design::figureText(v, sep, row.digits); };
        const auto &s = row.spread;
        cells.push_back({row.name, fig(s.min), fig(s.p5), fig(s.median), fig(s.p95), fig(s.max),
                         fig(s.worstLow), fig(s.worstHigh)});
    }
    return std::string(heading) + ": R " + design::figureText(t.rPercent, sep, 6) + "%, C " +
           design::figureText(t.cPercent, sep, 6) + "%, " + countText(t.samples, "sample") +
           ", seed " + integerText(static_cast<long long>(t.seed)) + "\n" +
           table({{"", true},
                  {"min", false},
                  {"5%", false},
                  {"median", false},
                  {"95%", false},
                  {"max", false},
                  {"worst low", false},
                  {"worst high", false}},
                 cells);
}

std::string partSeries(const design::BomLine &line) {
    return line.series.empty() ? "fixed" : std::string(line.series);
}

std::string partsTable(const design::PartsList &parts, char sep) {
    std::vector<std::vector<std::string>> rows;
    for (const auto &line : parts.lines)
        rows.push_back({std::string(1, line.kind),
                        line.kind == 'R' ? design::resistorText(line.value, sep)
                                         : design::capacitorText(line.value, sep),
                        partSeries(line), integerText(line.count)});
    return table({{"kind", true}, {"value", true}, {"series", true}, {"count", false}}, rows);
}

std::string partsSummary(const design::PartsList &parts) {
    return "Parts: " + countText(parts.resistors, "resistor") + ", " +
           countText(parts.capacitors, "capacitor") + ", " + countText(parts.opAmps, "op-amp") +
           "; " + countText(parts.distinctValues, "value");
}

nlohmann::ordered_json bomJson(const design::PartsList &parts) {
    auto out = nlohmann::ordered_json::array();
    for (const auto &line : parts.lines)
        out.push_back({{"kind", std::string(1, line.kind)},
                       {"value", line.value},
                       {"count", line.count},
                       {"series", partSeries(line)}});
    return out;
}

const design::Figures &shownFigures(const design::Candidate &c) {
    return c.withOpAmp ? *c.withOpAmp : c.ideal;
}

void FormatOptions::add(CLI::App &app) {
    app.add_flag("--json", json);
    app.add_flag("--csv", csv);
    app.add_flag("--netlist", netlist);
}

std::optional<Problem> FormatOptions::check() const {
    if (int(json) + int(csv) + int(netlist) > 1)
        return Problem{std::string(netlist ? "--netlist" : "--csv") +
                       ": give only one of --json, --csv and --netlist"};
    return std::nullopt;
}

std::string csvNumber(double v) {
    return design::figureText(v, '.', 10);
}

} // namespace cli
