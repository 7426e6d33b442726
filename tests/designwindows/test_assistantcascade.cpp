// The Design Assistant's cascades, driven as a user does on a real X server
// with the real main window as host: the Order and Response controls and the
// band they ask for, the stage table and each stage's designs, the plot of
// prototype, chain and stages, the details, a save and open of a cascade, a
// file from before cascades, and bad input.

#include "app/appsetup.h"
#include "app/mainwindow.h"
#include "design/cascade.h"
#include "design/circuit.h"
#include "design/netlist.h"
#include "design/noise.h"
#include "design/search.h"
#include "design/series.h"
#include "design/values.h"
#include "designwindows/assistantcascade.h"
#include "designwindows/assistantfile.h"
#include "designwindows/designassistant.h"
#include "designwindows/numbertext.h"
#include "designwindows/plotwidget.h"
#include "designwindows/resultviews.h"
#include "designwindows/windowsettings.h"
#include "tests/designwindows/windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>
#include <array>
#include <cmath>
#include <set>

using quillane::DesignAssistant;
using quillane::testing::localised;
using quillane::testing::separator;

namespace {

// A cascade as the window saves one: order 3, Chebyshev, the octave band at
// 1 kHz, its stages in an order of their own with parts chosen.
QByteArray cascadeFile() {
    return R"({"format": 1, "kind": "design", "inputs": {
        "f0_hz": 1000, "gain": 1, "q": 4, "resistor_series": "E24",
        "r_min_ohm": 1000, "r_max_ohm": 1000000,
        "capacitor": {"series": "E6", "min_farad": 1e-10, "max_farad": 1e-6},
        "opamp": {"ideal": true}, "r_tolerance_percent": 1, "c_tolerance_percent": 5,
        "order": 3, "response": "chebyshev", "ripple_db": 1, "edges_at": "half_power",
        "band": "edges", "f1_hz": 707.946, "f2_hz": 1412.538, "bandwidth_hz": 700,
        "stage_order": [3, 1, 2]},
        "stages": [{"c_farad": 1e-8, "r1_ohm": 1e4, "r2_ohm": 1e3, "r3_ohm": 1e5}, {"c_farad": 1e-8, "r1_ohm": 2e4, "r2_ohm": 1e3, "r3_ohm": 1e5}, {"c_farad": 1e-8, "r1_ohm": 3e4, "r2_ohm": 1e3, "r3_ohm": 1e5}]})";
}

// The NE5532's noise, over the cascade's own band (F1 / 10 to 10 F2).
design::NoiseOptions ne5532Noise() {
    const design::OpAmpModel *model = design::findOpAmp("NE5532");
    design::NoiseOptions options;
    options.opamp = {model->en, model->in, model->fc};
    return options;
}

// The chain's integrated output noise with `parts`, one of stage `stage`'s
// candidates, in that stage and the other stages as chosen.
double chainNoiseWith(design::CascadeDesign cascade, std::size_t stage,
                      const design::Parts &parts) {
    auto &candidates = cascade.stages[stage].candidates;
    const auto at = std::find_if(candidates.begin(), candidates.end(), [&](const auto &c) {
        return c.parts.c1 == parts.c1 && c.parts.r1 == parts.r1 && c.parts.r2 == parts.r2 &&
               c.parts.r3 == parts.r3;
    });
    if (at == candidates.end())
        return NAN;
    cascade.stages[stage].chosen = std::size_t(at - candidates.begin());
    const auto report = design::cascadeNoise(cascade, ne5532Noise());
    return report ? report->total : NAN;
}

bool sameParts(const design::Parts &a, const design::Parts &b) {
    return a.c1 == b.c1 && a.r1 == b.r1 && a.r2 == b.r2 && a.r3 == b.r3;
}

// Each stage's chosen parts in chain order, as C, R1, R2, R3.
std::vector<std::array<double, 4>> chosenParts(const design::CascadeDesign &cascade) {
    std::vector<std::array<double, 4>> parts;
    for (const design::CascadeStage &stage : cascade.stages) {
        const design::Parts &p = stage.design().parts;
        parts.push_back({p.c1, p.r1, p.r2, p.r3});
    }
    return parts;
}

} // namespace

class TestAssistantCascade : public quillane::testing::WindowFixture<DesignAssistant> {
    Q_OBJECT
    QTableWidget *designs() const { return control<QTableWidget>(QStringLiteral("candidates")); }
    QTableWidget *stages() const { return control<QTableWidget>(QStringLiteral("stages")); }
    void choose(const char *name, const QString &item) {
        QComboBox *box = combo(name);
        const int index = box->findText(item, Qt::MatchStartsWith);
        QVERIFY2(index >= 0, qPrintable(item));
        box->setCurrentIndex(index);
        QVERIFY(settled());
    }

    // The Butterworth octave band at 1 kHz, in three stages.
    void octaveCascade() {
        choose("order", QStringLiteral("3"));
        retype(field("f1"), localised(QStringLiteral("707.946")));
        retype(field("f2"), localised(QStringLiteral("1412.538")));
        QVERIFY(m_window->cascade());
    }

    static QStringList tableTexts(const QTableWidget *table) {
        QStringList texts;
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                texts << table->item(r, c)->text();
        return texts << QString::number(table->currentRow());
    }

    // What the window shows: its inputs, its stages and designs, the chain.
    QStringList shown() const {
        QStringList texts;
        for (QLineEdit *edit : m_window->findChildren<QLineEdit *>())
            // An unused field shows what its neighbours give, or nothing.
            texts << edit->objectName() + (edit->isEnabled() ? QLatin1Char('=') + edit->text()
                                                             : QStringLiteral(" unused"));
        for (QComboBox *box : m_window->findChildren<QComboBox *>())
            texts << box->objectName() + QLatin1Char('=') + box->currentText();
        texts << tableTexts(designs());
        if (m_window->findChild<QTableWidget *>(QStringLiteral("stages")))
            texts << tableTexts(stages());
        texts << control<QTextBrowser>(QStringLiteral("details"))->toPlainText();
        return texts;
    }

    // The octave cascade from E96 resistors with the NE5532: its stages'
    // designs lie close in error and far apart in noise.
    void noisyOctaveCascade() {
        choose("resistor_series", QStringLiteral("E96"));
        choose("opamp", QStringLiteral("NE5532"));
        octaveCascade();
    }

    // The splitter between the stages and their designs, and the stages' share of it.
    QSplitter *stagePane() const { return qobject_cast<QSplitter *>(stages()->parentWidget()); }
    double stageShare() const {
        const QList<int> sizes = stagePane()->sizes();
        return double(sizes[0]) / (sizes[0] + sizes[1]);
    }

    // Drags the handle of `splitter` `by` pixels down (up where negative), as
    // a user does.
    static void dragHandle(QSplitter *splitter, int by) {
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint middle = handle->rect().center();
        const QPoint to = middle + QPoint(0, by);
        QTest::mousePress(handle, Qt::LeftButton, {}, middle);
        QTest::mouseMove(handle, to);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    }

    // Closes the window, its changes set aside; the share it kept under `key`.
    std::optional<double> closedShare(const char *key) {
        m_answer = quillane::DocumentWindow::Answer::Discard;
        m_window->close();
        if (!QTest::qWaitFor([this] { return !m_window; }))
            return std::nullopt;
        return quillane::WindowSettings(QStringLiteral("design")).share(key);
    }

    // The noise column's text at list index `i` of the designs.
    QString noiseCell(std::size_t i) const {
        return designs()->item(quillane::rowOfListIndex(designs(), int(i)), 8)->text();
    }

    static double number(const QString &text) {
        const QByteArray bytes = text.toUtf8();
        return design::readValue(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                 separator())
            .value_or(NAN);
    }

  private slots:
    // By noise, a stage's candidates within the error limit are those the
    // search itself keeps: one whose error is the limit but for its last bit
    // is within, either way it rounds.
    void stageListingTakesTheLimitAsTheSearchDoes() {
        design::CascadeStage stage{};
        for (const double error : {0.02, 0.10000000000000009, 0.0999999999999999, 0.2}) {
            design::Candidate c{};
            c.error = error;
            stage.candidates.push_back(c);
        }
        QVERIFY(design::withinError(stage.candidates[1].error, 0.1));
        quillane::DesignOptions options;
        options.rank = quillane::DesignOptions::Rank::Noise;
        options.maxError = 0.1;
        const auto listing = quillane::stageListing(stage, {3e-6, 2e-6, 1e-6, 0.5e-6}, options);
        QCOMPARE(listing.withinLimit, std::size_t(3));
        QCOMPARE(listing.order, (std::vector<std::size_t>{2, 1, 0, 3}));
    }

    // Order 1 is the single stage; a cascade takes the band that stage had
    // (f0, and f0 / Q wide) and uses no Q; back at 1 the single stage is the
    // one it was, designs and all.
    void orderOneIsTheSingleStage() {
        QVERIFY(openWindow());
        QCOMPARE(combo("order")->currentText(), QStringLiteral("1"));
        for (const char *unused : {"f1", "f2", "bandwidth", "ripple"})
            QVERIFY2(!field(unused)->isEnabled(), unused);
        QVERIFY(!combo("response")->isEnabled());
        QVERIFY(!m_window->findChild<QTableWidget *>(QStringLiteral("stages")));
        const QStringList single = shown();
        const auto best = m_window->candidates().front().parts;

        choose("order", QStringLiteral("4"));
        QVERIFY(m_window->cascade());
        QVERIFY(!field("q")->isEnabled());
        QCOMPARE(field("q")->text(), QString());
        QVERIFY(!field("f0")->isEnabled());
        QCOMPARE(field("f0")->text(), QStringLiteral("1000"));
        QCOMPARE(field("bandwidth")->text(), QStringLiteral("250"));
        const double f1 = number(field("f1")->text()), f2 = number(field("f2")->text());
        QVERIFY(std::abs(std::sqrt(f1 * f2) / 1000 - 1) < 1e-6);
        QVERIFY(std::abs((f2 - f1) / 250 - 1) < 1e-6);
        QCOMPARE(m_window->cascade()->stages.size(), std::size_t(4));
        QVERIFY(stages()->isVisibleTo(m_window));
        QCOMPARE(stages()->rowCount(), 4);
        QVERIFY(m_window->isModified());

        choose("order", QStringLiteral("1"));
        QVERIFY(!m_window->cascade());
        QVERIFY(!stages()->isVisibleTo(m_window));
        QCOMPARE(shown().mid(0, single.size() - 1), single.mid(0, single.size() - 1));
        QCOMPARE(m_window->candidates().front().parts.r1, best.r1);
        QVERIFY(status().contains(QStringLiteral("designs, best first")));
    }

    void handedOverBand_data() {
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("byCentre");
        QTest::addColumn<double>("first");  // F1, or f0 by the centre or of one stage
        QTest::addColumn<double>("second"); // F2, or the bandwidth, or one stage's Q
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QString>("secondText");
        // The third octave at 1.25 kHz of base ten, as a bank hands it over.
        const double f0 = 1000 * std::pow(10.0, 0.1), f1 = f0 / std::pow(10.0, 0.05),
                     f2 = f0 * std::pow(10.0, 0.05);
        QTest::newRow("cascade by edges") << 2 << false << f1 << f2 << "1.12202k"
                                          << "1.41254k";
        QTest::newRow("cascade by centre") << 4 << true << f0 << f2 - f1 << "1.25893k"
                                           << "290.519";
        // Its Q as the bank's crossover level gives it.
        QTest::newRow("one stage") << 1 << false << f0 << 4.33336552996935 << "1.25893k"
                                   << "4.33337";
        QTest::newRow("typed to seven digits") << 3 << false << 707.946 << 1412.538 << "707.946"
                                               << "1.412538k";
    }

    // A band handed over (from the Filter Bank, a file) shows its frequencies
    // as a user types them, to six digits, or as typed where they were; the
    // design is on the band's very edges, and so is a file saved of it.
    void handedOverBand() {
        QFETCH(int, order);
        QFETCH(bool, byCentre);
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(QString, firstText);
        QFETCH(QString, secondText);
        QVERIFY(openWindow());
        quillane::AssistantDocument document;
        document.order = order;
        document.byCentre = byCentre;
        (order == 1 || byCentre ? document.f0 : document.f1) = first;
        (order == 1 ? document.q : byCentre ? document.bandwidth : document.f2) = second;
        QVERIFY(m_window->startFrom(quillane::assistantBody(document)));
        QVERIFY(settled());
        const char *names[2] = {"f1", "f2"};
        if (order == 1 || byCentre)
            names[0] = "f0", names[1] = order == 1 ? "q" : "bandwidth";
        QCOMPARE(field(names[0])->text(), localised(firstText));
        QCOMPARE(field(names[1])->text(), localised(secondText));
        const auto in = m_window->inputs();
        QVERIFY(in);
        if (order == 1) {
            QCOMPARE(in->f0, first);
            QCOMPARE(in->q, second);
            QCOMPARE(m_window->candidates().size(), std::size_t(12));
            return;
        }
        QVERIFY(m_window->cascade());
        const design::CascadeTarget &target = m_window->cascade()->target;
        if (byCentre) {
            QCOMPARE(in->f0, first);
            QCOMPARE(in->bandwidth, second);
        } else {
            QCOMPARE(in->f1, first);
            QCOMPARE(in->f2, second);
            QCOMPARE(target.f1, first);
            QCOMPARE(target.f2, second);
        }
        const auto saved = savedJson(QStringLiteral("band"));
        QVERIFY(saved);
        const QJsonObject inputs = saved->value(QStringLiteral("inputs")).toObject();
        QCOMPARE(inputs.value(byCentre ? "f0_hz" : "f1_hz").toDouble(), first);
        QCOMPARE(inputs.value(byCentre ? "bandwidth_hz" : "f2_hz").toDouble(), second);
    }

    // Of a band handed over, the edge the user edits is what they typed and
    // the other stays the band's; typed again as it shows, an edge is what
    // it shows. Carried to the centre and width, and to one stage's f0 and
    // Q, the band is the same.
    void editingOneEdge() {
        QVERIFY(openWindow());
        const double f0 = 1000 * std::pow(10.0, 0.1), f1 = f0 / std::pow(10.0, 0.05),
                     f2 = f0 * std::pow(10.0, 0.05);
        quillane::AssistantDocument document;
        document.order = 2;
        document.f1 = f1;
        document.f2 = f2;
        QVERIFY(m_window->startFrom(quillane::assistantBody(document)));
        QVERIFY(settled());
        retype(field("f2"), localised(QStringLiteral("1.5k")));
        QCOMPARE(m_window->inputs()->f2, 1500.0);
        QCOMPARE(m_window->inputs()->f1, f1);
        QCOMPARE(m_window->cascade()->target.f1, f1);
        QCOMPARE(field("f1")->text(), localised(QStringLiteral("1.12202k")));
        retype(field("f1"), field("f1")->text());
        QCOMPARE(m_window->inputs()->f1, 1122.02);

        m_answer = quillane::DocumentWindow::Answer::Discard;
        QVERIFY(m_window->startFrom(quillane::assistantBody(document)));
        QVERIFY(settled());
        choose("band_by", QStringLiteral("Centre"));
        QVERIFY(std::abs(m_window->inputs()->f0 / f0 - 1) < 1e-15);
        QVERIFY(std::abs(m_window->inputs()->bandwidth / (f2 - f1) - 1) < 1e-15);
        const design::CascadeTarget &target = m_window->cascade()->target;
        QVERIFY(std::abs(target.f1 / f1 - 1) < 1e-14);
        QVERIFY(std::abs(target.f2 / f2 - 1) < 1e-14);
        // To one stage: its f0 and Q those of the band, not of their digits.
        choose("order", QStringLiteral("1"));
        QVERIFY(std::abs(m_window->inputs()->f0 / f0 - 1) < 1e-14);
        QVERIFY2(std::abs(m_window->inputs()->q / (f0 / (f2 - f1)) - 1) < 1e-14,
                 qPrintable(QString::number(m_window->inputs()->q, 'g', 17)));
    }

    // The stages are the exact bandpass's pole pairs, in chain order by
    // rising Q; each row holds its target, its parts and what they realise.
    void butterworthOctaveStages() {
        QVERIFY(openWindow());
        octaveCascade();
        const struct {
            double f0, q;
        } expected[] = {{1000.00, 1.419}, {737.29, 2.971}, {1356.31, 2.971}};
        const auto &cascade = *m_window->cascade();
        QCOMPARE(stages()->rowCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(std::abs(cascade.stages[std::size_t(i)].exact.f0 - expected[i].f0) < 0.01);
            QVERIFY(std::abs(cascade.stages[std::size_t(i)].exact.q - expected[i].q) < 0.001);
            QVERIFY(std::abs(number(stages()->item(i, 1)->text()) - expected[i].f0) < 0.01);
            QVERIFY(std::abs(number(stages()->item(i, 2)->text()) - expected[i].q) < 0.001);
            const auto &parts = cascade.stages[std::size_t(i)].design().parts;
            QCOMPARE(stages()->item(i, 6)->text(),
                     QString::fromStdString(design::resistorText(parts.r1, separator())));
        }
        // The first stage's designs beneath, its pick chosen.
        QCOMPARE(stages()->currentRow(), 0);
        QCOMPARE(m_window->candidates().size(), cascade.stages[0].candidates.size());
        QCOMPARE(m_window->chosen()->parts.r2, cascade.stages[0].design().parts.r2);
        QVERIFY(control<QLabel>(QStringLiteral("designs_title"))->text().contains("stage 1"));
        QVERIFY(status().contains(QStringLiteral("3 stages")));

        // The chain's figures, with the tolerance spread once it is drawn.
        const QString details = control<QTextBrowser>("details")->toPlainText();
        for (const char *part :
             {"Gain at F0", "F1 (Hz)", "F2 (Hz)", "Ripple", "Attenuation at",
              "deviation from the prototype", "Headroom", "Least GBW", "worst high"})
            QVERIFY2(details.contains(QLatin1String(part)), part);

        // The plot: the exact prototype, the chain, one thin curve per stage
        // and the chain's spread.
        QStringList names;
        for (const quillane::PlotCurve &curve : plot()->curves())
            names << curve.name;
        QCOMPARE(names,
                 (QStringList{"Prototype", "Chain", "Stages", "Stage 1", "Stage 2", "Stage 3"}));
        const auto &chain = plot()->curves()[1].points;
        const auto &prototype = plot()->curves()[0].points;
        for (std::size_t i : {std::size_t(0), chain.size() / 2, chain.size() - 1}) {
            const double f = chain[i].frequency;
            QCOMPARE(chain[i].level,
                     20 * std::log10(std::abs(design::cascadeTransfer(cascade, f))));
            QCOMPARE(prototype[i].level,
                     20 * std::log10(std::abs(design::prototypeTransfer(cascade, f))));
        }
        const auto &third = plot()->curves()[5].points;
        QCOMPARE(third[10].level,
                 20 * std::log10(std::abs(design::transfer(cascade.stages[2].design().parts,
                                                           third[10].frequency, std::nullopt))));
        QCOMPARE(plot()->bands().size(), std::size_t(1));
        QCOMPARE(plot()->markers().size(), std::size_t(2));
        QCOMPARE(plot()->markers()[0].frequency, cascade.chain.f1);
    }

    // Another stage lists its designs; another design of it designs the
    // chain again with it, the other stages' parts kept, and is what the main
    // window takes.
    void choosingAnAlternative() {
        QVERIFY(openWindow());
        octaveCascade();
        const auto before = *m_window->cascade();
        stages()->setCurrentCell(2, 0);
        QCOMPARE(m_window->chosenStage(), 2);
        QVERIFY(control<QLabel>(QStringLiteral("designs_title"))->text().contains("stage 3"));
        QCOMPARE(m_window->candidates().front().parts.r1,
                 before.stages[2].candidates.front().parts.r1);

        const std::size_t other = before.stages[2].chosen == 3 ? 4 : 3;
        const auto picked = before.stages[2].candidates[other].parts;
        designs()->setCurrentCell(int(other), 0);
        QVERIFY(settled());
        const auto &after = *m_window->cascade();
        QCOMPARE(after.stages[2].design().parts.r1, picked.r1);
        QCOMPARE(after.stages[2].design().parts.r3, picked.r3);
        for (std::size_t i : {std::size_t(0), std::size_t(1)})
            QCOMPARE(after.stages[i].design().parts.r1, before.stages[i].design().parts.r1);
        // The chain search's pick was the best there is.
        QVERIFY(after.deviationDb >= before.deviationDb - 1e-12);
        QCOMPARE(m_window->chosenStage(), 2);
        QCOMPARE(designs()->currentRow(), int(other));
        QCOMPARE(stages()->item(2, 6)->text(),
                 QString::fromStdString(design::resistorText(picked.r1, separator())));
        QVERIFY(m_window->isModified());

        QTest::mouseClick(control<QPushButton>("use_in_main"), Qt::LeftButton);
        QCOMPARE(number(mainField(4)->text()) * 1000, picked.r1);
        QCOMPARE(number(mainField(6)->text()) * 1000, picked.r3);
        QVERIFY(m_window->partsText().contains(QStringLiteral("Stage 3")));
    }

    // A stage's designs show the chain's noise with each in its stage: the
    // figure the engine gives for those parts, the chain's own for the
    // chosen one, and what the chain has once another is chosen. While the
    // chain is designed again, another stage's designs show none.
    void stageDesignsShowTheChainsNoise() {
        QVERIFY(openWindow());
        noisyOctaveCascade();
        stages()->setCurrentCell(1, 0); // a stage before it and one after
        QCOMPARE(m_window->chosenStage(), 1);
        QVERIFY(settled()); // its designs' noise, worked out as it is first shown
        const design::CascadeDesign cascade = *m_window->cascade();
        const auto candidates = m_window->candidates();
        const auto totals = m_window->noiseTotals();
        QCOMPARE(totals.size(), candidates.size());
        std::set<double> distinct;
        std::size_t chosen = candidates.size(), quietest = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const double want = chainNoiseWith(cascade, 1, candidates[i].parts);
            QVERIFY2(
                std::abs(totals[i] / want - 1) < 1e-12,
                qPrintable(QStringLiteral("%1: %2 against %3").arg(i).arg(totals[i]).arg(want)));
            QCOMPARE(noiseCell(i), quillane::shortNumber(want * 1e6, 4, separator()));
            distinct.insert(std::round(want * 1e9));
            if (sameParts(candidates[i].parts, cascade.stages[1].design().parts))
                chosen = i;
            if (totals[i] < totals[quietest])
                quietest = i;
        }
        QVERIFY2(distinct.size() > 2, "the stage's designs differ too little in noise");
        QVERIFY(chosen < candidates.size());
        QVERIFY(m_window->cascadeNoise());
        QCOMPARE(totals[chosen], m_window->cascadeNoise()->total);

        // The quietest chosen: the chain's noise is what its row said.
        const std::size_t other = quietest != chosen ? quietest : (chosen + 1) % candidates.size();
        const double promised = totals[other];
        designs()->setCurrentCell(quillane::rowOfListIndex(designs(), int(other)), 0);
        QVERIFY(m_window->isBusy());
        stages()->setCurrentCell(0, 0);
        QCOMPARE(m_window->chosenStage(), 0);
        for (std::size_t i = 0; i < m_window->candidates().size(); ++i)
            QCOMPARE(noiseCell(i), QString());
        QVERIFY(settled());
        QVERIFY(sameParts(m_window->cascade()->stages[1].design().parts, candidates[other].parts));
        QVERIFY(std::abs(m_window->cascadeNoise()->total / promised - 1) < 1e-12);
        QCOMPARE(m_window->chosenStage(), 0);
        for (std::size_t i = 0; i < m_window->candidates().size(); ++i) {
            const double want =
                chainNoiseWith(*m_window->cascade(), 0, m_window->candidates()[i].parts);
            QVERIFY(std::abs(m_window->noiseTotals()[i] / want - 1) < 1e-12);
            QCOMPARE(noiseCell(i), quillane::shortNumber(want * 1e6, 4, separator()));
        }
    }

    void rankByNoise_data() {
        QTest::addColumn<QString>("rank");
        // The deviation limit typed, in dB; empty: the least found plus 0.1.
        QTest::addColumn<QString>("limit");
        QTest::newRow("by error") << "error"
                                  << "";
        QTest::newRow("by noise") << "noise"
                                  << "";
        // Tighter than the default: the quietest chain within it is another.
        QTest::newRow("by noise within 0.14 dB") << "noise"
                                                 << "0.14";
    }

    // Ranked by noise, the chain is the one the engine picks by noise for
    // the same inputs and limit, in the stage table, the plot and the
    // details; each stage lists its designs within the error limit
    // quietest first by the chain's noise with each, then the others by
    // error, none left out.
    void rankByNoise() {
        QFETCH(QString, rank);
        QFETCH(QString, limit);
        QVERIFY(openWindow());
        noisyOctaveCascade();
        QVERIFY(combo("rank")->isEnabled());
        choose("rank", rank);
        // A cascade keeps within a deviation from its prototype, not an error.
        QVERIFY(!field("max_error")->isEnabled());
        QCOMPARE(field("max_deviation")->isEnabled(), rank == "noise");
        if (!limit.isEmpty())
            retype(field("max_deviation"), localised(limit));

        // The engine's pick for these inputs, made here.
        design::CascadeTarget target;
        target.f1 = 707.946;
        target.f2 = 1412.538;
        target.prototype = {design::Response::Butterworth, 3, 0.5, false};
        design::SearchOptions search;
        search.resistorSeries = design::findSeries("E96");
        const design::OpAmpModel *ne5532 = design::findOpAmp("NE5532");
        search.opamp = design::OpAmp{ne5532->gbw, 1e5, ne5532->slewRate};
        design::CascadeOptions options;
        if (rank == "noise") {
            options.rank = design::CascadeRank::Noise;
            options.noise = ne5532Noise();
            if (!limit.isEmpty())
                options.maxDeviationDb = limit.toDouble();
        }
        const auto engine =
            std::get<design::CascadeDesign>(design::designCascade(target, search, options));
        if (!limit.isEmpty()) {
            options.maxDeviationDb.reset();
            const auto byDefault =
                std::get<design::CascadeDesign>(design::designCascade(target, search, options));
            QVERIFY2(chosenParts(byDefault) != chosenParts(engine), "the limit changes nothing");
        }

        const design::CascadeDesign &cascade = *m_window->cascade();
        QCOMPARE(chosenParts(cascade), chosenParts(engine));
        QCOMPARE(cascade.rank, engine.rank);
        QCOMPARE(cascade.deviationDb, engine.deviationDb);
        QCOMPARE(cascade.deviationLimitDb, engine.deviationLimitDb);
        QCOMPARE(m_window->cascadeNoise()->total,
                 design::cascadeNoise(engine, ne5532Noise())->total);
        for (std::size_t s = 0; s < cascade.stages.size(); ++s)
            QCOMPARE(stages()->item(int(s), 6)->text(),
                     QString::fromStdString(
                         design::resistorText(engine.stages[s].design().parts.r1, separator())));
        QCOMPARE(plot()->curves()[1].points[40].level,
                 20 * std::log10(std::abs(design::cascadeTransfer(
                          engine, plot()->curves()[1].points[40].frequency))));
        const QString details = control<QTextBrowser>("details")->toPlainText();
        const QString said =
            rank == "noise"
                ? QStringLiteral(
                      "Ranked by noise: the quietest chain within %1 dB of the prototype "
                      "(the closest found lies %2 dB off).")
                      .arg(quillane::shortNumber(engine.deviationLimitDb, 3, separator()),
                           quillane::shortNumber(engine.leastDeviationDb, 3, separator()))
                : QStringLiteral("Ranked by error: the chain closest to the prototype.");
        QVERIFY2(details.contains(said), qPrintable(details));

        bool reordered = false;
        for (std::size_t s = 0; s < cascade.stages.size(); ++s) {
            stages()->setCurrentCell(int(s), 0);
            QCOMPARE(m_window->chosenStage(), int(s));
            QVERIFY(settled());
            const design::CascadeStage &stage = cascade.stages[s];
            QVERIFY(sameParts(m_window->chosen()->parts, stage.design().parts));
            const auto &listed = m_window->candidates();
            QCOMPARE(listed.size(), stage.candidates.size());
            double best = INFINITY;
            for (const auto &c : stage.candidates)
                best = std::min(best, c.error);
            const double most = best + 0.005;
            // Within the limit and by noise first, then beyond it in the
            // search's order, best first.
            std::size_t within = 0;
            while (rank == "noise" && within < listed.size() && listed[within].error <= most)
                ++within;
            std::set<std::size_t> seen;
            std::size_t last = 0;
            for (std::size_t i = 0; i < listed.size(); ++i) {
                const auto at = std::find_if(
                    stage.candidates.begin(), stage.candidates.end(),
                    [&](const auto &c) { return sameParts(c.parts, listed[i].parts); });
                QVERIFY2(at != stage.candidates.end(), "a design listed that is not the stage's");
                const std::size_t index = std::size_t(at - stage.candidates.begin());
                QVERIFY2(seen.insert(index).second, "a design listed twice");
                if (i > 0 && i < within)
                    QVERIFY(chainNoiseWith(cascade, s, listed[i - 1].parts) <=
                            chainNoiseWith(cascade, s, listed[i].parts));
                if (i > within)
                    QVERIFY(last < index);
                if (i >= within)
                    QVERIFY(rank == "error" || listed[i].error > most);
                last = index;
            }
            reordered =
                reordered || !sameParts(listed.front().parts, stage.candidates.front().parts);
            QVERIFY(control<QLabel>(QStringLiteral("designs_title"))
                        ->text()
                        .endsWith(rank == "noise" ? QStringLiteral("quietest first")
                                                  : QStringLiteral("best first")));
        }
        QCOMPARE(reordered, rank == "noise");
        QCOMPARE(status().contains(QStringLiteral("quietest first")), rank == "noise");
        if (limit.isEmpty())
            return;
        // Tighter than any chain comes: the engine says so, and nothing of
        // the chain for the looser limit stays.
        retype(field("max_deviation"), localised(QStringLiteral("0.1")));
        QVERIFY2(status().contains(QStringLiteral("No chain comes within the deviation limit")),
                 qPrintable(status()));
        QVERIFY(!m_window->cascade());
        QCOMPARE(stages()->rowCount(), 0);
    }

    // The stages in an order of the user's: each keeps its parts, the chain
    // its response; the file keeps the order; rising Q again at a word.
    void stageOrder() {
        QVERIFY(openWindow());
        octaveCascade();
        const auto before = *m_window->cascade();
        const auto sections = [this] {
            QList<int> numbers;
            for (const design::CascadeStage &stage : m_window->cascade()->stages)
                numbers << stage.section;
            return numbers;
        };
        QCOMPARE(sections(), (QList<int>{2, 1, 3})); // by rising Q
        QAction *earlier = m_window->findChild<QAction *>(QStringLiteral("edit_stage_earlier"));
        QAction *later = m_window->findChild<QAction *>(QStringLiteral("edit_stage_later"));
        QAction *risingQ = m_window->findChild<QAction *>(QStringLiteral("edit_stages_rising_q"));
        QVERIFY(!earlier->isEnabled());
        QVERIFY(!risingQ->isEnabled());
        QTest::keyClick(stages(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(settled());
        QCOMPARE(sections(), (QList<int>{1, 2, 3}));
        QCOMPARE(m_window->chosenStage(), 1);
        QCOMPARE(stages()->currentRow(), 1);
        const auto &after = *m_window->cascade();
        QCOMPARE(after.stages[1].design().parts.r1, before.stages[0].design().parts.r1);
        QCOMPARE(after.stages[0].design().parts.r1, before.stages[1].design().parts.r1);
        QVERIFY(std::abs(after.chain.gainAtF0 / before.chain.gainAtF0 - 1) < 1e-9);
        QVERIFY(earlier->isEnabled() && later->isEnabled() && risingQ->isEnabled());

        m_fileName = path(QStringLiteral("order"));
        QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier);
        QFile file(m_window->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll())["inputs"]["stage_order"].toArray(),
                 (QJsonArray{1, 2, 3}));
        risingQ->trigger();
        QVERIFY(settled());
        QCOMPARE(sections(), (QList<int>{2, 1, 3}));
        m_answer = quillane::DocumentWindow::Answer::Discard;
        m_fileName = m_window->filePath();
        QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(settled());
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(sections(), (QList<int>{1, 2, 3}));
    }

    void stagePaneKept_data() {
        QTest::addColumn<int>("rows"); // the handle's move, in rows of the stages
        QTest::newRow("stages larger") << 3;
        QTest::newRow("designs larger") << -1;
    }

    // Until the user moves the handle between the stages and their designs,
    // the stages are as high as their rows, as far as 3 : 2, as rows come
    // and go, and nothing is kept of it. Moved, the handle is where the user
    // left it the next time, though the pane is made only when a cascade
    // comes, whatever the rows. Kept in a larger window and opened in a
    // smaller one, the tables share the room as they did, but for what one
    // needs to show its headings and a row. After Reset to Defaults the
    // stages follow their rows again.
    void stagePaneKept() {
        QFETCH(int, rows);
        QVERIFY(openWindow());
        octaveCascade();
        QSplitter *pane = stagePane();
        QVERIFY(pane);
        const auto near = [this](double share, double want) {
            const QList<int> sizes = stagePane()->sizes();
            return std::abs(share - want) * (sizes[0] + sizes[1]) <= 1;
        };
        // Every stage in view with less than a row blank beneath; where the
        // room is short, the stages 3 : 2 of it, or the designs a row.
        const auto followsRows = [&]() -> QString {
            const int row = stages()->rowHeight(0);
            const int blank = stages()->viewport()->height() - stages()->rowCount() * row;
            if ((blank >= 0 && blank < row) ||
                (blank < 0 && (near(stageShare(), 0.6) ||
                               designs()->viewport()->height() == designs()->rowHeight(0))))
                return {};
            return QStringLiteral("%1 stages of %2 px in %3 px, share %4")
                .arg(stages()->rowCount())
                .arg(row)
                .arg(stages()->viewport()->height())
                .arg(stageShare());
        };
        QTRY_COMPARE(followsRows(), QString());
        QVERIFY(!closedShare("stage_share"));
        QVERIFY(openWindow());
        QVERIFY(m_window->cascade());
        choose("order", QStringLiteral("5"));
        QCOMPARE(stages()->rowCount(), 5);
        QTRY_COMPARE(followsRows(), QString());

        pane = stagePane();
        const double first = stageShare();
        const int by = rows * stages()->rowHeight(0);
        dragHandle(pane, by);
        const double dragged = stageShare();
        const QList<int> sizes = pane->sizes();
        QVERIFY2(std::abs(dragged - first - double(by) / (sizes[0] + sizes[1])) < 0.05,
                 qPrintable(QStringLiteral("%1 from %2").arg(dragged).arg(first)));
        // The user's share stays with fewer stages.
        choose("order", QStringLiteral("3"));
        QTRY_VERIFY2(near(stageShare(), dragged), qPrintable(QString::number(stageShare())));
        const QSize large = m_window->size();
        const auto kept = closedShare("stage_share");
        QVERIFY(kept);
        QCOMPARE(*kept, dragged);

        QVERIFY(openWindow());
        QVERIFY(m_window->cascade());
        QCOMPARE(m_window->size(), large);
        QTRY_VERIFY2(near(stageShare(), dragged), qPrintable(QString::number(stageShare())));

        // The share kept in the larger window, opened in one two thirds as high.
        const QSize small(large.width(), large.height() * 2 / 3);
        m_window->resize(small);
        QTRY_COMPARE(m_window->size(), small);
        m_window->close();
        QTRY_VERIFY(!m_window);
        quillane::WindowSettings(QStringLiteral("design")).keepShare("stage_share", dragged);
        QVERIFY(openWindow());
        QCOMPARE(m_window->size(), small);
        // Each table shows its headings and a whole row; the share is the
        // kept one unless a table needed more, which it then has just so.
        const auto rowsShown = [this] {
            for (const QTableWidget *table : {stages(), designs()})
                if (table->viewport()->height() < table->rowHeight(0))
                    return false;
            return true;
        };
        QTRY_VERIFY(rowsShown());
        bool cut = false;
        for (const QTableWidget *table : {stages(), designs()})
            cut = cut || table->viewport()->height() == table->rowHeight(0);
        QVERIFY2(cut || near(stageShare(), dragged),
                 qPrintable(QStringLiteral("%1, kept %2").arg(stageShare()).arg(dragged)));

        // The defaults are one stage: the next cascade's pane as at first.
        control<QAction>(QStringLiteral("file_reset"))->trigger();
        QVERIFY(settled());
        QVERIFY(!quillane::WindowSettings(QStringLiteral("design")).share("stage_share"));
        octaveCascade();
        QTRY_COMPARE(followsRows(), QString());
    }

    // The handle between the plot and a cascade's tables is where the user
    // left it over a cascade in the last run, though the first cascade of a
    // run gives the tables half the height otherwise; Reset to Defaults
    // forgets it.
    void plotShareKept() {
        QVERIFY(openWindow());
        octaveCascade();
        auto *panes = qobject_cast<QSplitter *>(plot()->parentWidget()->parentWidget());
        QVERIFY(panes);
        const auto plotShare = [&panes] {
            const QList<int> sizes = panes->sizes();
            return double(sizes[0]) / (sizes[0] + sizes[1]);
        };
        QTRY_VERIFY2(std::abs(plotShare() - 0.5) * panes->height() <= 1,
                     qPrintable(QString::number(plotShare())));
        // Up: the tables larger, as they may always be.
        dragHandle(panes, -panes->height() / 8);
        const double dragged = plotShare();
        QVERIFY2(dragged < 0.45, qPrintable(QString::number(dragged)));
        const auto kept = closedShare("plot_share");
        QVERIFY(kept);
        QCOMPARE(*kept, dragged);

        QVERIFY(openWindow());
        QVERIFY(m_window->cascade());
        panes = qobject_cast<QSplitter *>(plot()->parentWidget()->parentWidget());
        QTRY_VERIFY2(std::abs(plotShare() - dragged) * panes->height() <= 1,
                     qPrintable(QStringLiteral("%1, kept %2").arg(plotShare()).arg(dragged)));
        control<QAction>(QStringLiteral("file_reset"))->trigger();
        QVERIFY(settled());
        QVERIFY(!quillane::WindowSettings(QStringLiteral("design")).share("plot_share"));
    }

    // The exported netlist is the chain shown, the chosen designs and the
    // op-amp in it: ngspice finds its level where the engine has it.
    void netlistOfTheChain() {
        QVERIFY(openWindow());
        combo("opamp")->setCurrentIndex(combo("opamp")->count() - 1); // by GBW
        QVERIFY(settled());
        octaveCascade();
        stages()->setCurrentCell(1, 0);
        const std::size_t other = m_window->cascade()->stages[1].chosen == 1 ? 2 : 1;
        designs()->setCurrentCell(int(other), 0);
        QVERIFY(settled());
        const auto &cascade = *m_window->cascade();
        QCOMPARE(cascade.stages[1].chosen, other);
        QVERIFY(cascade.opamp);

        m_fileName = path(QStringLiteral("chain"));
        control<QAction>("file_netlist")->trigger();
        QCOMPARE(m_messages, QStringList());
        QFile file(m_fileName + QStringLiteral(".cir"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray netlist = file.readAll();
        const auto &picked = cascade.stages[1].design().parts;
        // The second stage takes the first's output, s1, with the parts chosen.
        QVERIFY(netlist.contains(
            QByteArray::fromStdString("R1_2 s1 a_2 " + design::spiceNumber(picked.r1) + "\n")));
        const double at[] = {cascade.target.f1, cascade.f0, cascade.target.f2, 2 * cascade.f0};
        QByteArray measures;
        for (int i = 0; i < 4; ++i)
            measures += QByteArray(".meas ac level_") + QByteArray::number(i) +
                        " find vdb(out) at=" + QByteArray::number(at[i], 'g', 12) + '\n';
        QVERIFY(netlist.contains(".end"));
        netlist.insert(netlist.lastIndexOf(".end"), measures);
        const QString measured = path(QStringLiteral("measured.cir"));
        QVERIFY(quillane::designfile::writeBytes(measured, netlist) == std::nullopt);
        const auto run = quillane::testing::runNgspice(measured, m_dir.path());
        QVERIFY2(run.ok, qPrintable(run.output));
        for (int i = 0; i < 4; ++i) {
            const QRegularExpression line(QStringLiteral("level_%1\\s*=\\s*(\\S+)").arg(i));
            const auto match = line.match(run.output);
            QVERIFY2(match.hasMatch(), qPrintable(run.output));
            const double engine =
                20 * std::log10(std::abs(design::cascadeTransfer(cascade, at[i])));
            QVERIFY2(std::abs(match.captured(1).toDouble() - engine) < 0.1,
                     qPrintable(QStringLiteral("%1 Hz: ngspice %2 dB, the window %3 dB")
                                    .arg(at[i])
                                    .arg(match.captured(1))
                                    .arg(engine)));
        }
    }

    // A cascade saved is the cascade opened: order, prototype, band, and
    // every stage's chosen parts.
    void saveAndOpenCascade() {
        QVERIFY(openWindow());
        choose("order", QStringLiteral("4"));
        choose("response", QStringLiteral("Chebyshev"));
        retype(field("ripple"), QStringLiteral("1"));
        choose("edges_at", QStringLiteral("Half power"));
        choose("band_by", QStringLiteral("Centre"));
        retype(field("f0"), QStringLiteral("2k"));
        retype(field("bandwidth"), QStringLiteral("1k"));
        stages()->setCurrentCell(1, 0);
        const auto &stage = m_window->cascade()->stages[1];
        const std::size_t other = stage.chosen == 2 ? 1 : 2;
        const auto picked = stage.candidates[other].parts;
        designs()->setCurrentCell(int(other), 0);
        QVERIFY(settled());
        stages()->setCurrentCell(0, 0);
        QVERIFY(settled()); // the stage's designs' noise
        const QStringList before = shown();

        const auto file = savedJson(QStringLiteral("cascade"));
        QVERIFY2(file, said().constData());
        const QJsonObject &json = *file;
        const QJsonObject inputs = json.value("inputs").toObject();
        QCOMPARE(inputs.value("order").toInt(), 4);
        QCOMPARE(inputs.value("response").toString(), QStringLiteral("chebyshev"));
        QCOMPARE(inputs.value("ripple_db").toDouble(), 1.0);
        QCOMPARE(inputs.value("edges_at").toString(), QStringLiteral("half_power"));
        QCOMPARE(inputs.value("band").toString(), QStringLiteral("centre"));
        QCOMPARE(inputs.value("bandwidth_hz").toDouble(), 1000.0);
        const QJsonArray saved = json.value("stages").toArray();
        QCOMPARE(saved.size(), 4);
        QCOMPARE(saved[1].toObject().value("r1_ohm").toDouble(), picked.r1);

        delete m_window.data();
        QVERIFY(openWindow());
        QVERIFY(shown() != before);
        QVERIFY2(opened(QStringLiteral("cascade")), said().constData());
        QCOMPARE(shown(), before);
        QCOMPARE(m_window->cascade()->stages[1].design().parts.r1, picked.r1);
        QVERIFY(!m_window->isModified());
    }

    void saveBeforeTheChain_data() { saveAtOnceRows(); }

    // Saved at once, while the chain for the inputs shown is still to be
    // worked out, the file holds those inputs (and an opened file's stages),
    // not the chain shown before: opened again it shows what the window
    // shows once it has caught up.
    void saveBeforeTheChain() {
        QVERIFY(openWindow());
        octaveCascade();
        const QString name = saveAtOnce(cascadeFile(), QStringLiteral("2"));
        QVERIFY2(!name.isEmpty(), said().constData());
        const auto inputs = m_window->inputs();
        const QStringList chain = tableTexts(stages()) << tableTexts(designs());

        delete m_window.data();
        QVERIFY(openWindow());
        QVERIFY2(m_window->openFile(name), said().constData());
        QVERIFY(settled());
        QVERIFY(m_window->inputs() == inputs);
        QCOMPARE(tableTexts(stages()) << tableTexts(designs()), chain);
    }

    // Order switched on faster than the chains are designed, through the
    // highest order, ends with the chain of the order chosen last, as chosen
    // alone: no result of an order passed over stays.
    void orderSwitchedQuickly() {
        QVERIFY(openWindow());
        octaveCascade();
        choose("order", QStringLiteral("4"));
        const QStringList four = tableTexts(stages()) << tableTexts(designs()) << status();
        const QString details = control<QTextBrowser>("details")->toPlainText();
        for (const char *order : {"6", "10", "2", "4"}) {
            QComboBox *box = combo("order");
            box->setCurrentIndex(box->findText(QLatin1String(order)));
            m_window->recomputeNow(); // its chain on its way, or waiting
        }
        QVERIFY(settled());
        QCOMPARE(m_window->inputs()->order, 4);
        QCOMPARE(tableTexts(stages()) << tableTexts(designs()) << status(), four);
        QCOMPARE(control<QTextBrowser>("details")->toPlainText(), details);
        QVERIFY(stages()->isVisibleTo(m_window));
    }

    // From a cascade to one stage and back, the band typed comes back as it
    // was typed, and so does its chain.
    void bandThroughOneStage() {
        QVERIFY(openWindow());
        octaveCascade();
        const QStringList chain = tableTexts(stages());
        choose("order", QStringLiteral("1"));
        choose("order", QStringLiteral("3"));
        QCOMPARE(field("f1")->text(), localised(QStringLiteral("707.946")));
        QCOMPARE(field("f2")->text(), localised(QStringLiteral("1412.538")));
        QCOMPARE(tableTexts(stages()), chain);
    }

    void unusedFieldSavedAndOpened_data() {
        QTest::addColumn<QString>("name"); // the field left with a bad value
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("combo"); // then this choice makes it unused
        QTest::addColumn<QString>("item");
        QTest::newRow("ripple above 3 dB, then Butterworth") << "ripple"
                                                             << "5"
                                                             << "response"
                                                             << "Butterworth";
        QTest::newRow("ripple negative, then Bessel") << "ripple"
                                                      << "-1"
                                                      << "response"
                                                      << "Bessel";
        QTest::newRow("F1 beyond the frequencies, then by centre") << "f1"
                                                                   << "1e30"
                                                                   << "band_by"
                                                                   << "Centre";
        QTest::newRow("bandwidth zero, then by edges") << "bandwidth"
                                                       << "0"
                                                       << "band_by"
                                                       << "Edges";
    }

    // A field that holds a bad value and is then not used leaves the design
    // alone, and the file saved then opens again as the same design.
    void unusedFieldSavedAndOpened() {
        QFETCH(QString, name);
        QFETCH(QString, bad);
        QFETCH(QString, combo);
        QFETCH(QString, item);
        QVERIFY(openWindow());
        octaveCascade();
        choose("response", QStringLiteral("Chebyshev"));
        choose("band_by", combo == "band_by" && item == "Centre" ? QStringLiteral("Edges")
                                                                 : QStringLiteral("Centre"));
        retype(field(name.toLatin1().constData()), localised(bad));
        choose(combo.toLatin1().constData(), item);
        QVERIFY2(m_window->cascade(), qPrintable(status()));
        const auto inputs = m_window->inputs();
        const QStringList chain = tableTexts(stages());
        QVERIFY2(savedJson(QStringLiteral("unused")), said().constData());

        delete m_window.data();
        QVERIFY(openWindow());
        QVERIFY2(opened(QStringLiteral("unused")), said().constData());
        QVERIFY(m_window->inputs() == inputs);
        QCOMPARE(tableTexts(stages()), chain);
    }

    void rankSavedAndOpened_data() {
        QTest::addColumn<QString>("limit"); // in dB; empty: the default, not written
        QTest::newRow("the default limit") << "";
        QTest::newRow("a limit typed") << "0.14";
    }

    // The ranking by noise and its deviation limit go into the file and come
    // back from it: the same chain, the same fields. A file without a limit
    // (as those written before it could be given) has the default.
    void rankSavedAndOpened() {
        QFETCH(QString, limit);
        QVERIFY(openWindow());
        noisyOctaveCascade();
        choose("rank", QStringLiteral("noise"));
        if (!limit.isEmpty())
            retype(field("max_deviation"), localised(limit));
        QVERIFY(settled());
        const auto chain = chosenParts(*m_window->cascade());
        const double within = m_window->cascade()->deviationLimitDb;
        // The chain and its stages as shown (the fields' texts come back in
        // the window's own writing: 1.412538k for 1412.538).
        const auto results = [this] {
            return tableTexts(stages()) + tableTexts(designs()) +
                   QStringList{control<QTextBrowser>(QStringLiteral("details"))->toPlainText()};
        };
        const QStringList before = results();

        const auto file = savedJson(QStringLiteral("quiet"));
        QVERIFY2(file, said().constData());
        const QJsonObject inputs = file->value("inputs").toObject();
        QCOMPARE(inputs.value("rank").toString(), QStringLiteral("noise"));
        QCOMPARE(inputs.contains("max_deviation_db"), !limit.isEmpty());
        if (!limit.isEmpty())
            QCOMPARE(inputs.value("max_deviation_db").toDouble(), limit.toDouble());

        delete m_window.data();
        QVERIFY(openWindow());
        QVERIFY2(opened(QStringLiteral("quiet")), said().constData());
        QCOMPARE(results(), before);
        QCOMPARE(combo("rank")->currentText(), QStringLiteral("noise"));
        QCOMPARE(field("max_deviation")->text(), localised(limit));
        QCOMPARE(chosenParts(*m_window->cascade()), chain);
        QCOMPARE(m_window->cascade()->deviationLimitDb, within);
        QVERIFY(!m_window->isModified());
    }

    // The group delay on demand, in place of the phase: the chain's as the
    // engine gives it, agreeing with the slope of its phase; one stage's
    // delay at its centre 2 Q / w0, as a second-order bandpass has.
    void groupDelayOnDemand() {
        QVERIFY(openWindow());
        QAction *delay = m_window->findChild<QAction *>(QStringLiteral("view_delay"));
        QVERIFY(delay);
        delay->trigger();
        QVERIFY(plot()->delayShown());
        QVERIFY(control<QCheckBox>(QStringLiteral("group_delay"))->isChecked());
        const auto &target = plot()->curves().front();
        QCOMPARE(target.name, QStringLiteral("Target"));
        const auto atCentre = std::min_element(target.points.begin(), target.points.end(),
                                               [](const auto &a, const auto &b) {
                                                   return std::abs(std::log(a.frequency / 1000)) <
                                                          std::abs(std::log(b.frequency / 1000));
                                               });
        QVERIFY(std::abs(atCentre->frequency / 1000 - 1) < 1e-9);
        QVERIFY(std::abs(atCentre->delay / (4 / (M_PI * 1000)) - 1) < 1e-6);
        QVERIFY(plot()->csv().startsWith("curve,frequency_hz,level_db,phase_deg,group_delay_s\n"));

        choose("order", QStringLiteral("4"));
        choose("response", QStringLiteral("Bessel"));
        QVERIFY(plot()->delayShown());
        const auto &cascade = *m_window->cascade();
        const auto &chain = plot()->curves()[1].points;
        for (std::size_t i = 1; i + 1 < chain.size(); i += 20) {
            const double slope = -(chain[i + 1].phase - chain[i].phase) / 360 /
                                 (chain[i + 1].frequency - chain[i].frequency);
            const double mean = (chain[i].delay + chain[i + 1].delay) / 2;
            QVERIFY2(std::abs(slope / mean - 1) < 0.02,
                     qPrintable(QStringLiteral("%1 Hz: %2 s by the phase, %3 s plotted")
                                    .arg(chain[i].frequency)
                                    .arg(slope)
                                    .arg(mean)));
        }
        // Each stage's delay beside it, thin: together they make the chain's.
        const auto &curves = plot()->curves();
        QCOMPARE(curves.size(), 3 + cascade.stages.size());
        for (std::size_t i = 0; i < chain.size(); i += 30) {
            double sum = 0;
            for (std::size_t s = 0; s < cascade.stages.size(); ++s) {
                const quillane::PlotCurve &stage = curves[3 + s];
                QVERIFY(!stage.listed && stage.width < curves[1].width);
                QCOMPARE(stage.points[i].frequency, chain[i].frequency);
                sum += stage.points[i].delay;
            }
            QVERIFY2(std::abs(sum / chain[i].delay - 1) < 1e-6,
                     qPrintable(QStringLiteral("%1 Hz: stages %2 s, chain %3 s")
                                    .arg(chain[i].frequency)
                                    .arg(sum)
                                    .arg(chain[i].delay)));
        }
        plot()->setCursorFrequency(cascade.f0);
        QVERIFY2(plot()->readout().contains(QStringLiteral(" ms")), qPrintable(plot()->readout()));
        QVERIFY(control<QTextBrowser>("details")->toPlainText().contains("Group delay at F0"));

        // The phase takes the second axis back.
        QTest::mouseClick(control<QCheckBox>(QStringLiteral("phase")), Qt::LeftButton);
        QVERIFY(plot()->phaseShown());
        QVERIFY(!plot()->delayShown());
        QVERIFY(!delay->isChecked());
    }

    // With its stages shown the window still fits the screen it opened on,
    // and Tab reaches every control, each named for assistive tools.
    void cascadeWithinTheScreen() {
        QVERIFY(openWindow());
        octaveCascade();
        QCOMPARE(offScreen(), QString());
        const QRect available = m_window->screen()->availableGeometry();
        QVERIFY2(m_window->minimumSizeHint().height() <= available.height(),
                 qPrintable(QStringLiteral("at least %1 high on %2")
                                .arg(m_window->minimumSizeHint().height())
                                .arg(available.height())));
        QCOMPARE(quillane::testing::tabProblems(m_window, field("f1")), QStringList());
    }

    // The plot keeps its least height and each table shows rows: three of
    // the designs, every stage of an order-4 chain; in a window made as low
    // as it goes, a row of each still, the results scrolling beneath the
    // plot rather than squeezing it. One window for one stage, a cascade and
    // one stage again.
    void rowsInView() {
        QVERIFY(openWindow());
        const auto *results = control<QScrollArea>(QStringLiteral("results"));
        const auto rowsShown = [](const QTableWidget *table) {
            return table->viewport()->height() / table->rowHeight(0);
        };
        const auto problems = [&](int designRows, int stageRows) {
            QStringList wrong;
            if (plot()->height() < plot()->minimumSizeHint().height())
                wrong << QStringLiteral("plot %1 high").arg(plot()->height());
            if (rowsShown(designs()) < designRows)
                wrong << QStringLiteral("%1 rows of designs").arg(rowsShown(designs()));
            if (stageRows > 0 && rowsShown(stages()) < stageRows)
                wrong << QStringLiteral("%1 rows of stages").arg(rowsShown(stages()));
            // What lies beneath the fold is a scroll away.
            const bool under = results->widget()->height() > results->viewport()->height();
            if (under != results->verticalScrollBar()->isVisible())
                wrong << QStringLiteral("results %1 high in %2 without a scroll bar")
                             .arg(results->widget()->height())
                             .arg(results->viewport()->height());
            return wrong.join(QStringLiteral(", "));
        };
        QTRY_COMPARE(problems(3, 0), QString());
        choose("order", QStringLiteral("4"));
        QCOMPARE(m_window->cascade()->stages.size(), std::size_t(4));
        QTRY_COMPARE(problems(3, 4), QString());
        const QSize first = m_window->size();
        m_window->resize(first.width(), m_window->minimumSizeHint().height());
        QTRY_COMPARE(problems(1, 1), QString());
        m_window->resize(first);
        QTRY_COMPARE(problems(3, 4), QString());
        choose("order", QStringLiteral("1"));
        QTRY_COMPARE(problems(3, 0), QString());
    }

    // In a window too low for the plot and the tables' rows, the results
    // scroll as one page: the tables with all their rows, the details
    // beneath them, whole, none with a scroll bar of its own beside the
    // page's, which reaches their end.
    // Higher again, the details are beside the tables as they were. For one
    // stage and for a cascade, in one window.
    void onePageWhenLow() {
        QVERIFY(openWindow());
        auto *results = control<QScrollArea>(QStringLiteral("results"));
        auto *details = control<QTextBrowser>(QStringLiteral("details"));
        const auto at = [&](const QWidget *w) {
            return QRect(w->mapTo(results->widget(), QPoint()), w->size());
        };
        const auto page = [&]() -> QString {
            QStringList wrong;
            if (!results->verticalScrollBar()->isVisible())
                wrong << QStringLiteral("no scroll bar");
            if (details->verticalScrollBar()->isVisible())
                wrong << QStringLiteral("a scroll bar of the details");
            for (QTableWidget *table : {designs(), m_window->cascade() ? stages() : nullptr})
                if (table && table->verticalScrollBar()->isVisible())
                    wrong << QStringLiteral("a scroll bar of the %1").arg(table->objectName());
            if (at(details).top() < at(designs()).bottom())
                wrong << QStringLiteral("details not beneath the designs");
            if (details->viewport()->height() < details->document()->size().height())
                wrong << QStringLiteral("details %1 high for %2")
                             .arg(details->viewport()->height())
                             .arg(details->document()->size().height());
            if (at(details).bottom() >= results->widget()->height())
                wrong << QStringLiteral("details beyond the page");
            return wrong.join(QStringLiteral(", "));
        };
        const QSize first = m_window->size();
        for (const char *order : {"1", "4"}) {
            choose("order", QLatin1String(order));
            // At the first size of a small screen, a page already.
            const auto besideDesigns = [&] {
                return !results->verticalScrollBar()->isVisible() &&
                       at(details).left() >= at(designs()).right();
            };
            QTRY_VERIFY(besideDesigns() || page().isEmpty());
            const bool besideAtFirst = besideDesigns();
            const QRect beside = at(details);
            m_window->resize(first.width(), m_window->minimumSizeHint().height());
            QTRY_COMPARE(page(), QString());
            QScrollBar *bar = results->verticalScrollBar();
            bar->setValue(bar->maximum());
            QVERIFY(details->mapTo(results->viewport(), QPoint(0, details->height())).y() <=
                    results->viewport()->height());
            bar->setValue(0);
            m_window->resize(first);
            if (besideAtFirst)
                QTRY_COMPARE(at(details), beside);
        }
        // Reset to Defaults puts back the panes as they first were: low, a page.
        m_answer = quillane::DocumentWindow::Answer::Discard;
        control<QAction>(QStringLiteral("file_reset"))->trigger();
        QVERIFY(settled());
        m_window->resize(m_window->width(), m_window->minimumSizeHint().height());
        QTRY_COMPARE(page(), QString());
    }

    // The edge markers' labels stand apart, clear of the legend and of both
    // points, inside the plot, for one stage and cascades on octave and
    // third-octave bands; one window for them all, at its first size.
    void edgeLabelsApart() {
        QVERIFY(openWindow());
        const struct {
            const char *name, *order, *f1, *f2;
        } bands[] = {{"one stage at Q 4", "1", nullptr, nullptr},
                     {"octave in 4", "4", "707.946", "1412.538"},
                     {"third octave in 4", "4", "890.899", "1122.46"},
                     {"third octave in 2", "2", "890.899", "1122.46"},
                     {"one stage again", "1", nullptr, nullptr}};
        for (const auto &band : bands) {
            choose("order", QLatin1String(band.order));
            if (band.f1) {
                retype(field("f1"), localised(QLatin1String(band.f1)));
                retype(field("f2"), localised(QLatin1String(band.f2)));
            }
            QCOMPARE(bool(m_window->cascade()), band.f1 != nullptr);
            const QRectF rect = plot()->rect();
            const std::vector<QRectF> boxes = plot()->markerLabelBoxes(rect);
            const std::vector<QPointF> points = plot()->markerPoints(rect);
            QCOMPARE(boxes.size(), std::size_t(2));
            const QRectF legend = plot()->legendBox(rect);
            for (const QRectF &box : boxes) {
                QVERIFY2(!box.isNull() && rect.contains(box), band.name);
                QVERIFY2(!box.intersects(legend), band.name);
                for (const QPointF &point : points)
                    QVERIFY2(!box.intersects(QRectF(point - QPointF(4, 4), QSizeF(8, 8))),
                             band.name);
            }
            QVERIFY2(!boxes[0].intersects(boxes[1]), band.name);
        }
    }

    // At the window's first size every column of the stages and of their
    // designs lies in view, beside a vertical scroll bar where there is one,
    // with the ideal op-amp and with one named in the headings. On a screen
    // too small for that size, a table too narrow for its columns scrolls
    // them with a scroll bar in view, to the last one whole.
    void columnsInView() {
        QVERIFY(openWindow());
        const bool firstSize = m_window->size() == QSize(1100, 720);
        const auto problem = [firstSize](QTableWidget *table) -> QString {
            QHeaderView *header = table->horizontalHeader();
            const int width = table->viewport()->width();
            const int last = header->logicalIndex(header->count() - 1);
            for (int column = 0; column < header->count(); ++column) {
                const int left = header->sectionViewportPosition(column);
                if (left >= 0 && left + header->sectionSize(column) <= width)
                    continue;
                if (firstSize || !table->horizontalScrollBar()->isVisible())
                    return QStringLiteral("%1: column %2 at %3 to %4 of %5")
                        .arg(table->objectName())
                        .arg(column)
                        .arg(left)
                        .arg(left + header->sectionSize(column))
                        .arg(width);
            }
            QScrollBar *bar = table->horizontalScrollBar();
            const int at = bar->value();
            bar->setValue(bar->maximum());
            const int end = header->sectionViewportPosition(last) + header->sectionSize(last);
            bar->setValue(at);
            return end <= width ? QString()
                                : QStringLiteral("%1: the last column ends at %2 of %3")
                                      .arg(table->objectName())
                                      .arg(end)
                                      .arg(width);
        };
        choose("order", QStringLiteral("4"));
        QTRY_COMPARE(problem(stages()) + problem(designs()), QString());
        noisyOctaveCascade();
        QVERIFY(stages()->horizontalHeaderItem(9)->text().contains("NE5532"));
        QTRY_COMPARE(problem(stages()) + problem(designs()), QString());
    }

    // A stage's designs are compared by error and the chain's noise: at the
    // window's first size those columns are in view beside the parts, though
    // the op-amp's name widens the figures' headings; one stage again has
    // its columns in their own order.
    void comparedFiguresInView() {
        QVERIFY(openWindow());
        noisyOctaveCascade();
        QVERIFY(settled());
        QHeaderView *header = designs()->horizontalHeader();
        QVERIFY(header->model()->headerData(4, Qt::Horizontal).toString().contains("NE5532"));
        for (const int column : {0, 7, 8}) {
            const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
            QVERIFY2(header->sectionViewportPosition(column) >= 0 &&
                         right <= designs()->viewport()->width(),
                     qPrintable(QStringLiteral("column %1 ends at %2 of %3")
                                    .arg(column)
                                    .arg(right)
                                    .arg(designs()->viewport()->width())));
        }
        QCOMPARE(noiseCell(0),
                 quillane::shortNumber(m_window->noiseTotals()[0] * 1e6, 4, separator()));
        choose("order", QStringLiteral("1"));
        for (int column = 0; column < header->count(); ++column)
            QCOMPARE(header->visualIndex(column), column);
    }

    // The next opening starts from the cascade the last one closed on, its
    // stages in the order they were given.
    void keptBetweenOpenings() {
        QVERIFY(openWindow());
        octaveCascade();
        choose("response", QStringLiteral("Bessel"));
        QTest::keyClick(stages(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(settled());
        const QStringList before = tableTexts(stages());
        m_answer = quillane::DocumentWindow::Answer::Discard;
        m_window->close();
        QTRY_VERIFY(!m_window);
        QVERIFY(openWindow());
        QCOMPARE(combo("order")->currentText(), QStringLiteral("3"));
        QCOMPARE(combo("response")->currentText(), QStringLiteral("Bessel"));
        QVERIFY(m_window->cascade());
        QCOMPARE(m_window->cascade()->stages[0].section, 1);
        // Frequencies come back written with a prefix, as every field's do.
        QCOMPARE(number(field("f2")->text()), 1412.538);
        // The same stages and parts; the first is the chosen one again.
        QCOMPARE(tableTexts(stages()).mid(0, before.size() - 1), before.mid(0, before.size() - 1));
    }

    // A file written before cascades is one stage, as it always was.
    void fileFromBeforeCascades() {
        QVERIFY(openWindow());
        QFile file(path(QStringLiteral("old.quillane.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"format": 1, "kind": "design", "inputs": {
            "f0_hz": 2000, "gain": 2, "q": 3, "resistor_series": "E96",
            "r_min_ohm": 1000, "r_max_ohm": 1000000,
            "capacitor": {"series": "E12", "min_farad": 1e-9, "max_farad": 1e-7},
            "opamp": {"gbw_hz": 3000000},
            "r_tolerance_percent": 1, "c_tolerance_percent": 2},
            "parts": {"c_farad": 1e-8, "r1_ohm": 1000, "r2_ohm": 1000, "r3_ohm": 1000}})");
        file.close();
        choose("order", QStringLiteral("3"));
        m_fileName = file.fileName();
        m_answer = quillane::DocumentWindow::Answer::Discard;
        QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(settled());
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(combo("order")->currentText(), QStringLiteral("1"));
        QVERIFY(!m_window->cascade());
        QVERIFY(!stages()->isVisibleTo(m_window));
        QCOMPARE(field("q")->text(), QStringLiteral("3"));
        QVERIFY(field("q")->isEnabled());
        QCOMPARE(m_window->inputs()->f0, 2000.0);
        QVERIFY(!m_window->candidates().empty());
    }

    void badCascadeFile_data() {
        const QByteArray good = cascadeFile();
        badFileRows(good);
        const auto with = [&](const char *from, const char *to) {
            return replaced(good, from, to);
        };
        QTest::newRow("order 0") << with("\"order\": 3", "\"order\": 0") << "inputs.order";
        QTest::newRow("order 11") << with("\"order\": 3", "\"order\": 11") << "inputs.order";
        QTest::newRow("order not whole")
            << with("\"order\": 3", "\"order\": 2.5") << "inputs.order";
        QTest::newRow("unknown response")
            << with("\"chebyshev\"", "\"elliptic\"") << "inputs.response";
        QTest::newRow("ripple zero")
            << with("\"ripple_db\": 1", "\"ripple_db\": 0") << "inputs.ripple_db";
        QTest::newRow("ripple above 3 dB")
            << with("\"ripple_db\": 1", "\"ripple_db\": 3.5") << "inputs.ripple_db";
        QTest::newRow("edges reversed")
            << with("\"f1_hz\": 707.946", "\"f1_hz\": 2000") << "f1_hz must be below";
        QTest::newRow("edges equal")
            << with("\"f1_hz\": 707.946", "\"f1_hz\": 1412.538") << "f1_hz must be below";
        QTest::newRow("edge negative")
            << with("\"f1_hz\": 707.946", "\"f1_hz\": -707.946") << "inputs.f1_hz";
        QTest::newRow("bandwidth too wide")
            << with("\"band\": \"edges\"", "\"band\": \"centre\", \"f0_hz\": 1")
                   .replace("\"bandwidth_hz\": 700", "\"bandwidth_hz\": 1e9")
            << "too wide";
        QTest::newRow("edge level unknown")
            << with("\"half_power\"", "\"middle\"") << "inputs.edges_at";
        QTest::newRow("stage order twice")
            << with("[3, 1, 2]", "[1, 1, 2]") << "stage_order must name every stage";
        QTest::newRow("stage order short")
            << with("[3, 1, 2]", "[1, 2]") << "stage_order must name every stage";
        QTest::newRow("stages short")
            << with("{\"c_farad\": 1e-8, \"r1_ohm\": 2e4, \"r2_ohm\": 1e3, \"r3_ohm\": 1e5}, ", "")
            << "stages must hold one entry for every stage";
        QTest::newRow("stage part negative")
            << with("\"r2_ohm\": 1e3", "\"r2_ohm\": -1e3") << "stages[0].r2_ohm";
        QTest::newRow("deviation limit negative")
            << with("\"order\": 3", "\"max_deviation_db\": -0.1, \"order\": 3")
            << "inputs.max_deviation_db";
        QTest::newRow("deviation limit above 10 dB")
            << with("\"order\": 3", "\"max_deviation_db\": 11, \"order\": 3")
            << "inputs.max_deviation_db";
        QTest::newRow("deviation limit not a number")
            << with("\"order\": 3", "\"max_deviation_db\": \"0.2\", \"order\": 3")
            << "inputs.max_deviation_db";
    }

    // A bad cascade file is reported, naming what is wrong, and changes
    // nothing; the same file made good opens as the cascade it holds.
    void badCascadeFile() {
        QVERIFY(openWindow());
        badFileRow(cascadeFile(), [this] { return shown(); });
        QVERIFY(m_window->cascade());
        QCOMPARE(m_window->cascade()->stages.size(), std::size_t(3));
        QCOMPARE(combo("response")->currentText(), QStringLiteral("Chebyshev"));
        QCOMPARE(m_window->cascade()->stages[0].section, 3);
    }

    void badInput_data() {
        QTest::addColumn<QString>("response");
        QTest::addColumn<QString>("bandBy");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("says");
        QTest::newRow("edges reversed") << "Butterworth"
                                        << "Edges"
                                        << "f1"
                                        << "2k"
                                        << "F1 must be below F2";
        QTest::newRow("edges equal") << "Butterworth"
                                     << "Edges"
                                     << "f2"
                                     << "707.946"
                                     << "F1 must be below F2";
        QTest::newRow("edge zero") << "Butterworth"
                                   << "Edges"
                                   << "f1"
                                   << "0"
                                   << "above 0";
        QTest::newRow("edge negative") << "Bessel"
                                       << "Edges"
                                       << "f2"
                                       << "-1k"
                                       << "above 0";
        QTest::newRow("edge not a value") << "Butterworth"
                                          << "Edges"
                                          << "f1"
                                          << "1k Hz"
                                          << "not a value";
        QTest::newRow("ripple zero") << "Chebyshev"
                                     << "Edges"
                                     << "ripple"
                                     << "0"
                                     << "above 0";
        QTest::newRow("ripple above 3 dB") << "Chebyshev"
                                           << "Edges"
                                           << "ripple"
                                           << "3.5"
                                           << "at most 3";
        QTest::newRow("bandwidth too wide") << "Butterworth"
                                            << "Centre"
                                            << "bandwidth"
                                            << "100M"
                                            << "lower edge would lie below";
        // Typed with the ranking by noise, which alone takes it.
        QTest::newRow("deviation limit negative") << "Butterworth"
                                                  << "Edges"
                                                  << "max_deviation"
                                                  << "-0.2"
                                                  << "Deviation limit (dB)";
        QTest::newRow("deviation limit above 10 dB") << "Bessel"
                                                     << "Edges"
                                                     << "max_deviation"
                                                     << "11"
                                                     << "at most 10";
        QTest::newRow("deviation limit not a value") << "Butterworth"
                                                     << "Edges"
                                                     << "max_deviation"
                                                     << "0.2 dB"
                                                     << "not a value";
    }

    // Bad input marks its field and says why once; the stages, designs and
    // chain shown stay; good input again brings back what was.
    void badInput() {
        QFETCH(QString, response);
        QFETCH(QString, bandBy);
        QFETCH(QString, name);
        QFETCH(QString, bad);
        QFETCH(QString, says);
        QVERIFY(openWindow());
        octaveCascade();
        choose("response", response);
        choose("band_by", bandBy);
        if (name == "max_deviation")
            choose("rank", QStringLiteral("noise"));
        if (bandBy == "Centre") {
            retype(field("f0"), QStringLiteral("100"));
            retype(field("bandwidth"), QStringLiteral("50"));
        }
        QVERIFY(m_window->cascade());
        QLineEdit *edit = field(name.toLatin1().constData());
        const QString good = edit->text();
        const QStringList before = shown();
        const auto plotted = plot()->curves()[1].points[5].level;
        retype(edit, localised(bad));
        QVERIFY2(status().contains(says), qPrintable(status()));
        QVERIFY(edit->toolTip().contains(says));
        QCOMPARE(without(shown(), name, localised(bad)), without(before, name, good));
        QCOMPARE(plot()->curves()[1].points[5].level, plotted);
        retype(edit, good);
        QCOMPARE(shown(), before);
    }

    // A gain no split of it reaches: the stages go, and the status says why.
    void gainOutOfReach() {
        QVERIFY(openWindow());
        octaveCascade();
        retype(field("gain"), QStringLiteral("10k"));
        QVERIFY2(status().contains(QStringLiteral("out of reach")), qPrintable(status()));
        QVERIFY(!m_window->cascade());
        QCOMPARE(stages()->rowCount(), 0);
        QCOMPARE(designs()->rowCount(), 0);
        QVERIFY(plot()->curves().empty());
        QVERIFY(plot()->bands().empty());
        QCOMPARE(control<QTextBrowser>("details")->toPlainText(), QString());
        QVERIFY(!control<QPushButton>("use_in_main")->isEnabled());
        retype(field("gain"), QStringLiteral("1"));
        QCOMPARE(stages()->rowCount(), 3);
        QVERIFY(control<QPushButton>("use_in_main")->isEnabled());
    }
};

QTEST_MAIN(TestAssistantCascade)
#include "test_assistantcascade.moc"
