// quillane-calc cascade --order N (--edges F1 F2 | --centre F0 --bandwidth BW)
// [options]: a steeper bandpass, N MFB stages from a Butterworth, Chebyshev or
// Bessel prototype, as a table, JSON, the chain's response as CSV or one
// netlist.

#include "cli/designoptions.h"
#include "cli/json.h"
#include "cli/noiseoptions.h"
#include "cli/output.h"
#include "cli/prototypeoptions.h"
#include "cli/rankoptions.h"
#include "cli/sweepoptions.h"
#include "design/bank.h"
#include "design/cascade.h"
#include "design/netlist.h"
#include "design/noise.h"
#include "design/values.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: quillane-calc cascade --order N (--edges F1 F2 | --centre F0 --bandwidth BW)\n"
    "       [options]   (quillane-calc cascade --help)\n";

std::string help() {
    return std::string(
               "Usage: quillane-calc cascade --order N (--edges F1 F2 | --centre F0 --bandwidth "
               "BW) [options]\n"
               "\n"
               "A bandpass with a flat top and steep skirts: N multiple-feedback stages,\n"
               "each tuned to one pole pair of the bandpass that the lowpass prototype of\n"
               "order N becomes (a bandpass of order 2N), every stage from preferred values.\n"
               "Of each stage's best designs the combination is kept whose chain lies\n"
               "closest to the prototype from F1 to F2, or with --rank noise the quietest\n"
               "of those close enough. Prints the stages, the chain's figures, its noise\n"
               "and its parts list.\n"
               "\n"
               "  --order N           order of the lowpass prototype, 1 to 10 (N stages)\n"
               "  --response NAME     butterworth (default), chebyshev or bessel\n"
               "  --ripple DB         Chebyshev passband ripple (default 0.5 dB)\n"
               "  --edges-3db         Chebyshev: the edges at -3.01 dB, not at the ripple\n"
               "  --edges F1 F2       the band edges (Hz), or\n"
               "  --centre F0         the geometric centre sqrt(F1 F2) (Hz) with\n"
               "  --bandwidth BW      the bandwidth F2 - F1 (Hz)\n"
               "  --gain G            the chain's gain at the centre (default 1)\n"
               "  --stage-order LIST  the stages in chain order by their number in rising\n"
               "                      f0, as 3,1,2 (default: by rising Q)\n"
               "  --at FREQ           also the attenuation at FREQ (may be repeated)\n") +
           DesignOptions::help() +
           "                      (for a cascade the default band is F1/10 to 10 F2)\n"
           "  --rank error|noise  error: the chain closest to the prototype (the\n"
           "                      default); noise: among the chains within\n"
           "                      --max-deviation, the least output noise over the band\n"
           "  --max-deviation DB  for --rank noise: the most the chain may lie off the\n"
           "                      prototype from F1 to F2 (default the least deviation\n"
           "                      found plus 0.1 dB)\n"
           "  --json              JSON (\".\" and SI base units) instead of a table\n"
           "  --csv               the chain's response as CSV: frequency (Hz), level (dB),\n"
           "                      phase (deg), group delay (s)\n"
           "  --from HZ, --to HZ  its range (default a tenth to ten times the centre)\n"
           "  --points N          its frequencies, evenly on a log axis (default 500)\n"
           "  --netlist           one SPICE netlist of the chain\n"
           "  --noise             with --netlist: for ngspice's .noise analysis, every\n"
           "                      op-amp's en and in as noise sources\n";
}

struct Shown {
    const design::CascadeDesign &design;
    const DesignSettings &settings;
    const std::optional<design::CascadeTolerance> &tolerance;
    design::PartsList parts;
    const design::NoiseOptions &noiseOptions;
    const std::optional<design::CascadeNoiseReport> &noise;
};

std::string json(const Shown &s) {
    const auto &d = s.design;
    const auto &t = d.target;
    Json doc;
    doc["target"] = {{"f1_hz", t.f1},
                     {"f2_hz", t.f2},
                     {"f0_hz", d.f0},
                     {"bandwidth_hz", d.bandwidth},
                     {"order", t.prototype.order},
                     {"response", responseName(t.prototype.response)},
                     {"gain", t.gain}};
    if (t.prototype.response == design::Response::Chebyshev) {
        doc["target"]["ripple_db"] = t.prototype.rippleDb;
        doc["target"]["edges_at"] = t.prototype.halfPowerEdge ? "-3.01 dB" : "ripple";
    }
    doc["edge_below_top_db"] = d.edgeBelowTopDb;
    addDesignSettings(doc, s.settings);
    doc["rank"] = d.rank == design::CascadeRank::Noise ? "noise" : "error";
    if (d.rank == design::CascadeRank::Noise) {
        doc["max_deviation_db"] = d.deviationLimitDb;
        doc["least_deviation_db"] = d.leastDeviationDb;
    }
    doc["stages"] = Json::array();
    for (const auto &stage : d.stages) {
        auto candidate = [&](const design::Candidate &c) {
            Json item = {{"c_farad", c.parts.c1},
                         {"r1_ohm", c.parts.r1},
                         {"r2_ohm", c.parts.r2},
                         {"r3_ohm", c.parts.r3}};
            item["realised"] = figuresJson(shownFigures(c));
            item["error"] = c.error;
            return item;
        };
        Json item = {{"pole_pair", stage.section},
                     {"f0_hz", stage.target.f0},
                     {"q", stage.target.q},
                     {"peak_gain", stage.target.gain},
                     {"level_at_f0", stage.levelAtF0}};
        item.update(candidate(stage.design()));
        item["error_db"] = stage.errorDb;
        item["chosen"] = stage.chosen + 1;
        item["candidates"] = Json::array();
        for (const auto &c : stage.candidates)
            item["candidates"].push_back(candidate(c));
        doc["stages"].push_back(item);
    }
    const auto &c = d.chain;
    doc["chain"] = {{"gain_at_f0", c.gainAtF0},
                    {"gain_at_f0_db", 20 * std::log10(c.gainAtF0)},
                    {"f1_hz", c.f1},
                    {"f2_hz", c.f2},
                    {"ripple_db", c.rippleDb},
                    {"group_delay_at_f0_s", c.groupDelayAtF0},
                    {"deviation_db", d.deviationDb},
                    {"per_stage_best_deviation_db", d.perStageBestDeviationDb},
                    {"headroom_db", d.headroomDb},
                    {"attenuation", Json::array()}};
    for (const auto &a : c.attenuation)
        doc["chain"]["attenuation"].push_back({{"f_hz", a.f}, {"db", a.db}});
    if (s.tolerance) {
        const auto &o = *s.settings.tolerance;
        const auto &r = *s.tolerance;
        doc["tolerance"] = {{"samples", o.samples},
                            {"seed", o.seed},
                            {"r_percent", o.rPercent},
                            {"c_percent", o.cPercent},
                            {"gain_at_f0_db", spreadJson(r.gainAtF0Db)},
                            {"f1_hz", spreadJson(r.f1)},
                            {"f2_hz", spreadJson(r.f2)},
                            {"ripple_db", spreadJson(r.rippleDb)},
                            {"sensitivities", Json::array()}};
        // d ln(figure) / d ln(part) of each stage, parts R1, R2, R3, C1, C2.
        for (const auto &stage : r.stages)
            doc["tolerance"]["sensitivities"].push_back(
                {{"f0", stage.f0}, {"gain", stage.gain}, {"q", stage.q}});
    }
    doc["noise_settings"] = noiseSettingsJson(s.noiseOptions);
    if (s.noise)
        doc["noise"] = cascadeNoiseJson(*s.noise);
    doc["bom"] = bomJson(s.parts);
    return doc.dump(2) + "\n";
}

// Each stage's sources at the output over the band, then what they add up
// to, referred to the input, and against a signal.
std::string noiseBlock(const design::CascadeNoiseReport &r, const design::NoiseOptions &options,
                       char sep) {
    const auto fig = [&](double v, int digits) { return design::figureText(v, sep, digits); };
    std::vector<Column> columns = {{"stage", false}};
    for (std::size_t k = 0; k < design::kNoiseSources; ++k)
        columns.push_back(
            {std::string(design::noiseSourceName(static_cast<design::NoiseSource>(k))), false});
    columns.push_back({"total", false});
    std::vector<std::vector<std::string>> rows;
    auto row = [&](std::string name, const std::array<double, design::kNoiseSources> &v,
                   double total) {
        std::vector<std::string> cells = {std::move(name)};
        for (double x : v)
            cells.push_back(fig(x * 1e6, 4));
        cells.push_back(fig(total * 1e6, 4));
        rows.push_back(std::move(cells));
    };
    for (std::size_t i = 0; i < r.stages.size(); ++i)
        row(integerText(static_cast<long long>(i + 1)), r.stages[i].integrated, r.stages[i].total);
    row("all", r.integrated, r.total);
    std::string out = "Noise at the output from " + fig(r.from, 6) + " to " + fig(r.to, 6) +
                      " Hz (" + fig(options.temperature, 6) + " K), uV rms:\n";
    out += table(columns, rows);
    out += "In all " + fig(r.total * 1e6, 4) + " uV rms (" + fig(r.atF0.total() * 1e9, 4) +
           " nV/sqrt(Hz) at the centre); at the input " + fig(r.inputReferred * 1e6, 4) +
           " uV rms (" + fig(r.inputDensity * 1e9, 4) + " nV/sqrt(Hz))\n";
    std::string against;
    if (r.snrDb)
        against =
            "SNR " + fig(*r.snrDb, 3) + " dB for " + fig(options.signal, 6) + " V rms at the input";
    if (r.dynamicRangeDb)
        against += (against.empty() ? "D" : ", d") + std::string("ynamic range ") +
                   fig(*r.dynamicRangeDb, 3) + " dB to the largest sine at the centre";
    return against.empty() ? out : out + against + "\n";
}

std::string text(const Shown &s, char sep) {
    const auto &d = s.design;
    const auto &t = d.target;
    const auto fig = [&](double v, int digits) { return design::figureText(v, sep, digits); };
    std::string out = responseTitle(t.prototype.response) + " bandpass of order " +
                      integerText(2 * t.prototype.order) + ", " + fig(t.f1, 6) + " to " +
                      fig(t.f2, 6) + " Hz (centre " + fig(d.f0, 6) + " Hz), gain " + fig(t.gain, 4);
    if (t.prototype.response == design::Response::Chebyshev)
        out += ", ripple " + fig(t.prototype.rippleDb, 4) + " dB";
    out += "\nEdges " + fig(-d.edgeBelowTopDb, 4) + " dB below the top; " +
           countText(static_cast<long long>(d.stages.size()), "stage") + ", " +
           std::string(s.settings.search.resistorSeries->name) + " resistors";
    if (d.opamp)
        out += ", figures with " +
               (s.settings.opAmpName.empty() ? "the op-amp" : "the " + s.settings.opAmpName);
    out += "\n\n";

    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < d.stages.size(); ++i) {
        const auto &stage = d.stages[i];
        const auto &c = stage.design();
        const auto &f = shownFigures(c);
        rows.push_back({integerText(static_cast<long long>(i + 1)), fig(stage.target.f0, 6),
                        fig(stage.target.q, 4), fig(stage.target.gain, 4), fig(stage.levelAtF0, 4),
                        design::capacitorText(c.parts.c1, sep),
                        design::resistorText(c.parts.r1, sep),
                        design::resistorText(c.parts.r2, sep),
                        design::resistorText(c.parts.r3, sep), fig(f.f0, 6), fig(f.gain, 4),
                        fig(f.q, 4), fig(c.error * 100, 3) + "%", fig(stage.errorDb, 3)});
    }
    out += table({{"stage", false},
                  {"f0 (Hz)", false},
                  {"Q", false},
                  {"peak gain", false},
                  {"at F0", false},
                  {"C", true},
                  {"R1", true},
                  {"R2", true},
                  {"R3", true},
                  {"real f0", false},
                  {"real gain", false},
                  {"real Q", false},
                  {"error", false},
                  {"dB off", false}},
                 rows);

    const auto &c = d.chain;
    auto hertz = [&](double f) { return std::isfinite(f) ? fig(f, 6) + " Hz" : "not found"; };
    out += "\nChain: gain at the centre " + fig(c.gainAtF0, 5) + " (" +
           fig(20 * std::log10(c.gainAtF0), 3) + " dB), edges " + hertz(c.f1) + " and " +
           hertz(c.f2) + ", ripple " + fig(c.rippleDb, 3) + " dB, group delay at the centre " +
           fig(c.groupDelayAtF0, 4) + " s\n";
    out += "Off the prototype from F1 to F2 by " + fig(d.deviationDb, 3) +
           " dB at most (every stage's best design: " + fig(d.perStageBestDeviationDb, 3) +
           " dB); stage outputs up to " + fig(d.headroomDb, 3) + " dB above the centre's\n";
    if (d.rank == design::CascadeRank::Noise)
        out += "The quietest of the chains within " + fig(d.deviationLimitDb, 3) +
               " dB of the prototype (the closest found lies " + fig(d.leastDeviationDb, 3) +
               " dB off)\n";
    out += "Attenuation:";
    for (std::size_t i = 0; i < c.attenuation.size(); ++i)
        out += std::string(i ? "," : "") + " " + fig(c.attenuation[i].db, 4) + " dB at " +
               fig(c.attenuation[i].f, 6) + " Hz";
    out += "\n";

    if (s.tolerance) {
        const auto &r = *s.tolerance;
        out += "\n" + spreadTable("Tolerances", *s.settings.tolerance,
                                  {{"dB at the centre", r.gainAtF0Db, 4},
                                   {"lower edge (Hz)", r.f1, 6},
                                   {"upper edge (Hz)", r.f2, 6},
                                   {"ripple (dB)", r.rippleDb, 4}},
                                  sep);
    }

    if (s.noise)
        out += "\n" + noiseBlock(*s.noise, s.noiseOptions, sep);

    const auto &parts = s.parts;
    out += "\n" + partsSummary(parts) + "\n";
    out += partsTable(parts, sep);
    return out;
}

// "3,1,2" or "3, 1, 2": whole numbers apart by commas, whatever the decimal
// separator, each stage of the `stages` once.
std::variant<std::vector<int>, Problem> stageOrder(const std::string &text, char sep, int stages) {
    std::vector<int> order;
    std::size_t from = 0;
    for (;;) {
        const auto comma = text.find(',', from);
        auto part = text.substr(from, comma == std::string::npos ? comma : comma - from);
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        const auto number = wholeNumber("--stage-order", part, sep, 1, 10);
        if (const auto *problem = std::get_if<Problem>(&number))
            return *problem;
        order.push_back(static_cast<int>(std::get<long long>(number)));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    bool each = sorted.size() == static_cast<std::size_t>(stages);
    for (std::size_t i = 0; each && i < sorted.size(); ++i)
        each = sorted[i] == static_cast<int>(i) + 1;
    if (!each)
        return Problem{"--stage-order: " + design::quotedInput(text) +
                       " must name every stage from 1 to " + integerText(stages) + " once"};
    return order;
}

} // namespace

int cascadeCommand(const Invocation &call) {
    Arguments arguments(0);
    auto &app = arguments.app;
    std::string centreText, bandwidthText, gainText, stageOrderText;
    std::vector<std::string> edgesTexts, atTexts;
    PrototypeOptions prototypeOptions;
    prototypeOptions.add(app);
    bool halfPower = false;
    app.add_flag("--edges-3db", halfPower);
    auto *edgesOption = app.add_option("--edges", edgesTexts)->expected(2);
    auto *centreOption = app.add_option("--centre", centreText);
    auto *bandwidthOption = app.add_option("--bandwidth", bandwidthText);
    auto *gainOption = app.add_option("--gain", gainText);
    auto *stageOrderOption = app.add_option("--stage-order", stageOrderText);
    app.add_option("--at", atTexts);
    SweepOptions sweepOptions;
    sweepOptions.add(app);
    DesignOptions designOptions;
    designOptions.add(app);
    FormatOptions format;
    format.add(app);
    bool noiseNetlist = false;
    app.add_flag("--noise", noiseNetlist);
    RankOptions rankOptions({kMaxDeviation});
    rankOptions.add(app);
    if (const auto status = arguments.parse(call, help(), kUsage))
        return *status;
    if (!prototypeOptions.orderGiven())
        return wrongUsage(kUsage);

    const char sep = call.separator;
    design::CascadeTarget target;
    if (auto problem = prototypeOptions.read(sep, target.prototype))
        return report(*problem);
    if (halfPower && target.prototype.response != design::Response::Chebyshev)
        return report({"--edges-3db: only a Chebyshev response has its edges at the ripple "
                       "level; the others' are at -3.01 dB already"});
    target.prototype.halfPowerEdge = halfPower;

    const bool byCentre = centreOption->count() > 0 || bandwidthOption->count() > 0;
    if (edgesOption->count() > 0 && byCentre)
        return report({"--edges: give either --edges or --centre and --bandwidth, not both"});
    if (edgesOption->count() > 0) {
        double *edges[] = {&target.f1, &target.f2};
        for (std::size_t i = 0; i < 2; ++i)
            if (auto problem =
                    take(*edges[i], limitedValue("--edges", edgesTexts[i], sep, kFrequencyLimits)))
                return report(*problem);
        if (!(target.f1 < target.f2))
            return report({"--edges: the lower edge F1 must lie below the upper edge F2"});
    } else if (centreOption->count() > 0 && bandwidthOption->count() > 0) {
        double centre = 0, bandwidth = 0;
        if (auto problem =
                take(centre, limitedValue("--centre", centreText, sep, kFrequencyLimits)))
            return report(*problem);
        if (auto problem =
                take(bandwidth, limitedValue("--bandwidth", bandwidthText, sep, kFrequencyLimits)))
            return report(*problem);
        const auto edges = design::edgesFromCentre(centre, bandwidth);
        if (const auto *failure = std::get_if<design::Failure>(&edges))
            return report({"--bandwidth: " + failure->message});
        std::tie(target.f1, target.f2) = std::get<std::pair<double, double>>(edges);
        // Both within the limits can still put the lower edge below them.
        if (target.f1 < kFrequencyLimits.lo)
            return report({"--bandwidth: the lower edge would lie at " +
                           design::figureText(target.f1, sep, 6) + " Hz, below " +
                           limitsText(kFrequencyLimits, sep) + "; narrow the band"});
    } else {
        return report({byCentre
                           ? std::string(centreOption->count() > 0 ? "--bandwidth" : "--centre") +
                                 ": give --centre and --bandwidth together"
                           : "--edges: give the band, as --edges F1 F2 or as --centre "
                             "F0 --bandwidth BW"});
    }
    if (gainOption->count() > 0)
        if (auto problem = take(target.gain, limitedValue("--gain", gainText, sep, kRatioLimits)))
            return report(*problem);
    if (stageOrderOption->count() > 0)
        if (auto problem =
                take(target.stageOrder, stageOrder(stageOrderText, sep, target.prototype.order)))
            return report(*problem);
    design::CascadeOptions cascadeOptions;
    for (const auto &at : atTexts) {
        double f = 0;
        if (auto problem = take(f, limitedValue("--at", at, sep, kFrequencyLimits)))
            return report(*problem);
        cascadeOptions.attenuationAt.push_back(f);
    }
    if (auto problem = format.check())
        return report(*problem);
    if (const auto sweepOption = sweepOptions.given(); !format.csv && !sweepOption.empty())
        return report({std::string(sweepOption) + ": only for the response of --csv"});
    if (noiseNetlist && !format.netlist)
        return report({"--noise: only for the netlist of --netlist"});
    Rank rank;
    if (auto problem = take(rank, rankOptions.read(sep)))
        return report(*problem);
    const auto read = designOptions.read(sep);
    if (const auto *problem = std::get_if<Problem>(&read))
        return report(*problem);
    const auto &settings = std::get<DesignSettings>(read);
    design::NoiseOptions noise = settings.noise;
    if (rank.byNoise) {
        cascadeOptions.rank = design::CascadeRank::Noise;
        cascadeOptions.maxDeviationDb = rank.limit;
        cascadeOptions.noise = noise;
    }
    if (auto failure = design::checkCascadeTarget(target))
        return report({failure->message});

    const auto designed = design::designCascade(target, settings.search, cascadeOptions);
    if (const auto *failure = std::get_if<design::Failure>(&designed))
        return report({failure->message});
    const auto &d = std::get<design::CascadeDesign>(designed);

    if (format.netlist) {
        put(stdout, noiseNetlist ? design::cascadeNoiseNetlist(d, noise.opamp, noise.temperature)
                                 : design::cascadeNetlist(d));
        return kDone;
    }
    if (format.csv) {
        Sweep sweep{};
        if (auto problem = take(sweep, sweepOptions.read(sep, d.f0 / 10, d.f0 * 10)))
            return report(*problem);
        const auto curve = design::cascadeResponse(d, sweep.from, sweep.to, sweep.points);
        std::string out = "frequency (Hz),level (dB),phase (deg),group delay (s)\n";
        for (const auto &p : curve) {
            if (!(std::isfinite(p.f) && std::isfinite(p.levelDb) && std::isfinite(p.phaseDeg) &&
                  std::isfinite(p.groupDelay)))
                return report(beyondReach(sweep, "the centre", d.f0, sep));
            out += csvNumber(p.f) + "," + csvNumber(p.levelDb) + "," + csvNumber(p.phaseDeg) + "," +
                   csvNumber(p.groupDelay) + "\n";
        }
        put(stdout, out);
        return kDone;
    }
    std::optional<design::CascadeTolerance> tolerance;
    if (settings.tolerance)
        tolerance = design::cascadeTolerance(d, *settings.tolerance);
    std::vector<design::Parts> stages;
    for (const auto &stage : d.stages)
        stages.push_back(stage.design().parts);
    const std::string_view capSeries =
        settings.search.fixedCap ? std::string_view() : settings.search.capacitorSeries->name;
    const auto noiseReport = design::cascadeNoise(d, noise);
    if (noiseReport) {
        noise.from = noiseReport->from;
        noise.to = noiseReport->to;
    }
    const Shown shown{
        d,         settings,
        tolerance, design::partsList(stages, settings.search.resistorSeries->name, capSeries),
        noise,     noiseReport};
    put(stdout, format.json ? json(shown) : text(shown, sep));
    return kDone;
}

} // namespace cli
