// quillane-calc bank --octave 1|2|3 [options]: a whole filter bank, every band
// designed from preferred values, as a table, JSON, the parts list as CSV or
// one netlist.

#include "cli/bankstages.h"
#include "cli/designoptions.h"
#include "cli/json.h"
#include "cli/noiseoptions.h"
#include "cli/output.h"
#include "cli/rankoptions.h"
#include "design/bank.h"
#include "design/values.h"

namespace cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: quillane-calc bank --octave 1|2|3 [options]   (quillane-calc bank --help)\n";

std::string help() {
    return std::string(
               "Usage: quillane-calc bank --octave 1|2|3 [options]\n"
               "\n"
               "A bank of bandpass filters for an equaliser or analyser: one band for each\n"
               "centre of the octave (1), half-octave (2) or third-octave (3) system, as the\n"
               "Octaves and Q window lists them, each designed from preferred values at the\n"
               "exact mid-band frequency. Prints the bands, the parts list, where\n"
               "neighbouring bands cross and how much the envelope and the sum of all\n"
               "bands ripple from the first centre to the last.\n"
               "\n"
               "  --octave 1|2|3      the band system\n"
               "  --first BAND        the lowest band, by label (1k0) or frequency (1000)\n"
               "  --last BAND         the highest band\n"
               "  --gain G            the gain of every band (default 1)\n"
               "  --q Q               the Q of every band, or\n"
               "  --crossover DB      the level where neighbours cross (default -3.0103 dB)\n") +
           std::string(StageOptions::help()) + DesignOptions::help() +
           "                      (the JSON gives each band's noise, by default over\n"
           "                      its own f0/10 to 10 f0, a cascade's F1/10 to 10 F2)\n"
           "  --share-caps        move bands onto capacitor values other bands use where\n"
           "                      their error stays within 1%, for fewer values to buy\n"
           "  --rank error|noise  error: each band's least error, or a cascade's chain\n"
           "                      closest to the prototype (the default); noise: the\n"
           "                      least output noise over the band within the limit\n"
           "  --max-error P%      for --rank noise, one stage per band (default the\n"
           "                      band's best error plus 0.5 percentage points)\n"
           "  --max-deviation DB  for --rank noise, several stages per band (default the\n"
           "                      band's least deviation found plus 0.1 dB)\n"
           "  --json              JSON (\".\" and SI base units) instead of a table\n"
           "  --csv               the parts list as CSV\n"
           "  --netlist           one SPICE netlist of the whole bank\n";
}

std::string systemName(design::BandSystem system) {
    switch (system) {
    case design::BandSystem::Octave:
        return "Octave";
    case design::BandSystem::HalfOctave:
        return "1/2-octave";
    case design::BandSystem::ThirdOctave:
        break;
    }
    return "1/3-octave";
}

// The shared table, without the spaces an empty last cell leaves at the end
// of a line (the last band has no crossover with a next one).
std::string bankTable(const std::vector<Column> &columns,
                      const std::vector<std::vector<std::string>> &rows) {
    std::string out;
    for (char c : table(columns, rows)) {
        if (c == '\n')
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
        out += c;
    }
    return out;
}

struct Shown {
    const design::BankDesign &bank;
    const design::PartsList &parts;
    const design::BankResponse &response;
    const DesignSettings &settings;
    bool shared;
    const design::NoiseOptions &noiseOptions;
    const Rank &rank;
};

std::string json(const Shown &s) {
    const auto &bank = s.bank;
    Json doc;
    doc["octave"] = static_cast<int>(bank.system);
    const bool cascades = !bank.bands.empty() && bank.bands.front().cascade;
    if (cascades)
        addCascadeJson(doc, bank);
    else
        doc["q"] = bank.q;
    doc["gain"] = bank.gain;
    addDesignSettings(doc, s.settings);
    doc["rank"] = s.rank.name();
    doc["noise_settings"] = noiseSettingsJson(s.noiseOptions);
    const auto noise = design::bankNoise(bank, s.noiseOptions);
    doc["bands"] = Json::array();
    for (std::size_t i = 0; i < bank.bands.size(); ++i) {
        const auto &band = bank.bands[i];
        if (band.cascade) {
            Json item = cascadeBandJson(band);
            if (noise[i])
                item["noise"] = cascadeNoiseJson(*noise[i]);
            doc["bands"].push_back(item);
            continue;
        }
        const auto &c = band.design;
        Json item = {{"nominal", band.band.label}, {"f0_target_hz", band.target.f0}};
        addCandidateJson(item, c);
        if (s.rank.byNoise)
            item["ranking_capped"] = band.rankingCapped;
        if (band.tolerance)
            item["tolerance"] = toleranceJson(*s.settings.tolerance, *band.tolerance);
        if (noise[i])
            item["noise"] = noiseJson(*noise[i]);
        doc["bands"].push_back(item);
    }
    doc["bom"] = bomJson(s.parts);
    doc["totals"] = {{"resistors", s.parts.resistors},
                     {"capacitors", s.parts.capacitors},
                     {"op_amps", s.parts.opAmps},
                     {"distinct_values", s.parts.distinctValues}};
    if (s.shared)
        doc["values_saved"] = bank.valuesSaved;
    doc["crossover_db"] = s.response.crossoverDb;
    doc["envelope_ripple_db"] = s.response.envelopeRippleDb;
    doc["sum_ripple_db"] = s.response.sumRippleDb;
    return doc.dump(2) + "\n";
}

std::string text(const Shown &s, char sep) {
    const auto &bank = s.bank;
    const auto fig = [&](double v, int digits) { return design::figureText(v, sep, digits); };
    const std::string first(bank.bands.front().band.label), last(bank.bands.back().band.label);

    const bool cascades = bank.bands.front().cascade.has_value();
    std::string out = systemName(bank.system) + " bank, " + first + " to " + last + ": " +
                      countText(static_cast<long long>(bank.bands.size()), "band") + ", " +
                      (cascades ? integerText(bank.order) + " " + responseTitle(bank.response) +
                                      (bank.order == 1 ? " stage" : " stages") + " per band"
                                : "Q " + fig(bank.q, 4)) +
                      ", gain " + fig(bank.gain, 4) + ", " + std::string(bank.resistorSeries) +
                      " resistors";
    if (!bank.capacitorSeries.empty())
        out += ", " + std::string(bank.capacitorSeries) + " capacitors";
    if (bank.opamp)
        out += ", figures with " +
               (s.settings.opAmpName.empty() ? "the op-amp" : "the " + s.settings.opAmpName);
    if (s.rank.byNoise)
        out += ", the quietest within the limit";
    out += "\n\n";

    std::vector<std::vector<std::string>> rows;
    if (cascades) {
        const StageTable stages = cascadeBandsTable(bank, s.response.crossoverDb, sep);
        out += bankTable(stages.columns, stages.rows);
        if (bank.filterClass)
            out += "\n" + classLines(bank, sep);
    }
    for (std::size_t i = 0; !cascades && i < bank.bands.size(); ++i) {
        const auto &band = bank.bands[i];
        const auto &p = band.design.parts;
        const auto &f = shownFigures(band.design);
        rows.push_back(
            {std::string(band.band.label), fig(band.target.f0, 6), design::capacitorText(p.c1, sep),
             design::resistorText(p.r1, sep), design::resistorText(p.r2, sep),
             design::resistorText(p.r3, sep), fig(f.f0, 6), fig(f.gain, 4), fig(f.q, 4),
             fig(band.design.error * 100, 3) + "%",
             i < s.response.crossoverDb.size() ? fig(s.response.crossoverDb[i], 3) : ""});
    }
    if (!cascades)
        out += bankTable({{"band", true},
                          {"target (Hz)", false},
                          {"C", true},
                          {"R1", true},
                          {"R2", true},
                          {"R3", true},
                          {"f0 (Hz)", false},
                          {"gain", false},
                          {"Q", false},
                          {"error", false},
                          {"crossover (dB)", false}},
                         rows);
    std::vector<std::string> capped;
    for (const auto &band : bank.bands)
        if (band.rankingCapped)
            capped.emplace_back(band.band.label);
    if (!capped.empty()) {
        std::string lead = capped.size() == 1 ? "For band " : "For bands ";
        for (std::size_t i = 0; i < capped.size(); ++i)
            lead += (i == 0 ? "" : i + 1 == capped.size() ? " and " : ", ") + capped[i];
        out += "\n" + cappedRankingLine(lead + ", ");
    }
    out += "\nRipple from " + first + " to " + last + ": envelope " +
           fig(s.response.envelopeRippleDb, 3) + " dB, sum of all bands " +
           fig(s.response.sumRippleDb, 3) + " dB\n";

    if (s.settings.tolerance && !cascades) {
        const auto &t = *s.settings.tolerance;
        rows.clear();
        for (const auto &band : bank.bands) {
            const auto &r = *band.tolerance;
            rows.push_back({std::string(band.band.label), fig(r.f0.p5, 5), fig(r.f0.p95, 5),
                            fig(r.q.p5, 4), fig(r.q.p95, 4), fig(r.gainAtF0Db.p5, 3),
                            fig(r.gainAtF0Db.p95, 3)});
        }
        out += "\nTolerances: R " + fig(t.rPercent, 6) + "%, C " + fig(t.cPercent, 6) + "%, " +
               countText(t.samples, "sample") + ", seed " +
               integerText(static_cast<long long>(t.seed)) + "; 5% and 95% of the samples\n" +
               bankTable({{"band", true},
                          {"f0 5%", false},
                          {"f0 95%", false},
                          {"Q 5%", false},
                          {"Q 95%", false},
                          {"dB at target 5%", false},
                          {"95%", false}},
                         rows);
    }

    const auto &parts = s.parts;
    out += "\n" + partsSummary(parts);
    if (s.shared)
        out += ", " + integerText(bank.valuesSaved) + " fewer by sharing capacitors";
    out += "\n";
    out += partsTable(parts, sep);
    return out;
}

} // namespace

int bankCommand(const Invocation &call) {
    Arguments arguments(0);
    auto &app = arguments.app;
    std::string octaveText, firstText, lastText, gainText, qText, crossoverText;
    auto *octaveOption = app.add_option("--octave", octaveText);
    auto *firstOption = app.add_option("--first", firstText);
    auto *lastOption = app.add_option("--last", lastText);
    auto *gainOption = app.add_option("--gain", gainText);
    auto *qOption = app.add_option("--q", qText);
    auto *crossoverOption = app.add_option("--crossover", crossoverText);
    StageOptions stageOptions;
    stageOptions.add(app);
    DesignOptions designOptions;
    designOptions.add(app);
    bool share = false;
    app.add_flag("--share-caps", share);
    RankOptions rankOptions({kMaxError, kMaxDeviation});
    rankOptions.add(app);
    FormatOptions format;
    format.add(app);
    if (const auto status = arguments.parse(call, help(), kUsage))
        return *status;
    if (octaveOption->count() == 0)
        return wrongUsage(kUsage);

    const char sep = call.separator;
    design::BankOptions options;
    {
        const auto b = wholeNumber("--octave", octaveText, sep, 1, 3);
        if (const auto *problem = std::get_if<Problem>(&b))
            return report(*problem);
        options.system = *design::bandSystem(static_cast<int>(std::get<long long>(b)));
    }
    const auto band = [&](std::string_view name, const std::string &text,
                          std::optional<design::Band> &to) -> std::optional<Problem> {
        auto found = design::findBand(options.system, text, sep);
        if (const auto *failure = std::get_if<design::Failure>(&found))
            return Problem{std::string(name) + ": " + failure->message};
        to = std::get<design::Band>(found);
        return std::nullopt;
    };
    if (firstOption->count() > 0)
        if (auto problem = band("--first", firstText, options.first))
            return report(*problem);
    if (lastOption->count() > 0)
        if (auto problem = band("--last", lastText, options.last))
            return report(*problem);
    if (gainOption->count() > 0) {
        const auto gain = limitedValue("--gain", gainText, sep, kRatioLimits);
        if (const auto *problem = std::get_if<Problem>(&gain))
            return report(*problem);
        options.gain = std::get<double>(gain);
    }
    if (qOption->count() > 0 && crossoverOption->count() > 0)
        return report({"--crossover: give either --q or --crossover, not both"});
    if (qOption->count() > 0) {
        const auto q = limitedValue("--q", qText, sep, kRatioLimits);
        if (const auto *problem = std::get_if<Problem>(&q))
            return report(*problem);
        options.q = std::get<double>(q);
    }
    if (crossoverOption->count() > 0) {
        const auto level = design::readValue(crossoverText, sep);
        if (!level)
            return report(
                {"--crossover: " + design::quotedInput(crossoverText) + " is not a number"});
        namespace limits = design::limits;
        if (!limits::within(*level, limits::minCrossoverDb, limits::maxCrossoverDb))
            return report({"--crossover: " + design::quotedInput(crossoverText) + " lies outside " +
                           limitsText({limits::minCrossoverDb, limits::maxCrossoverDb, "dB",
                                       "levels where neighbours can cross"},
                                      sep)});
        options.crossoverDb = *level;
    }
    if (auto problem = stageOptions.read(sep, options))
        return report(*problem);
    if (options.order != 1 || options.filterClass) {
        if (qOption->count() > 0 || crossoverOption->count() > 0)
            return report({std::string(qOption->count() > 0 ? "--q" : "--crossover") +
                           ": a band of several stages (or of a class) has its edges at half "
                           "power on the band edges; leave it out"});
        if (share)
            return report({"--share-caps: works on one stage per band only"});
        if (options.filterClass && options.system == design::BandSystem::HalfOctave)
            return report({"--class: IEC 61260-1 puts half-octave mid-bands between those of "
                           "this bank (1000 G^((2x+1)/4) Hz, none at 1 kHz); use --octave 1 or 3"});
    }
    Rank rank;
    if (auto problem = take(rank, rankOptions.read(sep)))
        return report(*problem);
    if (options.filterClass && rank.byNoise)
        return report({"--rank: a class bank's stages are chosen for their margin to the mask, "
                       "not for noise; leave out --rank noise or --class"});
    if (share && rank.byNoise)
        return report({"--share-caps: capacitor sharing moves bands by their error, which "
                       "--rank noise does not keep; leave out one of them"});
    const bool cascades = options.order != 1 || options.filterClass;
    if (rank.limitOf && (rank.limitOf->option == kMaxError.option) == cascades)
        return report({std::string(rank.limitOf->option) +
                       (cascades ? ": a band of several stages keeps within --max-deviation"
                                 : ": a band of one stage keeps within --max-error")});
    if (auto problem = format.check())
        return report(*problem);

    const auto read = designOptions.read(sep);
    if (const auto *problem = std::get_if<Problem>(&read))
        return report(*problem);
    const auto &settings = std::get<DesignSettings>(read);
    options.search = settings.search;
    options.tolerance = settings.tolerance;
    if (share)
        options.shareCapacitorsWithin = design::kCapacitorSharingLimit;
    if (rank.byNoise) {
        options.rank = design::CascadeRank::Noise;
        (cascades ? options.maxDeviationDb : options.maxError) = rank.limit;
        options.noise = settings.noise;
    }

    const auto designed = design::designBank(options);
    if (const auto *failure = std::get_if<design::Failure>(&designed))
        return report({failure->message});
    const auto &bank = std::get<design::BankDesign>(designed);

    if (format.netlist) {
        put(stdout, design::bankNetlist(bank));
        return kDone;
    }
    const design::PartsList parts = design::partsList(bank);
    if (format.csv) {
        put(stdout, design::partsCsv(parts));
        return kDone;
    }
    // The figures do not depend on the grid; a short one will do.
    const design::BankResponse response =
        design::bankResponse(bank, bank.bands.front().target.f0, bank.bands.back().target.f0, 2);
    const Shown shown{bank, parts, response, settings, share, settings.noise, rank};
    put(stdout, format.json ? json(shown) : text(shown, sep));
    return kDone;
}

} // namespace cli
