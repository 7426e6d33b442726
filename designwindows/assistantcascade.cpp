#include "designwindows/assistantcascade.h"

#include "design/circuit.h"
#include "design/search.h"
#include "design/values.h"
#include "designwindows/assistantdetails.h"
#include "designwindows/designoptionspanel.h"
#include "designwindows/detailsview.h"
#include "designwindows/numbertext.h"
#include "designwindows/resultviews.h"
#include "designwindows/stdtext.h"

#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace quillane {
namespace {

const QColor kPrototypeColour(0x6B, 0x72, 0x80);
const QColor kChainColour(0x1F, 0x5F, 0xBF);
const QColor kStageColour(0x2A, 0x9D, 0x8F);

bool sameParts(const SavedParts &a, const design::Parts &b) {
    return a.c == b.c1 && a.r1 == b.r1 && a.r2 == b.r2 && a.r3 == b.r3;
}

double db(double ratio) {
    return 20 * std::log10(ratio);
}

} // namespace

design::CascadeTarget cascadeTarget(const AssistantDocument &d) {
    design::CascadeTarget target;
    if (d.byCentre) {
        const auto edges = design::edgesFromCentre(d.f0, d.bandwidth);
        if (const auto *pair = std::get_if<std::pair<double, double>>(&edges))
            std::tie(target.f1, target.f2) = *pair;
    } else {
        target.f1 = d.f1;
        target.f2 = d.f2;
    }
    target.prototype = {design::Response(d.response), d.order, d.rippleDb, d.halfPowerEdges};
    target.gain = d.gain;
    target.stageOrder = d.stageOrder;
    return target;
}

SavedParts savedParts(const design::Parts &p) {
    return {p.c1, p.r1, p.r2, p.r3};
}

std::vector<SavedParts> chosenStages(const design::CascadeDesign &design) {
    std::vector<SavedParts> stages;
    for (const design::CascadeStage &stage : design.stages)
        stages.push_back(savedParts(stage.design().parts));
    return stages;
}

std::variant<design::CascadeDesign, design::Failure>
designAssistantCascade(const AssistantDocument &document, const std::vector<SavedParts> &keep,
                       char separator, bool *kept) {
    const design::CascadeTarget target = cascadeTarget(document);
    const design::SearchOptions search = searchOptions(document.options, separator);
    design::CascadeOptions byRank;
    if (document.options.rank == DesignOptions::Rank::Noise) {
        byRank.rank = design::CascadeRank::Noise;
        byRank.maxDeviationDb = document.options.maxDeviationDb;
        byRank.noise = noiseOptions(document.options);
    }
    auto designed = design::designCascade(target, search, byRank);
    auto *found = std::get_if<design::CascadeDesign>(&designed);
    if (!found || keep.size() != found->stages.size())
        return designed;
    // The parts kept where a stage's candidates hold them; the chain's
    // figures are those of the combination, so it is designed again with it.
    std::vector<std::size_t> choice;
    bool differs = false;
    for (std::size_t i = 0; i < keep.size(); ++i) {
        const auto &candidates = found->stages[i].candidates;
        const auto at =
            std::find_if(candidates.begin(), candidates.end(),
                         [&](const design::Candidate &c) { return sameParts(keep[i], c.parts); });
        choice.push_back(at == candidates.end() ? found->stages[i].chosen
                                                : std::size_t(at - candidates.begin()));
        differs = differs || choice.back() != found->stages[i].chosen;
    }
    if (kept)
        *kept = differs;
    if (!differs)
        return designed;
    design::CascadeOptions options;
    options.choose = [&choice](const design::CascadeDesign &) { return choice; };
    return design::designCascade(target, search, options);
}

std::vector<double> alternativesNoise(const design::CascadeDesign &design, std::size_t stage,
                                      const design::NoiseOptions &options) {
    // A copy whose pick for the stage moves from one candidate to the next:
    // the chain's figures stay those of the chosen combination, and only the
    // noise, which reads the picks alone, is asked of it.
    design::CascadeDesign chain = design;
    std::vector<double> totals;
    if (stage >= chain.stages.size())
        return totals;
    for (std::size_t k = 0; k < chain.stages[stage].candidates.size(); ++k) {
        chain.stages[stage].chosen = k;
        const auto report = design::cascadeNoise(chain, options);
        totals.push_back(report ? report->total : NAN);
    }
    return totals;
}

StageListing stageListing(const design::CascadeStage &stage, const std::vector<double> &noise,
                          const DesignOptions &options) {
    StageListing listing;
    const std::vector<design::Candidate> &candidates = stage.candidates;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        listing.order.push_back(i);
    if (options.rank != DesignOptions::Rank::Noise || noise.size() != candidates.size() ||
        candidates.empty())
        return listing;
    double best = candidates.front().error;
    for (const design::Candidate &c : candidates)
        best = std::min(best, c.error);
    const double limit = options.maxError.value_or(best + design::kQuietErrorMargin);
    const auto within =
        std::stable_partition(listing.order.begin(), listing.order.end(), [&](std::size_t i) {
            // As the search itself takes a design at its limit.
            return design::withinError(candidates[i].error, limit);
        });
    // Quietest first; a design without a figure after those with one.
    std::stable_sort(listing.order.begin(), within, [&](std::size_t a, std::size_t b) {
        const double na = std::isnan(noise[a]) ? INFINITY : noise[a];
        const double nb = std::isnan(noise[b]) ? INFINITY : noise[b];
        return na != nb ? na < nb : candidates[a].error < candidates[b].error;
    });
    listing.withinLimit = std::size_t(within - listing.order.begin());
    return listing;
}

void addDesignCells(QStringList &texts, std::vector<double> &numbers, const design::Candidate &c,
                    char separator) {
    const design::Figures &shown = c.withOpAmp ? *c.withOpAmp : c.ideal;
    texts << fromStd(design::capacitorText(c.parts.c1, separator))
          << fromStd(design::resistorText(c.parts.r1, separator))
          << fromStd(design::resistorText(c.parts.r2, separator))
          << fromStd(design::resistorText(c.parts.r3, separator))
          << shortNumber(shown.f0, 5, separator) << shortNumber(shown.gain, 4, separator)
          << shortNumber(shown.q, 4, separator);
    numbers.insert(numbers.end(),
                   {c.parts.c1, c.parts.r1, c.parts.r2, c.parts.r3, shown.f0, shown.gain, shown.q});
}

QStringList stageHeadings() {
    // Two lines where one would be wider than the figures beneath.
    return {QStringLiteral("Stage"),        QStringLiteral("Target\nf0 (Hz)"),
            QStringLiteral("Target\nQ"),    QStringLiteral("Peak\ngain"),
            QStringLiteral("Level\nat F0"), QStringLiteral("C"),
            QStringLiteral("R1"),           QStringLiteral("R2"),
            QStringLiteral("R3"),           QStringLiteral("f0 (Hz)"),
            QStringLiteral("Gain"),         QStringLiteral("Q"),
            QStringLiteral("Error\n(dB)")};
}

void fillStageTable(QTableWidget *table, const design::CascadeDesign &design, const QString &opamp,
                    char separator) {
    headFigures(table, 9, opamp);
    std::vector<QStringList> texts;
    std::vector<std::vector<double>> numbers;
    for (std::size_t i = 0; i < design.stages.size(); ++i) {
        const design::CascadeStage &s = design.stages[i];
        QStringList row{
            QString::number(i + 1),
            shortNumber(s.target.f0, 6, separator),
            shortNumber(s.target.q, 4, separator),
            shortNumber(s.target.gain, 4, separator),
            shortNumber(s.levelAtF0, 4, separator),
        };
        std::vector<double> sorted{double(i + 1), s.target.f0, s.target.q, s.target.gain,
                                   s.levelAtF0};
        addDesignCells(row, sorted, s.design(), separator);
        row << shortNumber(s.errorDb, 2, separator);
        sorted.push_back(s.errorDb);
        texts.push_back(row);
        numbers.push_back(sorted);
    }
    fillSortedTable(table, texts, numbers, 0);
}

QString cascadeToleranceTable(const design::CascadeTolerance &report, char separator) {
    return spreadTable({{QStringLiteral("at F0 (dB)"), &report.gainAtF0Db, 3},
                        {QStringLiteral("F1 (Hz)"), &report.f1, 5},
                        {QStringLiteral("F2 (Hz)"), &report.f2, 5},
                        {QStringLiteral("Ripple (dB)"), &report.rippleDb, 2}},
                       separator);
}

QString cascadeDetails(const design::CascadeDesign &d, const AssistantDocument &in,
                       const QString &opampName, bool kept, const design::CascadeTolerance *report,
                       int samples, char separator) {
    const design::CascadeFigures &chain = d.chain;
    const auto number = [separator](double value, int digits) {
        return std::isfinite(value) ? shortNumber(value, digits, separator)
                                    : QStringLiteral("not found");
    };
    // The prototype's level at f below its level at the centre.
    const auto prototypeDrop = [&d](double f) {
        return db(std::abs(design::prototypeTransfer(d, d.f0))) -
               db(std::abs(design::prototypeTransfer(d, f)));
    };
    const auto edge = shortNumber(d.edgeLevelDb, 3, separator);
    QString html = QStringLiteral("<h4>Chain of %1 stages, %2</h4>")
                       .arg(d.stages.size())
                       .arg(opampName.toHtmlEscaped());
    std::vector<QStringList> rows;
    const auto row = [&](const QString &name, const QString &realised, const QString &wanted) {
        rows.push_back({name.toHtmlEscaped(), realised.toHtmlEscaped(), wanted.toHtmlEscaped()});
    };
    row(QStringLiteral("Gain at F0"), number(chain.gainAtF0, 5), number(d.target.gain, 5));
    row(QStringLiteral("F1 (Hz) at %1 dB").arg(edge), number(chain.f1, 6), number(d.target.f1, 6));
    row(QStringLiteral("F2 (Hz) at %1 dB").arg(edge), number(chain.f2, 6), number(d.target.f2, 6));
    const bool chebyshev = d.target.prototype.response == design::Response::Chebyshev;
    row(QStringLiteral("Ripple (dB)"), number(chain.rippleDb, 3),
        chebyshev ? number(d.target.prototype.rippleDb, 3) : QStringLiteral("0"));
    for (const design::Attenuation &a : chain.attenuation)
        row(QStringLiteral("Attenuation at %1 (dB)").arg(frequencyText(a.f, separator, 4)),
            number(a.db, 4), number(prototypeDrop(a.f), 4));
    row(QStringLiteral("Group delay at F0 (ms)"), number(chain.groupDelayAtF0 * 1e3, 4), {});
    html +=
        detailsTable({QString(), QStringLiteral("realised"), QStringLiteral("prototype")}, rows);
    // Which ranking chose the chain, and within what, beside its deviation.
    const QString chosen =
        kept ? QStringLiteral("The stages' designs as chosen, not the chain search's pick.")
        : d.rank == design::CascadeRank::Noise
            ? QStringLiteral("Ranked by noise: the quietest chain within %1 dB of the "
                             "prototype (the closest found lies %2 dB off).")
                  .arg(shortNumber(d.deviationLimitDb, 3, separator),
                       shortNumber(d.leastDeviationDb, 3, separator))
            : QStringLiteral("Ranked by error: the chain closest to the prototype.");
    html += QStringLiteral("<p>Largest deviation from the prototype over F1 to F2: "
                           "%1 dB (every stage's best design alone: %2 dB).<br>%3<br>"
                           "Headroom: the largest level at any stage's output is %4 dB "
                           "relative to the output at F0.</p>")
                .arg(shortNumber(d.deviationDb, 3, separator),
                     shortNumber(d.perStageBestDeviationDb, 3, separator), chosen,
                     shortNumber(d.headroomDb, 3, separator).toHtmlEscaped());

    // The op-amp every stage needs: the most any one asks.
    const double a0 = d.opamp ? d.opamp->a0 : design::OpAmp{}.a0;
    double most = 0;
    std::size_t neediest = 0;
    for (std::size_t i = 0; i < d.stages.size(); ++i)
        if (const double least = design::leastGbw(d.stages[i].design().parts, a0); least > most) {
            most = least;
            neediest = i;
        }
    html += QStringLiteral("<h4>Op-amp</h4><p>");
    if (std::isfinite(most)) {
        html += QStringLiteral("Least GBW for every stage's f0 and Q within 1%: %1 (stage %2)")
                    .arg(frequencyText(most, separator).toHtmlEscaped())
                    .arg(neediest + 1);
        if (d.opamp)
            html += QStringLiteral(" (%1 has %2: %3)")
                        .arg(opampName.toHtmlEscaped(),
                             frequencyText(d.opamp->gbw, separator).toHtmlEscaped(),
                             d.opamp->gbw >= most ? QStringLiteral("enough")
                                                  : QStringLiteral("<b>too slow</b>"));
    } else {
        html += QStringLiteral("No GBW keeps stage %1's f0 and Q within 1% at an open-loop "
                               "gain of %2.")
                    .arg(neediest + 1)
                    .arg(shortNumber(a0, 3, separator));
    }
    html += QStringLiteral("</p>");

    html += QStringLiteral("<h4>Tolerances: R \u00B1%1 %, C \u00B1%2 %, %3 samples</h4>")
                .arg(shortNumber(in.options.rTolerance, 3, separator),
                     shortNumber(in.options.cTolerance, 3, separator))
                .arg(samples);
    html += report ? cascadeToleranceTable(*report, separator)
                   : QStringLiteral("<p>%1</p>").arg(kSpreadPendingText);
    return html;
}

std::pair<double, double> cascadeSweep(const design::CascadeDesign &d) {
    return {std::min(d.f0 / 10, d.target.f1 / 2), std::max(d.f0 * 10, d.target.f2 * 2)};
}

void fillGroupDelay(std::vector<PlotPoint> &points,
                    const std::function<std::complex<double>(double)> &transfer) {
    // A symmetric step a ten-thousandth of f: its error goes as the step
    // squared, far below a pixel even at the sharpest peak a search designs.
    for (PlotPoint &p : points) {
        const double step = p.frequency * 1e-4;
        const std::complex<double> ratio =
            transfer(p.frequency + step) / transfer(p.frequency - step);
        p.delay = -std::arg(ratio) / (2 * std::numbers::pi * 2 * step);
    }
}

std::vector<PlotCurve> cascadeCurves(const design::CascadeDesign &d, const QString &opampName,
                                     int points) {
    const auto [from, to] = cascadeSweep(d);
    const std::vector<design::CascadePoint> response = design::cascadeResponse(d, from, to, points);
    std::vector<PlotPoint> prototype, chain;
    for (const design::CascadePoint &p : response) {
        prototype.push_back({p.f, p.prototypeDb, NAN});
        chain.push_back({p.f, p.levelDb, p.phaseDeg, p.groupDelay});
    }
    fillGroupDelay(prototype, [&d](double f) { return design::prototypeTransfer(d, f); });
    std::vector<PlotCurve> curves;
    curves.push_back(
        {QStringLiteral("Prototype"), kPrototypeColour, std::move(prototype), Qt::DashLine, 1.4});
    curves.push_back(
        {d.opamp ? QStringLiteral("Chain with %1").arg(opampName) : QStringLiteral("Chain"),
         kChainColour, std::move(chain), Qt::SolidLine, 1.9});
    // Each stage on its own, thin, its level and group delay (the chain's
    // is their sum); one legend entry stands for them all.
    curves.push_back({QStringLiteral("Stages"), kStageColour, {}, Qt::SolidLine, 0.9});
    for (std::size_t i = 0; i < d.stages.size(); ++i) {
        std::vector<PlotPoint> stage;
        stage.reserve(response.size());
        const design::Parts &parts = d.stages[i].design().parts;
        const auto transfer = [&](double f) { return design::transfer(parts, f, d.opamp); };
        for (const design::CascadePoint &p : response)
            stage.push_back({p.f, db(std::abs(transfer(p.f))), NAN});
        fillGroupDelay(stage, transfer);
        curves.push_back({QStringLiteral("Stage %1").arg(i + 1), kStageColour, std::move(stage),
                          Qt::SolidLine, 0.9, false});
    }
    return curves;
}

} // namespace quillane
