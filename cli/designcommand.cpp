// quillane-calc design FREQ GAIN Q [options]: the best designs from preferred
// values, as a table or as JSON.

#include "cli/designoptions.h"
#include "cli/json.h"
#include "cli/noiseoptions.h"
#include "cli/output.h"
#include "cli/rankoptions.h"
#include "design/values.h"

#include <cmath>

namespace cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: quillane-calc design FREQ GAIN Q [options]   (quillane-calc design --help)\n";

std::string help() {
    return std::string("Usage: quillane-calc design FREQ GAIN Q [options]\n"
                       "\n"
                       "The best designs from preferred values for a centre frequency (Hz),\n"
                       "gain and Q, ranked by the largest relative error of the three, then by\n"
                       "the smaller R1 + R2 + R3. Values take SI prefixes and the RKM code\n"
                       "(1k, 4k7, 2n2, 100n) with the decimal separator of your regional\n"
                       "settings. With an op-amp the ranking uses the circuit with it.\n"
                       "FREQ lies within ") +
           limitsText(kFrequencyLimits, '.') + ",\nGAIN and Q within " +
           limitsText(kRatioLimits, '.') + ".\n\n" + DesignOptions::help() +
           "  --rank error|noise  error: the least error first (the default); noise:\n"
           "                      among the designs within --max-error, the least\n"
           "                      output noise over the band first\n"
           "  --max-error P%      for --rank noise (default the best error found plus\n"
           "                      0.5 percentage points)\n" +
           "  --count N           how many designs (default 5); none more than 10% off\n"
           "                      the target is listed\n"
           "  --json              JSON (\".\" and SI base units) instead of a table\n";
}

std::string percentText(double ratio, char separator) {
    return design::figureText(ratio * 100, separator, 3) + "%";
}

std::string toleranceTable(const design::ToleranceReport &r, const design::ToleranceOptions &t,
                           char separator) {
    return "\n" + spreadTable("Tolerances of design 1", t,
                              {{"f0 (Hz)", r.f0, 5},
                               {"gain", r.gain, 5},
                               {"Q", r.q, 5},
                               {"dB at target f0", r.gainAtF0Db, 5}},
                              separator);
}

} // namespace

int designCommand(const Invocation &call) {
    Arguments arguments(3);
    auto &app = arguments.app;
    const auto &positionals = arguments.positionals;
    DesignOptions designOptions;
    designOptions.add(app);
    std::string countText;
    auto *countOption = app.add_option("--count", countText);
    bool json = false;
    app.add_flag("--json", json);
    RankOptions rankOptions({kMaxError});
    rankOptions.add(app);
    if (const auto status = arguments.parse(call, help(), kUsage))
        return *status;

    const char sep = call.separator;
    design::Target target{};
    // The limits the Design Assistant's fields hold these to.
    const char *names[] = {"FREQ", "GAIN", "Q"};
    double *fields[] = {&target.f0, &target.gain, &target.q};
    const Limits *limits[] = {&kFrequencyLimits, &kRatioLimits, &kRatioLimits};
    for (std::size_t i = 0; i < 3; ++i)
        if (auto problem =
                take(*fields[i], limitedValue(names[i], positionals[i], sep, *limits[i])))
            return report(*problem);
    const auto read = designOptions.read(sep);
    if (const auto *problem = std::get_if<Problem>(&read))
        return report(*problem);
    auto settings = std::get<DesignSettings>(read);
    if (countOption->count() > 0)
        if (auto problem =
                take(settings.search.count, wholeNumber("--count", countText, sep, 1, 1000)))
            return report(*problem);
    Rank rank;
    if (auto problem = take(rank, rankOptions.read(sep)))
        return report(*problem);
    design::NoiseOptions noise = settings.noise;
    // The same band for every design, so that their noise compares.
    if (!(noise.from > 0)) {
        noise.from = target.f0 / 10;
        noise.to = target.f0 * 10;
    }
    std::vector<design::Candidate> found;
    std::vector<std::optional<design::NoiseReport>> noises;
    design::QuietCoverage coverage;
    if (rank.byNoise) {
        const auto result = design::quietest(target, settings.search, noise, rank.limit, &coverage);
        if (const auto *failure = std::get_if<design::Failure>(&result))
            return report({failure->message});
        for (const auto &q : std::get<std::vector<design::QuietDesign>>(result)) {
            found.push_back(q.design);
            noises.push_back(q.noise);
        }
    } else {
        const auto result = design::search(target, settings.search);
        if (const auto *failure = std::get_if<design::Failure>(&result))
            return report({failure->message});
        found = std::get<std::vector<design::Candidate>>(result);
        for (const auto &c : found)
            noises.push_back(design::noise(c.parts, settings.search.opamp, noise));
    }
    const auto &opamp = settings.search.opamp;
    std::optional<design::ToleranceReport> spread;
    if (settings.tolerance)
        spread = design::tolerance(found.front().parts, opamp, target.f0, *settings.tolerance);

    std::string out;
    if (json) {
        Json doc;
        doc["target"] = {{"f0_hz", target.f0}, {"gain", target.gain}, {"q", target.q}};
        addDesignSettings(doc, settings);
        doc["rank"] = rank.name();
        if (rank.byNoise) {
            doc["ranked_designs"] = coverage.ranked;
            doc["ranking_capped"] = coverage.capped;
        }
        doc["noise_settings"] = noiseSettingsJson(noise);
        doc["candidates"] = Json::array();
        for (std::size_t i = 0; i < found.size(); ++i) {
            const auto &c = found[i];
            Json item;
            addCandidateJson(item, c);
            // The op-amp limits of these parts: the least GBW that keeps f0
            // and Q within 1%, and the largest output at f0 the slew rate allows.
            const double least = design::leastGbw(c.parts, opamp ? opamp->a0 : 1e5);
            if (std::isfinite(least))
                item["least_gbw_hz"] = least;
            if (c.withOpAmp && opamp->slewRate > 0)
                item["with_opamp"]["slew_limited_peak_v"] =
                    design::slewLimitedAmplitude(opamp->slewRate, c.withOpAmp->f0);
            if (noises[i])
                item["noise"] = noiseJson(*noises[i]);
            doc["candidates"].push_back(item);
        }
        if (spread)
            doc["tolerance"] = toleranceJson(*settings.tolerance, *spread);
        out = doc.dump(2) + "\n";
    } else {
        std::vector<Column> columns = {{"#", false},    {"C", true},  {"R1", true},
                                       {"R2", true},    {"R3", true}, {"f0 (Hz)", false},
                                       {"gain", false}, {"Q", false}, {"error", false}};
        if (opamp) {
            const std::string with = settings.opAmpName.empty() ? "op-amp" : settings.opAmpName;
            columns.insert(columns.end() - 1,
                           {{"f0 " + with, false}, {"gain " + with, false}, {"Q " + with, false}});
        }
        if (rank.byNoise)
            columns.push_back({"noise (uV rms)", false});
        std::vector<std::vector<std::string>> rows;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const auto &c = found[i];
            std::vector<std::string> row = {
                integerText(static_cast<long long>(i + 1)), design::capacitorText(c.parts.c1, sep),
                design::resistorText(c.parts.r1, sep),      design::resistorText(c.parts.r2, sep),
                design::resistorText(c.parts.r3, sep),      design::figureText(c.ideal.f0, sep, 6),
                design::figureText(c.ideal.gain, sep, 4),   design::figureText(c.ideal.q, sep, 4)};
            if (c.withOpAmp) {
                row.push_back(design::figureText(c.withOpAmp->f0, sep, 6));
                row.push_back(design::figureText(c.withOpAmp->gain, sep, 4));
                row.push_back(design::figureText(c.withOpAmp->q, sep, 4));
            }
            row.push_back(percentText(c.error, sep));
            if (rank.byNoise)
                row.push_back(noises[i] ? design::figureText(noises[i]->total * 1e6, sep, 4) : "");
            rows.push_back(std::move(row));
        }
        out = table(columns, rows);
        if (coverage.capped)
            out += "\n" + cappedRankingLine();
        if (spread)
            out += toleranceTable(*spread, *settings.tolerance, sep);
    }
    put(stdout, out);
    return kDone;
}

} // namespace cli
