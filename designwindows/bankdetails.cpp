#include "designwindows/bankdetails.h"

#include "design/values.h"
#include "designwindows/designoptionspanel.h"
#include "designwindows/numbertext.h"
#include "designwindows/stdtext.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

namespace quillane {
namespace {

// The sweep: an octave below the lowest band and two above the highest, where
// the legend then stands clear of the curves; finely enough for Q up to ~50.
constexpr int kSweepPoints = 600;
constexpr double kSweepBelow = 2, kSweepAbove = 4;

const QColor kBandColour(0x5B, 0x8D, 0xD6);
const QColor kEnvelopeColour(0x11, 0x18, 0x27);
const QColor kSumColour(0xC2, 0x41, 0x0C);
const QColor kMaskColour(0x15, 0x80, 0x3D);

const design::Figures &shownFigures(const design::Candidate &c) {
    return c.withOpAmp ? *c.withOpAmp : c.ideal;
}

std::vector<QStringList> bandRows(const BankResult &result, char sep) {
    const design::BankDesign &bank = result.bank;
    const design::BankResponse &response = result.response;
    std::vector<QStringList> rows;
    // Hundredths of a dB: what part tolerances make worth reading.
    const auto db = [sep](double level) {
        return shortNumber(std::round(level * 100) / 100, 6, sep);
    };
    for (std::size_t i = 0; i < bank.bands.size(); ++i) {
        const design::BankBand &band = bank.bands[i];
        QString spread;
        if (band.tolerance)
            spread =
                QStringLiteral("%1 to %2")
                    .arg(db(band.tolerance->gainAtF0Db.p5), db(band.tolerance->gainAtF0Db.p95));
        // A cascade's stages side by side in each cell, in chain order.
        std::vector<const design::Candidate *> stages{&band.design};
        if (band.cascade) {
            stages.clear();
            for (const auto &stage : band.cascade->stages)
                stages.push_back(&stage.design());
        }
        const auto each = [&](const auto &text) {
            QStringList cells;
            for (const design::Candidate *c : stages)
                cells << text(*c);
            return cells.join(QStringLiteral(" / "));
        };
        double worst = 0;
        for (const design::Candidate *c : stages)
            worst = std::max(worst, c->error);
        QString margin, verdict;
        if (band.mask) {
            margin = db(band.mask->marginDb);
            verdict = band.mask->pass ? QStringLiteral("pass") : QStringLiteral("fail");
        }
        rows.push_back(
            {fromStd(band.band.label), shortNumber(band.target.f0, 6, sep),
             each([&](const auto &c) { return fromStd(design::capacitorText(c.parts.c1, sep)); }),
             each([&](const auto &c) { return fromStd(design::resistorText(c.parts.r1, sep)); }),
             each([&](const auto &c) { return fromStd(design::resistorText(c.parts.r2, sep)); }),
             each([&](const auto &c) { return fromStd(design::resistorText(c.parts.r3, sep)); }),
             each([&](const auto &c) { return shortNumber(shownFigures(c).f0, 6, sep); }),
             each([&](const auto &c) { return shortNumber(shownFigures(c).gain, 4, sep); }),
             each([&](const auto &c) { return shortNumber(shownFigures(c).q, 4, sep); }),
             shortNumber(worst * 100, 3, sep) + QStringLiteral(" %"),
             i < response.crossoverDb.size() ? shortNumber(response.crossoverDb[i], 3, sep)
                                             : QString(),
             spread,
             i < result.noise.size() && result.noise[i]
                 ? shortNumber(result.noise[i]->total * 1e6, 4, sep)
                 : QString(),
             margin, verdict});
    }
    return rows;
}

std::vector<QStringList> partRows(const design::PartsList &parts, const QString &opamp, char sep) {
    std::vector<QStringList> rows;
    for (const design::BomLine &line : parts.lines)
        rows.push_back({line.kind == 'R' ? QStringLiteral("Resistor") : QStringLiteral("Capacitor"),
                        fromStd(line.kind == 'R' ? design::resistorText(line.value, sep)
                                                 : design::capacitorText(line.value, sep)),
                        line.series.empty() ? QStringLiteral("fixed") : fromStd(line.series),
                        QString::number(line.count)});
    rows.push_back({QStringLiteral("Op-amp"), opamp, QString(), QString::number(parts.opAmps)});
    return rows;
}

std::vector<PlotCurve> curves(const design::BankDesign &bank,
                              const design::BankResponse &response) {
    std::vector<PlotCurve> curves;
    curves.push_back({QStringLiteral("Bands"), kBandColour, {}, Qt::SolidLine, 1.1});
    for (std::size_t b = 0; b < bank.bands.size(); ++b) {
        PlotCurve curve{fromStd(bank.bands[b].band.label), kBandColour, {}, Qt::SolidLine, 1.1};
        curve.listed = false;
        for (std::size_t i = 0; i < response.f.size(); ++i)
            curve.points.push_back({response.f[i], response.bandDb[b][i], NAN});
        curves.push_back(std::move(curve));
    }
    PlotCurve envelope{QStringLiteral("Envelope"), kEnvelopeColour, {}, Qt::DashLine, 1.6};
    PlotCurve sum{QStringLiteral("Sum"), kSumColour, {}, Qt::SolidLine, 2.0};
    for (std::size_t i = 0; i < response.f.size(); ++i) {
        envelope.points.push_back({response.f[i], response.envelopeDb[i], NAN});
        sum.points.push_back({response.f[i], response.sumDb[i], NAN});
    }
    curves.push_back(std::move(sum));
    curves.push_back(std::move(envelope));
    return curves;
}

// "30 of 30 bands meet class 1; least margin 0.21 dB, 16k at 0.92 fm. ", or
// "The band meets class 1; ..." for a bank of one.
QString classSummary(const design::BankDesign &bank, char sep) {
    if (!bank.filterClass || bank.bands.empty())
        return {};
    std::size_t meet = 0, least = 0;
    for (std::size_t i = 0; i < bank.bands.size(); ++i) {
        meet += bank.bands[i].mask->pass;
        if (bank.bands[i].mask->marginDb < bank.bands[least].mask->marginDb)
            least = i;
    }
    const auto &worst = bank.bands[least];
    const auto two = [sep](double v) { return shortNumber(std::round(v * 100) / 100, 6, sep); };
    const QString meets =
        bank.bands.size() == 1
            ? (meet ? QStringLiteral("The band meets") : QStringLiteral("The band does not meet"))
            : QStringLiteral("%1 of %2 meet")
                  .arg(meet)
                  .arg(countText(qint64(bank.bands.size()), QLatin1String("band")));
    QString text =
        QStringLiteral("%1 class %2; least margin %3 dB, %4 at %5 fm.")
            .arg(meets)
            .arg(int(*bank.filterClass))
            .arg(two(worst.mask->marginDb), fromStd(worst.band.label), two(worst.mask->atRatio));
    if (const auto &yield = bank.classYield)
        text += QStringLiteral(" Class yield %1 %; the worst band, %2, passes in %3 %.")
                    .arg(shortNumber(yield->share * 100, 4, sep),
                         fromStd(bank.bands[yield->worstBand].band.label),
                         shortNumber(*bank.bands[yield->worstBand].classShare * 100, 4, sep));
    return text + QLatin1Char(' ');
}

QString summary(const design::BankDesign &bank, const design::BankResponse &response, char sep) {
    const QString first = fromStd(bank.bands.front().band.label);
    const QString last = fromStd(bank.bands.back().band.label);
    QString summary = classSummary(bank, sep);
    if (bank.bands.front().cascade)
        summary +=
            QStringLiteral("%1 per band, gain %2. ")
                .arg(countText(bank.order, QLatin1String("stage")), shortNumber(bank.gain, 4, sep));
    else
        summary += QStringLiteral("Q %1, gain %2. ")
                       .arg(shortNumber(bank.q, 4, sep), shortNumber(bank.gain, 4, sep));
    if (!response.crossoverDb.empty()) {
        const auto [low, high] =
            std::minmax_element(response.crossoverDb.begin(), response.crossoverDb.end());
        summary += QStringLiteral("Neighbours cross at %1 to %2 dB. ")
                       .arg(shortNumber(*low, 3, sep), shortNumber(*high, 3, sep));
    }
    summary += QStringLiteral("Ripple from %1 to %2: envelope %3 dB, sum of all bands %4 dB.")
                   .arg(first, last, shortNumber(response.envelopeRippleDb, 3, sep),
                        shortNumber(response.sumRippleDb, 3, sep));
    return summary;
}

// The bands whose label or parts differ from the saved ones, counting those
// only one side has.
int differences(const std::vector<BankDocument::SavedBand> &saved, const design::BankDesign &bank) {
    const std::vector<BankDocument::SavedBand> now = savedBands(bank);
    int differ = int(std::max(saved.size(), now.size())) - int(std::min(saved.size(), now.size()));
    for (std::size_t i = 0; i < std::min(saved.size(), now.size()); ++i)
        differ += !(saved[i] == now[i]);
    return differ;
}

// A band's figures, each column of the band table as a number; NaN where the
// table leaves its cell empty (the last band's crossover, a spread without
// tolerances).
struct BandNumbers {
    QString label;
    std::vector<double> values;
};
std::vector<BandNumbers> bandNumbers(const BankResult &result) {
    std::vector<BandNumbers> rows;
    const design::BankDesign &bank = result.bank;
    const auto &crossovers = result.response.crossoverDb;
    for (std::size_t i = 0; i < bank.bands.size(); ++i) {
        const design::BankBand &band = bank.bands[i];
        // A cascade's stages a row each ("1k0 stage 2"), the band's own
        // figures on its first.
        std::vector<std::pair<QString, const design::Candidate *>> stages{
            {fromStd(band.band.label), &band.design}};
        std::vector<double> targets{band.target.f0};
        if (band.cascade) {
            stages.clear();
            targets.clear();
            for (std::size_t s = 0; s < band.cascade->stages.size(); ++s) {
                const auto &stage = band.cascade->stages[s];
                stages.push_back(
                    {QStringLiteral("%1 stage %2").arg(fromStd(band.band.label)).arg(s + 1),
                     &stage.design()});
                targets.push_back(stage.target.f0);
            }
        }
        for (std::size_t s = 0; s < stages.size(); ++s) {
            const design::Candidate &c = *stages[s].second;
            const design::Parts &p = c.parts;
            const design::Figures &f = shownFigures(c);
            const bool first = s == 0;
            rows.push_back(
                {stages[s].first,
                 {targets[s], p.c1, p.r1, p.r2, p.r3, f.f0, f.gain, f.q, c.error,
                  first && i < crossovers.size() ? crossovers[i] : NAN,
                  band.tolerance ? band.tolerance->gainAtF0Db.p5 : NAN,
                  band.tolerance ? band.tolerance->gainAtF0Db.p95 : NAN,
                  first && i < result.noise.size() && result.noise[i] ? result.noise[i]->total
                                                                      : NAN}});
            if (bank.filterClass) {
                rows.back().values.push_back(first ? band.mask->marginDb : NAN);
                rows.back().values.push_back(first ? (band.mask->pass ? 1 : 0) : NAN);
            }
        }
    }
    return rows;
}

} // namespace

QString bandsSheet(const BankResult &result, char sep) {
    QStringList lines{QStringLiteral("Band\tTarget (Hz)\tC (F)\tR1 (ohm)\tR2 (ohm)\tR3 (ohm)\t"
                                     "f0 (Hz)\tGain\tQ\tError (%)\tCrossover (dB)\t"
                                     "At target 5% (dB)\tAt target 95% (dB)\tNoise (V rms)")};
    if (result.bank.filterClass)
        lines.front() += QStringLiteral("\tMargin (dB)\tMeets class (1 or 0)");
    for (const BandNumbers &row : bandNumbers(result)) {
        QStringList cells{row.label};
        for (std::size_t c = 0; c < row.values.size(); ++c)
            cells << sheetNumber(c == 8 ? row.values[c] * 100 : row.values[c], sep);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString partsSheet(const BankResult &result, const QString &opamp, char sep) {
    QStringList lines{QStringLiteral("Part\tValue (ohm or F)\tSeries\tCount")};
    for (const design::BomLine &line : result.parts.lines)
        lines << QStringList{line.kind == 'R' ? QStringLiteral("Resistor")
                                              : QStringLiteral("Capacitor"),
                             sheetNumber(line.value, sep),
                             line.series.empty() ? QStringLiteral("fixed") : fromStd(line.series),
                             QString::number(line.count)}
                     .join(QLatin1Char('\t'));
    lines << QStringList{QStringLiteral("Op-amp"), opamp, QString(),
                         QString::number(result.parts.opAmps)}
                 .join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QByteArray bandsCsv(const BankResult &result) {
    QByteArray csv = "band,f0_target_hz,c_farad,r1_ohm,r2_ohm,r3_ohm,f0_hz,gain,q,error,"
                     "crossover_db,at_target_p5_db,at_target_p95_db,noise_v_rms";
    csv += result.bank.filterClass ? ",margin_db,meets_class\n" : "\n";
    for (const BandNumbers &row : bandNumbers(result)) {
        csv += row.label.toUtf8();
        for (const double value : row.values)
            csv += ',' + (std::isfinite(value) ? exactNumber(value) : QByteArray());
        csv += '\n';
    }
    return csv;
}

BankNoise bankNoise(const BankDocument &d) {
    return {noiseOptions(d.options), d.options.rank == DesignOptions::Rank::Noise,
            d.options.maxError, d.options.maxDeviationDb};
}

std::variant<BankResult, design::Failure> designBankResult(const design::BankOptions &options,
                                                           const BankNoise &noise) {
    QElapsedTimer clock;
    clock.start();
    // By noise the engine chooses every band (a class keeps to its mask);
    // sharing capacitors would undo the choice.
    design::BankOptions first = options;
    if (noise.quietest && !options.filterClass) {
        first.rank = design::CascadeRank::Noise;
        first.maxError = noise.maxError;
        first.maxDeviationDb = noise.maxDeviationDb;
        first.noise = noise.options;
        first.shareCapacitorsWithin.reset();
    }
    auto designed = design::designBank(first);
    if (auto *failure = std::get_if<design::Failure>(&designed))
        return std::move(*failure);
    BankResult result;
    result.bank = std::get<design::BankDesign>(std::move(designed));
    result.noise = design::bankNoise(result.bank, noise.options);
    result.parts = design::partsList(result.bank);
    result.response =
        design::bankResponse(result.bank, result.bank.bands.front().target.f0 / kSweepBelow,
                             result.bank.bands.back().target.f0 * kSweepAbove, kSweepPoints);
    result.milliseconds = double(clock.nsecsElapsed()) / 1e6;
    return result;
}

std::vector<PlotCurve> maskCurves(const design::BankDesign &bank, std::size_t index) {
    if (!bank.filterClass || index >= bank.bands.size())
        return {};
    const design::BankBand &band = bank.bands[index];
    const double fm = band.band.f;
    const double top = 20 * std::log10(std::abs(design::bandTransfer(band, fm, bank.opamp)));
    const auto outline = design::maskOutline(*bank.filterClass, int(bank.system));
    const QString name = QStringLiteral("Class %1 limits, %2")
                             .arg(int(*bank.filterClass))
                             .arg(fromStd(band.band.label));
    // The least attenuation allowed is the highest level, the most the
    // lowest; the lowest exists only within the band's edges.
    PlotCurve upper{name, kMaskColour, {}, Qt::DashLine, 1.4};
    PlotCurve lower{name, kMaskColour, {}, Qt::DashLine, 1.4};
    lower.listed = false;
    for (const design::MaskBreakpoint &point : outline) {
        upper.points.push_back({point.w * fm, top - point.minDb, NAN});
        if (std::isfinite(point.maxDb))
            lower.points.push_back({point.w * fm, top - point.maxDb, NAN});
    }
    return {std::move(upper), std::move(lower)};
}

std::vector<BankDocument::SavedBand> savedBands(const design::BankDesign &bank) {
    std::vector<BankDocument::SavedBand> bands;
    for (const design::BankBand &band : bank.bands) {
        const design::Parts &p = band.design.parts;
        BankDocument::SavedBand saved{fromStd(band.band.label), {p.c1, p.r1, p.r2, p.r3}, {}};
        if (band.cascade)
            for (const design::Parts *stage : design::bandStages(band))
                saved.stages.push_back({stage->c1, stage->r1, stage->r2, stage->r3});
        bands.push_back(std::move(saved));
    }
    return bands;
}

BankView bankView(const BankResult &result, const BankDocument &inputs,
                  const std::optional<std::vector<BankDocument::SavedBand>> &saved, char sep) {
    const design::BankDesign &bank = result.bank;
    const design::PartsList &parts = result.parts;
    BankView view;
    view.bandRows = bandRows(result, sep);
    for (const BandNumbers &row : bandNumbers(result)) {
        // The band by its centre; its spread by the lower end; then the
        // noise and a class's margin and verdict.
        const std::vector<double> &v = row.values;
        std::vector<double> sort{v[0]};
        sort.insert(sort.end(), v.begin(), v.begin() + 11);
        sort.insert(sort.end(), v.begin() + 12, v.end());
        view.bandSort.push_back(std::move(sort));
    }
    for (const design::BomLine &line : parts.lines)
        view.partSort.push_back({NAN, line.value, NAN, double(line.count)});
    view.partSort.push_back({NAN, NAN, NAN, double(parts.opAmps)});
    view.partRows =
        partRows(parts, bank.opamp ? opAmpName(inputs.options, sep) : QStringLiteral("any"), sep);
    view.totals = QStringLiteral("%1, %2, %3; %4 to buy")
                      .arg(countText(parts.resistors, QLatin1String("resistor")),
                           countText(parts.capacitors, QLatin1String("capacitor")),
                           countText(parts.opAmps, QLatin1String("op-amp")),
                           countText(parts.distinctValues, QLatin1String("value")));
    if (inputs.shareWithinPercent)
        view.totals += QStringLiteral(", %1 fewer by sharing capacitors").arg(bank.valuesSaved);
    view.totals += QLatin1Char('.');
    view.curves = curves(bank, result.response);
    view.summary = summary(bank, result.response, sep);
    static const char *const systems[] = {"Octave", "Half-octave", "Third-octave"};
    const QString width =
        inputs.q ? QStringLiteral("Q %1").arg(shortNumber(*inputs.q, 6, sep))
                 : QStringLiteral("Q %1, crossing at %2 dB")
                       .arg(shortNumber(bank.q, 4, sep), shortNumber(inputs.crossoverDb, 6, sep));
    view.caption =
        QStringLiteral("Filter Bank. Target: %1 bank, %2 to %3, %4, gain %5, %6. "
                       "Parts: %7; %8")
            .arg(QLatin1String(systems[std::clamp(inputs.system, 1, 3) - 1]),
                 fromStd(bank.bands.front().band.label), fromStd(bank.bands.back().band.label),
                 countText(qint64(bank.bands.size()), QLatin1String("band")),
                 shortNumber(bank.gain, 6, sep), width, partsChoiceText(inputs.options, sep),
                 view.totals);

    double worst = 0;
    for (const design::BankBand &band : bank.bands)
        worst = std::max(worst, band.design.error);
    view.status = QStringLiteral("%1 designed in %2 ms; the worst is %3 off its target.")
                      .arg(countText(qint64(bank.bands.size()), QLatin1String("band")),
                           shortNumber(result.milliseconds, 3, sep),
                           shortNumber(worst * 100, 3, sep) + QStringLiteral(" %"));
    if (inputs.options.rank == DesignOptions::Rank::Noise && !bank.bands.front().cascade) {
        view.status += QStringLiteral(" Each band has its quietest design within the error limit.");
        const auto capped = std::count_if(bank.bands.begin(), bank.bands.end(),
                                          [](const auto &band) { return band.rankingCapped; });
        if (capped > 0)
            view.status += cappedRankingText(capped);
    } else if (bank.bands.front().cascade &&
               bank.bands.front().cascade->rank == design::CascadeRank::Noise)
        view.status +=
            inputs.options.maxDeviationDb
                ? QStringLiteral(" Each band has its quietest chain within %1 dB of the prototype.")
                      .arg(shortNumber(*inputs.options.maxDeviationDb, 3, sep))
                : QStringLiteral(" Each band has its quietest chain within %1 dB of the "
                                 "least deviation.")
                      .arg(shortNumber(design::kQuietDeviationMarginDb, 3, sep));
    if (saved && !saved->empty())
        if (const int differ = differences(*saved, bank); differ > 0)
            view.status +=
                QStringLiteral(" %1 %2 from the parts saved in the file; "
                               "the table shows the new design.")
                    .arg(countText(differ, QLatin1String("band")),
                         differ == 1 ? QStringLiteral("differs") : QStringLiteral("differ"));
    return view;
}

} // namespace quillane
