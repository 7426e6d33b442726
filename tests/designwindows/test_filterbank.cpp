// Drives the Filter Bank as a user does, on a real X server, opened from the
// main window's Tools menu: recomputing on every edit, bad input and recovery,
// the band range, Q and crossover level, the design file and its failures, the
// exports (the netlist checked against ngspice), copying, the keyboard.

#include "app/mainwindow.h"
#include "app/toolwindows.h"
#include "design/bank.h"
#include "design/circuit.h"
#include "design/series.h"
#include "design/values.h"
#include "designwindows/designassistant.h"
#include "designwindows/designfile.h"
#include "designwindows/filterbank.h"
#include "designwindows/numbertext.h"
#include "designwindows/plotwidget.h"
#include "designwindows/resultviews.h"
#include "designwindows/valuefield.h"
#include "tests/app/openmainwindow.h"
#include "tests/designwindows/windowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>
#include <memory>

using quillane::DocumentWindow;
using quillane::FilterBank;
using quillane::testing::activate;
using quillane::testing::localised;
using quillane::testing::separator;

namespace {

QByteArray validFile() {
    return R"({"format": 1, "kind": "bank", "inputs": {
        "octave": 2, "first_band": "125", "last_band": "4k0", "gain": 2, "q": 3,
        "resistor_series": "E96", "r_min_ohm": 1000, "r_max_ohm": 1000000,
        "capacitor": {"series": "E12", "min_farad": 1e-10, "max_farad": 1e-6},
        "opamp": {"gbw_hz": 3000000},
        "r_tolerance_percent": 1, "c_tolerance_percent": 2,
        "share_capacitors_within_percent": 2}})";
}

// The band table's columns a user sees: the class's are hidden without one.
int shownColumns(const QTableWidget *table) {
    int shown = 0;
    for (int c = 0; c < table->columnCount(); ++c)
        shown += !table->isColumnHidden(c);
    return shown;
}

// Cells of a CSV file: a header and rows of as many cells.
QList<QList<QByteArray>> csvRows(const QByteArray &bytes) {
    QList<QList<QByteArray>> rows;
    for (const QByteArray &line : bytes.trimmed().split('\n'))
        rows << line.split(',');
    return rows;
}

} // namespace

class TestFilterBank : public quillane::testing::WindowFixture<FilterBank> {
    Q_OBJECT

    QTableWidget *bands() const { return control<QTableWidget>(QStringLiteral("bands")); }
    QTableWidget *partsList() const { return control<QTableWidget>(QStringLiteral("parts_list")); }
    const design::BankDesign &bank() const { return m_window->result()->bank; }

    // As the user opens it: Tools > Filter Bank, through the library's entry point.
    bool openBank() {
        if (!activate(m_main.get()))
            return false;
        QTest::keyClick(m_main.get(), Qt::Key_B, Qt::ControlModifier);
        if (!QTest::qWaitFor([this] { return m_main->toolWindows()->filterBank() != nullptr; }))
            return false;
        m_window = qobject_cast<FilterBank *>(m_main->toolWindows()->filterBank());
        if (!m_window)
            return false;
        m_window->setDialogs(seam());
        return QTest::qWaitForWindowExposed(m_window) && activate(m_window) && settled();
    }

    void choose(QComboBox *box, const QString &text) {
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        QVERIFY(settled());
    }

    // An octave bank of two-stage bands, 1k0 to 4k0, from E96 resistors with
    // the NE5532, ranked by noise: there a deviation limit of 0.3 dB moves
    // every band's chain off the one the default limit chooses.
    void quietCascadeBank() {
        choose(combo("system"), QStringLiteral("Octave"));
        choose(combo("first_band"), QStringLiteral("1k0"));
        choose(combo("last_band"), QStringLiteral("4k0"));
        choose(combo("resistor_series"), QStringLiteral("E96"));
        QComboBox *amp = combo("opamp");
        amp->setCurrentIndex(amp->findText(QStringLiteral("NE5532"), Qt::MatchStartsWith));
        QVERIFY(settled());
        choose(combo("order"), QStringLiteral("2"));
        choose(combo("rank"), QStringLiteral("noise"));
    }

    // Each band's chain as the engine chooses it for the band alone, with
    // the parts and op-amp of quietCascadeBank(), by noise within `limit`
    // (nothing: the default).
    static design::CascadeDesign quietChain(const design::BankBand &band,
                                            std::optional<double> limit) {
        const design::OpAmpModel *ne5532 = design::findOpAmp("NE5532");
        design::SearchOptions search;
        search.resistorSeries = design::findSeries("E96");
        search.opamp = design::OpAmp{ne5532->gbw, 1e5, ne5532->slewRate};
        design::CascadeOptions options;
        options.rank = design::CascadeRank::Noise;
        options.maxDeviationDb = limit;
        options.noise.opamp = {ne5532->en, ne5532->in, ne5532->fc};
        options.noise.swing = ne5532->swing;
        return std::get<design::CascadeDesign>(
            design::designCascade(band.cascade->target, search, options));
    }

    static std::vector<std::size_t> picks(const design::CascadeDesign &chain) {
        std::vector<std::size_t> chosen;
        for (const auto &stage : chain.stages)
            chosen.push_back(stage.chosen);
        return chosen;
    }

    // A fingerprint of what the window shows: its inputs and both tables.
    QStringList shown() const {
        QStringList texts;
        for (QLineEdit *edit : m_window->findChildren<QLineEdit *>())
            texts << edit->objectName() + QLatin1Char('=') + quillane::typedText(edit);
        for (QComboBox *box : m_window->findChildren<QComboBox *>())
            texts << box->objectName() + QLatin1Char('=') + box->currentText();
        texts << QString::number(control<QCheckBox>("share")->isChecked());
        texts << m_window->bandsText() << m_window->partsText();
        return texts;
    }

  private slots:
    // Tools > Filter Bank loads the library and opens the window once; asking
    // again raises the same window. It opens on the whole third-octave bank.
    void toolsMenuOpensOnce() {
        QVERIFY(openBank());
        QWidget *first = m_window;
        QCOMPARE(first->windowHandle()->title(), QStringLiteral("Filter Bank"));
        QCOMPARE(bank().bands.size(), std::size_t(30));
        QCOMPARE(bands()->rowCount(), 30);
        QVERIFY(!m_window->isModified());
        QVERIFY(activate(m_main.get()));
        QTest::keyClick(m_main.get(), Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(m_main->toolWindows()->filterBank(), first);
        int windows = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows += w->objectName() == QLatin1String("filter_bank");
        QCOMPARE(windows, 1);
        QCOMPARE(m_mainMessages, QStringList());
        first->close();
        QTRY_VERIFY(!m_main->toolWindows()->filterBank());
    }

    // The table, the parts list and the plot show the engine's bank: every
    // band's parts and figures, each part counted, every band plotted.
    void showsTheBank() {
        QVERIFY(openBank());
        const auto &b = bank();
        for (int row = 0; row < bands()->rowCount(); ++row) {
            const auto &band = b.bands[std::size_t(row)];
            QCOMPARE(bands()->item(row, 0)->text(),
                     QString::fromUtf8(band.band.label.data(), band.band.label.size()));
            QCOMPARE(bands()->item(row, 2)->text(), QString::fromStdString(design::capacitorText(
                                                        band.design.parts.c1, separator())));
            QVERIFY(!bands()->item(row, 11)->text().isEmpty()); // the tolerance spread
        }
        QVERIFY(bands()->item(29, 10)->text().isEmpty()); // the last has no next
        const auto &parts = m_window->result()->parts;
        QCOMPARE(parts.resistors, 90);
        QCOMPARE(parts.capacitors, 60);
        int counted = 0;
        for (int row = 0; row + 1 < partsList()->rowCount(); ++row)
            counted += partsList()->item(row, 3)->text().toInt();
        QCOMPARE(counted, 150);
        QCOMPARE(partsList()->item(partsList()->rowCount() - 1, 3)->text(), QStringLiteral("30"));
        QVERIFY(control<QLabel>("totals")->text().contains(QStringLiteral("90 resistors")));
        // The bands (drawn, not listed), their legend entry, the sum, the envelope.
        const auto &curves = plot()->curves();
        QCOMPARE(curves.size(), std::size_t(33));
        int listed = 0;
        for (const auto &curve : curves)
            listed += curve.listed;
        QCOMPARE(listed, 3);
        const auto &response = m_window->result()->response;
        QCOMPARE(curves.back().points.size(), response.f.size());
        QCOMPARE(curves.back().points[100].level, response.envelopeDb[100]);
        const QString summary = control<QLabel>("summary")->text();
        QVERIFY2(summary.contains(QStringLiteral("Ripple from 25 to 20k")), qPrintable(summary));
        QVERIFY(status().contains(QStringLiteral("30 bands designed")));
    }

    void countsInTheTexts_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("filterClass");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("designed"); // how the status line opens
        QTest::addColumn<QString>("caption");  // a piece of the plot's caption
        QTest::addColumn<QString>("totals");   // how the parts' totals open
        QTest::addColumn<QString>("summary");  // a piece of the summary
        QTest::newRow("one band") << "1k0"
                                  << "1k0"
                                  << "None"
                                  << "1"
                                  << "1 band designed in "
                                  << "Third-octave bank, 1k0 to 1k0, 1 band, gain 1, Q "
                                  << "3 resistors, 2 capacitors, 1 op-amp; "
                                  << "Q ";
        QTest::newRow("two bands") << "1k0"
                                   << "1k2"
                                   << "None"
                                   << "1"
                                   << "2 bands designed in "
                                   << "Third-octave bank, 1k0 to 1k2, 2 bands, gain 1, Q "
                                   << "6 resistors, 4 capacitors, 2 op-amps; "
                                   << "Q ";
        QTest::newRow("one band of one stage in a class")
            << "1k0"
            << "1k0"
            << "Class 1"
            << "1"
            << "1 band designed in "
            << "Third-octave bank, 1k0 to 1k0, 1 band, gain 1, "
            << "3 resistors, 2 capacitors, 1 op-amp; "
            << "1 stage per band";
        QTest::newRow("two bands of two stages in a class")
            << "1k0"
            << "1k2"
            << "Class 1"
            << "2"
            << "2 bands designed in "
            << "Third-octave bank, 1k0 to 1k2, 2 bands, gain 1, "
            << "12 resistors, 8 capacitors, 4 op-amps; "
            << "2 stages per band";
    }

    // A bank of one band, one stage or one op-amp counts it in the singular,
    // in the status line, the caption, the totals and the summary.
    void countsInTheTexts() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, filterClass);
        QFETCH(QString, order);
        QFETCH(QString, designed);
        QFETCH(QString, caption);
        QFETCH(QString, totals);
        QFETCH(QString, summary);
        QVERIFY(openBank());
        choose(combo("first_band"), first);
        choose(combo("last_band"), last);
        choose(combo("filter_class"), filterClass);
        choose(combo("order"), order);
        const auto &b = bank();
        QCOMPARE(b.bands.size(), std::size_t(first == last ? 1 : 2));
        QVERIFY2(status().startsWith(designed), qPrintable(status()));
        QVERIFY2(plot()->caption().contains(caption), qPrintable(plot()->caption()));
        const QString shownTotals = control<QLabel>("totals")->text();
        QVERIFY2(shownTotals.startsWith(totals), qPrintable(shownTotals));
        QVERIFY2(shownTotals.contains(QStringLiteral(" values to buy")), qPrintable(shownTotals));
        const QString shownSummary = control<QLabel>("summary")->text();
        QVERIFY2(shownSummary.contains(summary), qPrintable(shownSummary));
        if (b.filterClass) {
            // One band is the band; of more, how many of them meet the class.
            const std::size_t meet = std::count_if(
                b.bands.begin(), b.bands.end(), [](const auto &band) { return band.mask->pass; });
            const QString verdict =
                b.bands.size() == 1 ? (meet ? QStringLiteral("The band meets class 1; ")
                                            : QStringLiteral("The band does not meet class 1; "))
                                    : QStringLiteral("%1 of 2 bands meet class 1; ").arg(meet);
            QVERIFY2(shownSummary.startsWith(verdict), qPrintable(shownSummary));
        }
    }

    void recomputesOnEdit_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("system") << "system";
        QTest::newRow("first band") << "first";
        QTest::newRow("last band") << "last";
        QTest::newRow("gain") << "gain";
        QTest::newRow("Q") << "q";
        QTest::newRow("crossover level") << "crossover";
        QTest::newRow("fixed capacitor") << "cap";
        QTest::newRow("op-amp") << "opamp";
        QTest::newRow("sharing") << "share";
    }

    void tablesFitTheirColumns_data() { commonWindowSizes(); }

    // Opened on clean settings, the bands' table is as wide as its columns and the parts
    // list has the rest, at the sizes of
    // common screens.
    void tablesFitTheirColumns() {
        QFETCH(QSize, size);
        QVERIFY(openBank());
        QCOMPARE(tableFit("bands", size), QString());
    }

    // Every edit recomputes, without a button, and the bank follows it.
    void recomputesOnEdit() {
        QFETCH(QString, what);
        QVERIFY(openBank());
        const QString before = m_window->bandsText();
        const double halfPower = design::halfPowerQ(design::BandSystem::ThirdOctave);
        if (what == "system") {
            choose(combo("system"), QStringLiteral("Octave"));
            QCOMPARE(bank().bands.size(), std::size_t(10));
            QCOMPARE(combo("first_band")->currentText(), QStringLiteral("31"));
            QCOMPARE(combo("last_band")->currentText(), QStringLiteral("16k"));
            choose(combo("system"), QStringLiteral("Half-octave"));
            QCOMPARE(bank().bands.size(), std::size_t(19));
        } else if (what == "first") {
            choose(combo("first_band"), QStringLiteral("1k0"));
            QCOMPARE(bank().bands.front().band.label, std::string_view("1k0"));
            QCOMPARE(bank().bands.size(), std::size_t(14));
            // A range inside the system keeps to the nearest bands of another.
            choose(combo("system"), QStringLiteral("Octave"));
            QCOMPARE(combo("first_band")->currentText(), QStringLiteral("1k0"));
            QCOMPARE(bank().bands.size(), std::size_t(5));
        } else if (what == "last") {
            choose(combo("last_band"), QStringLiteral("100"));
            QCOMPARE(bank().bands.back().band.label, std::string_view("100"));
            QCOMPARE(bands()->rowCount(), 7);
        } else if (what == "gain") {
            retype(field("gain"), QStringLiteral("2"));
            for (const auto &band : bank().bands)
                QVERIFY(std::abs(band.design.ideal.gain / 2 - 1) <= band.design.error + 1e-12);
        } else if (what == "q") {
            QVERIFY(!field("q")->isEnabled());
            choose(combo("width_by"), QStringLiteral("Q"));
            QVERIFY(field("q")->isEnabled());
            QVERIFY(!field("crossover")->isEnabled());
            retype(field("q"), QStringLiteral("8"));
            QCOMPARE(bank().q, 8.0);
            for (const auto &band : bank().bands)
                QVERIFY(std::abs(band.design.ideal.q / 8 - 1) <= band.design.error + 1e-12);
            // Narrower bands cross lower: about -6.5 dB at Q 8, against -3 dB.
            for (double level : m_window->result()->response.crossoverDb)
                QVERIFY(level < -5);
        } else if (what == "crossover") {
            retype(field("crossover"), localised(QStringLiteral("-1.5")));
            QCOMPARE(bank().q, *design::crossoverQ(design::BandSystem::ThirdOctave, -1.5));
            QVERIFY(bank().q < halfPower);
        } else if (what == "cap") {
            // One capacitor reaches a few octaves within the resistor range.
            choose(combo("first_band"), QStringLiteral("200"));
            choose(combo("last_band"), QStringLiteral("1k0"));
            choose(combo("capacitor_series"), QStringLiteral("One value"));
            retype(field("c_fixed"), QStringLiteral("22n"));
            QCOMPARE(bank().bands.size(), std::size_t(8));
            for (const auto &band : bank().bands)
                QCOMPARE(band.design.parts.c1, 22e-9);
            QCOMPARE(partsList()->item(partsList()->rowCount() - 2, 2)->text(),
                     QStringLiteral("fixed"));
        } else if (what == "opamp") {
            combo("opamp")->setCurrentIndex(1);
            QVERIFY(settled());
            QVERIFY(bank().opamp);
            for (const auto &band : bank().bands)
                QVERIFY(band.design.withOpAmp);
            QCOMPARE(bands()->item(29, 6)->text(),
                     QString::fromStdString(design::figureText(
                         bank().bands[29].design.withOpAmp->f0, separator(), 6)));
        } else if (what == "share") {
            // The half-octave bank has capacitors worth sharing within 1%.
            choose(combo("system"), QStringLiteral("Half-octave"));
            const int values = m_window->result()->parts.distinctValues;
            QVERIFY(!field("share_within")->isEnabled());
            QTest::mouseClick(control<QCheckBox>("share"), Qt::LeftButton, Qt::NoModifier,
                              QPoint(4, 4));
            QVERIFY(settled());
            QVERIFY(field("share_within")->isEnabled());
            QVERIFY(bank().valuesSaved > 0);
            QCOMPARE(m_window->result()->parts.distinctValues, values - bank().valuesSaved);
            QVERIFY(control<QLabel>("totals")->text().contains(QStringLiteral("fewer")));
        }
        QVERIFY(m_window->bandsText() != before);
        QVERIFY(m_window->isModified());
        QVERIFY(status().contains(QStringLiteral("bands designed")));
    }

    void badInputAndRecovery_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("says");
        QTest::newRow("gain not a value") << "gain"
                                          << "abc"
                                          << "not a value";
        QTest::newRow("gain empty") << "gain"
                                    << ""
                                    << "enter a value";
        QTest::newRow("gain zero") << "gain"
                                   << "0"
                                   << "above 0";
        QTest::newRow("crossover at 0 dB") << "crossover"
                                           << "0"
                                           << "Crossover level (dB) must be at most -0.01";
        QTest::newRow("crossover just below 0 dB") << "crossover"
                                                   << "-0.001"
                                                   << "Crossover level (dB) must be at most -0.01";
        QTest::newRow("crossover above 0 dB") << "crossover"
                                              << "3"
                                              << "Crossover level (dB) must be at most -0.01";
        QTest::newRow("crossover far too low") << "crossover"
                                               << "-60"
                                               << "Crossover level (dB) must be at least -40";
        QTest::newRow("R range inverted") << "r_max"
                                          << "100"
                                          << "below R max";
        QTest::newRow("tolerance too large") << "c_tolerance"
                                             << "60"
                                             << "C tolerance (%) must be at most 50";
        // Typed where it applies: bands of several stages ranked by noise.
        QTest::newRow("deviation limit negative") << "max_deviation"
                                                  << "-0.2"
                                                  << "Deviation limit (dB) must be at least 0";
        QTest::newRow("deviation limit above 10 dB") << "max_deviation"
                                                     << "11"
                                                     << "Deviation limit (dB) must be at most 10";
        QTest::newRow("deviation limit not a value") << "max_deviation"
                                                     << "0.2 dB"
                                                     << "is not a value";
    }

    // A bad input marks its field and says why in the status line; the last
    // good bank stays; a good input again recomputes and clears the mark.
    void badInputAndRecovery() {
        QFETCH(QString, name);
        QFETCH(QString, bad);
        QFETCH(QString, says);
        bad = localised(bad);
        says = localised(says);
        QVERIFY(openBank());
        if (name == "max_deviation") {
            choose(combo("system"), QStringLiteral("Octave"));
            choose(combo("order"), QStringLiteral("2"));
            choose(combo("rank"), QStringLiteral("noise"));
        }
        QLineEdit *edit = field(name.toLatin1().constData());
        const QString good = edit->text();
        const QStringList before = shown();
        const double plotted = plot()->curves().back().points.front().level;
        retype(edit, bad);
        QVERIFY2(status().contains(says), qPrintable(status()));
        markedBad(edit, field(name == "gain" ? "r_min" : "gain"), says);
        QCOMPARE(without(shown(), name, bad), without(before, name, good));
        QCOMPARE(plot()->curves().back().points.front().level, plotted);

        retype(edit, good);
        QCOMPARE(shown(), before);
        // The field's own description again, or its hint where it has none.
        const QString own = edit->property("description").toString();
        QCOMPARE(edit->accessibleDescription(),
                 own.isEmpty() ? edit->property("hint").toString() : own);
        QVERIFY(!edit->accessibleDescription().isEmpty());
        QVERIFY(status().contains(QStringLiteral("bands designed")));
    }

    // A figure in the engine's message comes with the separator the fields
    // read, as every number the window shows.
    void engineMessageInTheUsersSeparator() {
        QVERIFY(openBank());
        choose(combo("rank"), QStringLiteral("noise"));
        retype(field("max_error"), localised(QStringLiteral("0.01")));
        static const QRegularExpression figure(QStringLiteral(
            R"(No design comes within the error limit: the best is \d+(\D)\d+% off)"));
        const auto match = figure.match(status());
        QVERIFY2(match.hasMatch(), qPrintable(status()));
        QCOMPARE(match.captured(1), QLocale::system().decimalPoint());
    }

    // The deviation limit takes part where a band's chain is ranked by noise
    // alone: there each band's chain is the quietest within the limit typed,
    // as the engine chooses it for that band on its own (and so the cascade
    // command and the Design Assistant); a limit no chain meets leaves no
    // bank, and the message says which band.
    void deviationLimit() {
        QVERIFY(openBank());
        QLineEdit *limit = field("max_deviation");
        QVERIFY(limit->isVisibleTo(m_window));
        QVERIFY(!limit->isEnabled());
        choose(combo("rank"), QStringLiteral("noise"));
        QVERIFY(!limit->isEnabled()); // one stage keeps within the error limit
        QVERIFY(field("max_error")->isEnabled());
        quietCascadeBank();
        QVERIFY(limit->isEnabled());
        QVERIFY(!field("max_error")->isEnabled());
        const design::BankDesign byDefault = bank();
        const QString defaultStatus = status();
        QVERIFY2(defaultStatus.contains(QStringLiteral("of the least deviation")),
                 qPrintable(defaultStatus));

        retype(limit, localised(QStringLiteral("0.3")));
        QVERIFY(m_window->isModified());
        QCOMPARE(bank().bands.size(), std::size_t(3));
        for (std::size_t i = 0; i < bank().bands.size(); ++i) {
            const design::CascadeDesign &chain = *bank().bands[i].cascade;
            const design::CascadeDesign alone = quietChain(bank().bands[i], 0.3);
            QCOMPARE(picks(chain), picks(alone));
            QCOMPARE(chain.deviationLimitDb, 0.3);
            QVERIFY(chain.deviationDb <= 0.3);
            QCOMPARE(picks(*byDefault.bands[i].cascade),
                     picks(quietChain(byDefault.bands[i], std::nullopt)));
            // The limit binds: each band's chain is another than by default.
            QVERIFY(picks(chain) != picks(*byDefault.bands[i].cascade));
        }
        QVERIFY2(status().contains(
                     localised(QStringLiteral("quietest chain within 0.3 dB of the prototype"))),
                 qPrintable(status()));
        QCOMPARE(bands()->item(1, 3)->text().split(QStringLiteral(" / "))[0],
                 QString::fromStdString(design::resistorText(
                     bank().bands[1].cascade->stages[0].design().parts.r1, separator())));

        // Tighter than any chain of the first band comes.
        retype(limit, localised(QStringLiteral("0.05")));
        QVERIFY2(status().startsWith(
                     QStringLiteral("Band 1k0: No chain comes within the deviation limit")),
                 qPrintable(status()));
        QVERIFY(!m_window->result());
        QCOMPARE(bands()->rowCount(), 0);

        // By error, or with a class, the limit takes no part.
        retype(limit, localised(QStringLiteral("0.3")));
        choose(combo("rank"), QStringLiteral("error"));
        QVERIFY(!limit->isEnabled());
        for (const auto &band : bank().bands)
            QCOMPARE(band.cascade->rank, design::CascadeRank::Deviation);
        choose(combo("rank"), QStringLiteral("noise"));
        QVERIFY(limit->isEnabled());
        combo("filter_class")->setCurrentIndex(1);
        QVERIFY(!limit->isEnabled());
        QCOMPARE(quillane::typedText(limit), localised(QStringLiteral("0.3"))); // kept for later
    }

    void deviationLimitSavedAndOpened_data() {
        QTest::addColumn<QString>("limit"); // in dB; empty: the default, not written
        QTest::newRow("a limit typed") << "0.3";
        QTest::newRow("the default, as files before it") << "";
    }

    // The deviation limit goes into the bank file and comes back from it: the
    // same field, the same chains. A file without one (as those written
    // before it could be given) opens with the default.
    void deviationLimitSavedAndOpened() {
        QFETCH(QString, limit);
        QVERIFY(openBank());
        quietCascadeBank();
        if (!limit.isEmpty())
            retype(field("max_deviation"), localised(limit));
        // A cascade's bands have no Q of the bank's: the unused field keeps
        // whatever was typed in it, not saved.
        const auto shownButQ = [this] {
            return without(shown(), QStringLiteral("q"), quillane::typedText(field("q")));
        };
        const QStringList before = shownButQ();
        const QString said = status().section(QStringLiteral(". "), 1);
        const auto file = savedJson(QStringLiteral("quiet"));
        QVERIFY2(file, this->said().constData());
        const QJsonObject inputs = file->value("inputs").toObject();
        QCOMPARE(inputs.value("rank").toString(), QStringLiteral("noise"));
        QCOMPARE(inputs.value("order").toInt(), 2);
        QCOMPARE(inputs.contains("max_deviation_db"), !limit.isEmpty());
        if (!limit.isEmpty())
            QCOMPARE(inputs.value("max_deviation_db").toDouble(), limit.toDouble());

        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(settled());
        QVERIFY(shownButQ() != before);
        QVERIFY2(opened(QStringLiteral("quiet")), this->said().constData());
        QCOMPARE(shownButQ(), before);
        QCOMPARE(field("max_deviation")->text(), localised(limit));
        QVERIFY(field("max_deviation")->isEnabled());
        QCOMPARE(status().section(QStringLiteral(". "), 1), said);
        for (const auto &band : bank().bands)
            QCOMPARE(picks(*band.cascade),
                     picks(quietChain(band, limit.isEmpty() ? std::nullopt
                                                            : std::optional(limit.toDouble()))));
        QVERIFY(!m_window->isModified());
    }

    void noBankLeavesNoResults_data() {
        QTest::addColumn<QString>("name"); // a field, or the capacitor choice
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        // 10 nF for every band from 25 Hz up: the low bands need more.
        QTest::newRow("one fixed capacitor fails") << "capacitor_series"
                                                   << "One value"
                                                   << "Band 25: No design within the ranges";
        QTest::newRow("gain too high for Q") << "gain"
                                             << "100"
                                             << "2 x Q squared";
    }

    // Good inputs for which no bank exists: the status says why, and nothing
    // of the earlier bank is left in the tables, the plot or the texts as if
    // it were for them. A bank again brings them back.
    void noBankLeavesNoResults() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, says);
        QVERIFY(openBank());
        QVERIFY(m_window->result());
        const bool choice = name == "capacitor_series";
        QComboBox *box = choice ? combo("capacitor_series") : nullptr;
        QLineEdit *edit = choice ? nullptr : field(name.toLatin1().constData());
        const QString good = choice ? box->currentText() : edit->text();
        if (choice)
            choose(box, text);
        else
            retype(edit, text);
        QVERIFY2(status().contains(says), qPrintable(status()));
        QVERIFY(!m_window->result());
        QCOMPARE(bands()->rowCount(), 0);
        QCOMPARE(partsList()->rowCount(), 0);
        QVERIFY(plot()->curves().empty());
        QCOMPARE(control<QLabel>("summary")->text(), QString());
        QCOMPARE(control<QLabel>("totals")->text(), QString());
        QCOMPARE(m_window->bandsText(), QString());
        // The inputs were good: they are what a save would keep.
        QVERIFY(m_window->inputs());
        QCOMPARE(m_window->isModified(), true);

        if (choice)
            choose(box, good);
        else
            retype(edit, good);
        QVERIFY2(status().contains(QStringLiteral("bands designed")), qPrintable(status()));
        QCOMPARE(bands()->rowCount(), int(bank().bands.size()));
        QVERIFY(!plot()->curves().empty());
    }

    // A slow bank's result that arrives after its inputs have turned bad (the
    // sharing limit "5" typed on to "50", beyond 10 %) is not shown: the
    // field keeps its problem in the status line, and the bank shown is the
    // last one for good inputs.
    void lateResultNeverShown() {
        QVERIFY(openBank());
        choose(combo("resistor_series"), QStringLiteral("E96"));
        choose(combo("capacitor_series"), QStringLiteral("E24"));
        retype(field("r_min"), QStringLiteral("100"));
        retype(field("r_max"), QStringLiteral("10M"));
        QComboBox *amp = combo("opamp");
        amp->setCurrentIndex(amp->findText(QStringLiteral("TL072"), Qt::MatchStartsWith));
        control<QCheckBox>("share")->setChecked(true);
        QVERIFY(settled());
        // Their figures are the circuits' with the op-amp, and say so.
        QCOMPARE(bands()->horizontalHeaderItem(6)->text(), QStringLiteral("f0 (Hz)\nwith TL072"));
        const QString shownBank = m_window->bandsText();
        QLineEdit *limit = field("share_within");
        limit->setFocus();
        limit->selectAll();
        QTest::keyClicks(limit, QStringLiteral("5"));
        m_window->recomputeNow(); // the design for "5" starts
        QTest::keyClicks(limit, QStringLiteral("0"));
        m_window->recomputeNow();
        QVERIFY2(m_window->isBusy(), "the bank designed too fast to arrive late");
        const QString problem = status();
        QVERIFY2(problem.contains(QStringLiteral("at most 10")), qPrintable(problem));
        QVERIFY(QTest::qWaitFor([this] { return !m_window->isBusy(); }, 60000));
        QTest::qWait(20);
        QCOMPARE(status(), problem);
        QCOMPARE(limit->toolTip(), problem);
        QCOMPARE(m_window->bandsText(), shownBank);
    }

    // The width not given shows the one it makes: the Q of the crossover
    // level for the system chosen, the level where bands of the Q typed
    // cross; what was typed comes back when it is used again.
    void unusedWidthShowsWhatIsUsed() {
        QVERIFY(openBank());
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(settled());
        choose(combo("system"), QStringLiteral("Octave"));
        QVERIFY(!field("q")->isEnabled());
        const double octaveQ = design::halfPowerQ(design::BandSystem::Octave);
        QCOMPARE(field("q")->text(), quillane::shortNumber(octaveQ, 4, separator()));
        QCOMPARE(bank().q, octaveQ);

        choose(combo("width_by"), QStringLiteral("Q"));
        retype(field("q"), localised(QStringLiteral("4.33")));
        QVERIFY(!field("crossover")->isEnabled());
        const double shown =
            *design::readValue(field("crossover")->text().toStdString(), separator());
        // As the bands designed cross, within what their preferred values move them.
        const auto &crossings = m_window->result()->response.crossoverDb;
        QVERIFY(!crossings.empty());
        double mean = 0;
        for (const double db : crossings)
            mean += db / double(crossings.size());
        QVERIFY2(std::abs(shown - mean) < 0.5, qPrintable(QString::number(mean)));
        QVERIFY(shown < -9 && shown > -11);

        choose(combo("width_by"), QStringLiteral("Crossover level"));
        QCOMPARE(field("crossover")->text(), localised(QStringLiteral("-3.0103")));
        QCOMPARE(field("q")->text(), quillane::shortNumber(octaveQ, 4, separator()));
        QCOMPARE(field("share_within")->text(), QString());
    }

    // The window's default bank is the command line's: neighbours cross at
    // the exact half-power level, shown as it is used.
    void defaultIsTheCommandLines() {
        QVERIFY(openBank());
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier); // the defaults
        QVERIFY(settled());
        QCOMPARE(field("crossover")->text(), localised(QStringLiteral("-3.0103")));
        const auto engine = design::designBank(design::BankOptions{});
        QVERIFY(std::holds_alternative<design::BankDesign>(engine));
        const auto &expected = std::get<design::BankDesign>(engine).bands;
        QCOMPARE(bank().bands.size(), expected.size());
        QCOMPARE(bank().q, std::get<design::BankDesign>(engine).q);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(bank().bands[i].design.parts.r1, expected[i].design.parts.r1);
            QCOMPARE(bank().bands[i].design.error, expected[i].design.error);
        }
    }

    // A first band above the last marks both and keeps the last good bank.
    void invertedBandRange() {
        QVERIFY(openBank());
        choose(combo("last_band"), QStringLiteral("1k0"));
        const QString good = m_window->bandsText();
        choose(combo("first_band"), QStringLiteral("2k0"));
        QVERIFY2(status().contains(QStringLiteral("must not be above")), qPrintable(status()));
        QVERIFY(combo("last_band")
                    ->accessibleDescription()
                    .contains(QStringLiteral("must not be above")));
        QCOMPARE(m_window->bandsText(), good);
        choose(combo("last_band"), QStringLiteral("4k0"));
        QCOMPARE(bank().bands.size(), std::size_t(4));
        QCOMPARE(combo("last_band")->accessibleDescription(),
                 QStringLiteral("The highest band, by its nominal centre"));
    }

    // Save writes the inputs and every band's parts; opening the file in a new
    // window shows the same inputs and bank.
    void saveAndOpenRoundTrip() {
        QVERIFY(openBank());
        choose(combo("system"), QStringLiteral("Half-octave"));
        choose(combo("first_band"), QStringLiteral("63"));
        choose(combo("last_band"), QStringLiteral("8k0"));
        choose(combo("width_by"), QStringLiteral("Q"));
        retype(field("q"), localised(QStringLiteral("3.5")));
        choose(combo("resistor_series"), QStringLiteral("E96"));
        combo("opamp")->setCurrentIndex(combo("opamp")->count() - 1);
        retype(field("gbw"), QStringLiteral("2M"));
        control<QCheckBox>("share")->setChecked(true);
        retype(field("share_within"), QStringLiteral("2"));
        const QStringList before = shown();
        const auto file = savedJson(QStringLiteral("round"));
        QVERIFY2(file, said().constData());
        QCOMPARE(m_window->filePath(), path(QStringLiteral("round.quillane.json")));
        QVERIFY(!m_window->isModified());
        const QJsonObject &json = *file;
        QCOMPARE(json.value("format").toInt(), 1);
        QCOMPARE(json.value("kind").toString(), QStringLiteral("bank"));
        const QJsonArray saved = json.value("bands").toArray();
        QCOMPARE(saved.size(), qsizetype(bank().bands.size()));
        QCOMPARE(saved[2].toObject().value("r3_ohm").toDouble(), bank().bands[2].design.parts.r3);

        // Closed and opened again, the window has kept its inputs; File > New
        // starts again from the defaults, and Open brings the file back.
        m_window->close();
        QTRY_VERIFY(!m_window);
        QVERIFY(openBank());
        QCOMPARE(shown(), before);
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(settled());
        QVERIFY(shown() != before);
        QCOMPARE(combo("system")->currentText(), QStringLiteral("Third-octave"));
        QCOMPARE(m_window->filePath(), QString());
        QVERIFY(!m_window->isModified());
        QVERIFY2(opened(QStringLiteral("round")), said().constData());
        QCOMPARE(shown(), before);
        QVERIFY(!m_window->isModified());
        QVERIFY2(!status().contains(QStringLiteral("differ")), qPrintable(status()));
    }

    // An analyser bank: Order, Response and Class drive the engine's class
    // bank; the table gains its margin and verdict, a chosen band's limits
    // are drawn around its response, and a file keeps all of it.
    void saveBeforeTheBank_data() { saveAtOnceRows(); }

    // Saved at once, while the bank for the inputs shown is still to be
    // designed, the file holds those inputs, not the bank shown before:
    // opened again it shows what the window shows once it has caught up.
    void saveBeforeTheBank() {
        QVERIFY(openBank());
        const QString name = saveAtOnce(validFile(), QStringLiteral("3"));
        QVERIFY2(!name.isEmpty(), said().constData());
        const auto inputs = m_window->inputs();
        const QString caughtUp = m_window->bandsText();

        QVERIFY2(m_window->openFile(name), said().constData());
        QVERIFY(settled());
        QVERIFY(m_window->inputs() == inputs);
        QCOMPARE(m_window->bandsText(), caughtUp);
        QVERIFY2(!status().contains(QStringLiteral("differ")), qPrintable(status()));
    }

    void classBank() {
        QVERIFY(openBank());
        QVERIFY(combo("width_by")->isEnabled());
        QVERIFY(!combo("response")->isEnabled());
        QVERIFY(bands()->isColumnHidden(13));
        // One design of the class bank (with its class yield) only.
        choose(combo("resistor_series"), QStringLiteral("E96"));
        choose(combo("filter_class"), QStringLiteral("Class 1"));
        QCOMPARE(combo("order")->currentText(), QStringLiteral("3")); // an analyser's default
        QVERIFY(!combo("width_by")->isEnabled());
        QVERIFY(!control<QCheckBox>("share")->isEnabled());
        QVERIFY(combo("response")->isEnabled());
        QVERIFY(!field("ripple")->isEnabled());
        const auto &b = bank();
        QCOMPARE(b.bands.size(), std::size_t(30));
        QVERIFY(b.filterClass.has_value());
        QCOMPARE(m_window->result()->parts.opAmps, 90);
        QVERIFY(!bands()->isColumnHidden(13) && !bands()->isColumnHidden(14));
        for (int row = 0; row < 30; ++row) {
            const auto &band = b.bands[std::size_t(row)];
            QCOMPARE(band.cascade->stages.size(), std::size_t(3));
            QCOMPARE(bands()->item(row, 14)->text(),
                     band.mask->pass ? QStringLiteral("pass") : QStringLiteral("fail"));
            QCOMPARE(bands()->item(row, 2)->text().count(QStringLiteral(" / ")), 2);
        }
        const QString summary = control<QLabel>("summary")->text();
        QVERIFY2(summary.contains(QStringLiteral("30 of 30 bands meet class 1; least margin")),
                 qPrintable(summary));

        // Copied, every stage is a row of its own, the band's figures on its first.
        control<QAction>("edit_copy_bands")->trigger();
        const QStringList lines =
            QGuiApplication::clipboard()->text().trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 91);
        QVERIFY(lines[0].endsWith(QStringLiteral("\tMargin (dB)\tMeets class (1 or 0)")));
        const QStringList stage = lines[1 + 16 * 3 + 1].split(QLatin1Char('\t'));
        QCOMPARE(stage[0], QStringLiteral("1k0 stage 2"));
        QCOMPARE(QLocale::system().toDouble(stage[2]),
                 b.bands[16].cascade->stages[1].design().parts.c1);
        QCOMPARE(stage.back(), QString()); // the verdict stands on the band's first row
        QCOMPARE(lines[1 + 16 * 3].split(QLatin1Char('\t')).back(),
                 b.bands[16].mask->pass ? QStringLiteral("1") : QStringLiteral("0"));

        // No band chosen, no limits; the 1 kHz band chosen, its two lines,
        // placed by the mask's breakpoints around its level at fm.
        const std::size_t plain = plot()->curves().size();
        QTest::mouseClick(bands()->viewport(), Qt::LeftButton, {},
                          bands()->visualItemRect(bands()->item(16, 0)).center());
        QTRY_COMPARE(plot()->curves().size(), plain + 2);
        const auto &upper = plot()->curves()[plain];
        const auto &lower = plot()->curves()[plain + 1];
        QVERIFY(upper.name.contains(QStringLiteral("1k0")));
        const auto outline = design::maskOutline(design::FilterClass::One, 3);
        QCOMPARE(upper.points.size(), outline.size());
        const auto &band = b.bands[16];
        const double top = 20 * std::log10(std::abs(design::bandTransfer(band, 1000, b.opamp)));
        QCOMPARE(upper.points.back().frequency, outline.back().w * 1000);
        QCOMPARE(upper.points.back().level, top - 70);
        QCOMPARE(lower.points.size(), std::size_t(9)); // only within the band's edges
        QCOMPARE(lower.points.front().level, top - 5.3);
        // Every plotted point of the band lies between the two lines.
        const auto &curve = plot()->curves()[1 + 16];
        for (const auto &point : curve.points) {
            const double w = point.frequency / 1000;
            const auto limits = design::maskLimits(design::FilterClass::One, 3, w);
            QVERIFY(point.level <= top - limits.minDb + 1e-9);
            QVERIFY(point.level >= top - limits.maxDb - 1e-9);
        }

        // Sorted, a row still draws its own band's limits.
        bands()->sortItems(1, Qt::DescendingOrder);
        QTest::mouseClick(bands()->viewport(), Qt::LeftButton, {},
                          bands()->visualItemRect(bands()->item(0, 0)).center());
        QTRY_VERIFY(plot()->curves().size() == plain + 2 &&
                    plot()->curves()[plain].name.contains(QStringLiteral("20k")));
        QCOMPARE(plot()->curves()[plain].points.back().frequency,
                 outline.back().w * b.bands[29].band.f);

        QVERIFY2(savedJson(QStringLiteral("analyser")), said().constData());
        const QStringList before = shown();
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(settled());
        QCOMPARE(combo("filter_class")->currentText(), QStringLiteral("None"));
        QVERIFY2(opened(QStringLiteral("analyser")), said().constData());
        QCOMPARE(shown(), before);
        QVERIFY2(!status().contains(QStringLiteral("differ")), qPrintable(status()));
    }

    void savedPartsThatDiffer_data() {
        QTest::addColumn<QByteArray>("last"); // the file's last band
        QTest::addColumn<int>("bands");       // 125 to it in half-octaves
        QTest::addColumn<QString>("differ");  // what the status says of them
        QTest::newRow("eleven bands")
            << QByteArray("4k0") << 11 << "11 bands differ from the parts saved";
        QTest::newRow("one band") << QByteArray("125") << 1
                                  << "1 band differs from the parts saved";
    }

    // Parts saved by another version of the designer are named, not trusted:
    // the bank is designed again from the inputs.
    void savedPartsThatDiffer() {
        QFETCH(QByteArray, last);
        QFETCH(int, bands);
        QFETCH(QString, differ);
        QVERIFY(openBank());
        QByteArray bytes = validFile();
        bytes.replace("\"last_band\": \"4k0\"", "\"last_band\": \"" + last + '"');
        bytes.insert(bytes.lastIndexOf('}'),
                     R"(, "bands": [{"band": "125", "c_farad": 1e-8, "r1_ohm": 1000,
                          "r2_ohm": 1000, "r3_ohm": 1000}])");
        const QString name = path(QStringLiteral("differ.quillane.json"));
        QVERIFY(quillane::designfile::writeBytes(name, bytes) == std::nullopt);
        QVERIFY(m_window->openFile(name));
        QVERIFY(settled());
        QCOMPARE(m_messages, QStringList());
        QVERIFY2(status().contains(differ), qPrintable(status()));
        QCOMPARE(bank().bands.size(), std::size_t(bands));
    }

    void badFile_data() {
        const QByteArray good = validFile();
        badFileRows(good);
        const auto with = [&](const char *from, const char *to) {
            return replaced(good, from, to);
        };
        QTest::newRow("newer format") << with("\"format\": 1", "\"format\": 7") << "format 7";
        QTest::newRow("assistant file") << with("\"bank\"", "\"design\"") << "design";
        QTest::newRow("octave 4") << with("\"octave\": 2", "\"octave\": 4") << "octave";
        QTest::newRow("octave fraction") << with("\"octave\": 2", "\"octave\": 2.5") << "whole";
        QTest::newRow("band of another system")
            << with("\"4k0\"", "\"5k0\"") << "last_band must be one of";
        QTest::newRow("range inverted")
            << with("\"first_band\": \"125\"", "\"first_band\": \"8k0\"") << "not be above";
        QTest::newRow("both Q and crossover")
            << with("\"q\": 3", "\"q\": 3, \"crossover_db\": -3") << "not both";
        QTest::newRow("crossover above 0")
            << with("\"q\": 3", "\"crossover_db\": 1") << "crossover_db must be a number from";
        QTest::newRow("sharing limit huge") << with("\"share_capacitors_within_percent\": 2",
                                                    "\"share_capacitors_within_percent\": 1e300")
                                            << "share_capacitors_within_percent";
        QTest::newRow("unknown op-amp")
            << with("{\"gbw_hz\": 3000000}", "{\"model\": \"nonesuch\"}") << "opamp.model";
        QTest::newRow("deviation limit negative")
            << with("\"q\": 3", "\"q\": 3, \"max_deviation_db\": -0.1")
            << "inputs.max_deviation_db";
        QTest::newRow("deviation limit above 10 dB")
            << with("\"q\": 3", "\"q\": 3, \"max_deviation_db\": 11") << "inputs.max_deviation_db";
        QTest::newRow("deviation limit not a number")
            << with("\"q\": 3", "\"q\": 3, \"max_deviation_db\": \"0.3\"")
            << "inputs.max_deviation_db";
        const auto withBands = [&](const char *bands) {
            QByteArray b = good;
            b.insert(b.lastIndexOf('}'), QByteArray(", \"bands\": ") + bands);
            return b;
        };
        QTest::newRow("bands not a list") << withBands(R"({"a": 1})") << "bands must be a list";
        QTest::newRow("band not an object") << withBands("[1]") << "bands[0] must be an object";
        QByteArray wrongBand = good;
        wrongBand.insert(wrongBand.lastIndexOf('}'),
                         R"(, "bands": [{"band": "125", "c_farad": -1, "r1_ohm": 1,
                              "r2_ohm": 1, "r3_ohm": 1}])");
        QTest::newRow("saved parts negative") << wrongBand << "bands[0].c_farad";
    }

    // A bad file is reported and changes nothing: not the inputs, not the
    // bank, not the file the window belongs to.
    void badFile() {
        QVERIFY(openBank());
        badFileRow(validFile(), [this] { return shown(); });
        QCOMPARE(combo("system")->currentText(), QStringLiteral("Half-octave"));
        QCOMPARE(combo("first_band")->currentText(), QStringLiteral("125"));
        QCOMPARE(field("q")->text(), QStringLiteral("3"));
        QVERIFY(control<QCheckBox>("share")->isChecked());
    }

    void unsavedChanges_data() { unsavedChangesRows(); }

    void unsavedChanges() {
        QVERIFY(openBank());
        unsavedChangesRow([this] { retype(field("gain"), QStringLiteral("3")); }, validFile(),
                          [this] { return field("gain")->text() == QStringLiteral("2"); });
        QVERIFY(m_questions.value(0).startsWith(QStringLiteral("The filter bank has changes")));
    }

    void exports_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("bands") << "file_bands_csv"
                               << ".csv";
        QTest::newRow("parts list") << "file_parts_csv"
                                    << ".csv";
        QTest::newRow("plot data") << "file_csv"
                                   << ".csv";
        QTest::newRow("PNG") << "file_png"
                             << ".png";
        QTest::newRow("SVG") << "file_svg"
                             << ".svg";
    }

    // Every export is written and readable by what reads such files.
    void exports() {
        QFETCH(QString, item);
        QFETCH(QString, suffix);
        QVERIFY(openBank());
        const auto file = exported(item, suffix);
        QVERIFY2(file, said().constData());
        const QByteArray &bytes = *file;
        if (suffix == ".png") {
            QVERIFY(quillane::testing::pictureHoldsPlot(bytes, plot()->size()));
        } else if (suffix == ".svg") {
            // Every band, the sum and the envelope.
            QCOMPARE(quillane::testing::svgProblem(bytes, 32), QString());
            // The caption names the bank asked for and the parts it takes.
            const QString caption = quillane::testing::svgDescription(bytes);
            for (const QString &want :
                 {QStringLiteral("Third-octave bank, 25 to 20k, 30 bands, gain 1"),
                  QStringLiteral("E24 resistors 1k to 1M"),
                  control<QLabel>(QStringLiteral("totals"))->text()})
                QVERIFY2(caption.contains(want),
                         qPrintable(caption + QStringLiteral(" / ") + want));
        } else {
            const auto rows = csvRows(bytes);
            for (const auto &row : rows)
                QCOMPARE(row.size(), rows.front().size());
            bool ok = false;
            if (item == "file_bands_csv") {
                QCOMPARE(rows.size(), 31);
                QVERIFY(rows.front().startsWith(QByteArray("band")));
                QCOMPARE(rows[5][0], QByteArray("63"));
                QCOMPARE(rows.front()[3], QByteArray("r1_ohm"));
                QCOMPARE(rows[5][3].toDouble(&ok), bank().bands[4].design.parts.r1);
                QVERIFY(ok);
                // Every column of the table, the spread as its two ends.
                QCOMPARE(rows.front().size(), shownColumns(bands()) + 1);
                QCOMPARE(rows.front().mid(10),
                         (QList<QByteArray>{"crossover_db", "at_target_p5_db", "at_target_p95_db",
                                            "noise_v_rms"}));
                QCOMPARE(rows[5][13].toDouble(&ok), m_window->result()->noise[4]->total);
                QVERIFY(ok);
                QCOMPARE(rows[5][10].toDouble(&ok), m_window->result()->response.crossoverDb[4]);
                QVERIFY(ok);
                QVERIFY(rows[30][10].isEmpty());
                QCOMPARE(rows[5][11].toDouble(&ok), bank().bands[4].tolerance->gainAtF0Db.p5);
                QVERIFY(ok);
            } else if (item == "file_parts_csv") {
                QCOMPARE(rows.front(),
                         (QList<QByteArray>{"kind", "value", "series", "count", "part"}));
                int count = 0;
                for (const auto &row : rows.mid(1)) {
                    row[1].toDouble(&ok);
                    QVERIFY(ok);
                    count += row[3].toInt();
                }
                QCOMPARE(count, 150);
            } else {
                QCOMPARE(rows.front(),
                         (QList<QByteArray>{"curve", "frequency_hz", "level_db", "phase_deg"}));
                QSet<QByteArray> curves;
                for (const auto &row : rows.mid(1))
                    curves << row[0];
                QCOMPARE(curves.size(), 32);
                QVERIFY(curves.contains("1k0") && curves.contains("Sum"));
            }
        }
    }

    // The netlist runs in ngspice, and each band's simulated peak is where the
    // table puts it, at its gain.
    void netlistRunsInNgspice() {
        QVERIFY(openBank());
        choose(combo("system"), QStringLiteral("Octave"));
        m_fileName = path(QStringLiteral("bank"));
        control<QAction>("file_netlist")->trigger();
        QCOMPARE(m_messages, QStringList());
        QFile file(m_fileName + QStringLiteral(".cir"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray netlist = file.readAll();
        QByteArray measures;
        for (const auto &band : bank().bands) {
            const QByteArray label(band.band.label.data(), qsizetype(band.band.label.size()));
            measures += ".meas ac peak_" + label + " max vdb(out_" + label + ")\n";
        }
        QVERIFY(netlist.contains(".end"));
        netlist.insert(netlist.lastIndexOf(".end"), measures);
        const QString measured = path(QStringLiteral("measured.cir"));
        QVERIFY(quillane::designfile::writeBytes(measured, netlist) == std::nullopt);

        const auto run = quillane::testing::runNgspice(measured, m_dir.path());
        QVERIFY2(run.ok, qPrintable(run.output));
        const QString &out = run.output;
        const char sep = separator();
        for (int row = 0; row < bands()->rowCount(); ++row) {
            const QString label = bands()->item(row, 0)->text();
            const QRegularExpression line(
                QStringLiteral("peak_%1\\s*=\\s*(\\S+)\\s+at=\\s*(\\S+)").arg(label.toLower()));
            const auto match = line.match(out);
            QVERIFY2(match.hasMatch(), qPrintable(label + QLatin1Char('\n') + out));
            const double level = match.captured(1).toDouble();
            const double at = match.captured(2).toDouble();
            // The table's figures, read back as the user reads them.
            const QByteArray f0 = bands()->item(row, 6)->text().toUtf8();
            const QByteArray gain = bands()->item(row, 7)->text().toUtf8();
            const double tableF0 = *design::readValue(std::string_view(f0.data(), f0.size()), sep);
            const double tableGain =
                *design::readValue(std::string_view(gain.data(), gain.size()), sep);
            // 500 points a decade put the sweep's peak within 0.25% of it.
            QVERIFY2(std::abs(at / tableF0 - 1) < 0.003, qPrintable(label));
            QVERIFY2(std::abs(level - 20 * std::log10(tableGain)) < 0.01, qPrintable(label));
        }
    }

    // Choosing a band in the table draws its curve bolder, and keeps it chosen
    // through a recompute; the reading names the band under the pointer, or
    // the loudest at the keyboard's cursor.
    void chosenBandAndReading() {
        QVERIFY(openBank());
        const QString png = path(QStringLiteral("plain.png"));
        QVERIFY(plot()->exportPng(png, plot()->size(), 1) == std::nullopt);
        const QImage plain(png);
        const int row = int(bands()->findItems(QStringLiteral("1k0"), Qt::MatchExactly)[0]->row());
        bands()->setCurrentCell(row, 3);
        QCOMPARE(plot()->highlighted(), QStringLiteral("1k0"));
        QVERIFY(plot()->exportPng(png, plot()->size(), 1) == std::nullopt);
        QVERIFY(QImage(png) != plain);
        retype(field("gain"), QStringLiteral("2"));
        QCOMPARE(plot()->highlighted(), QStringLiteral("1k0"));
        QCOMPARE(bands()->item(bands()->currentRow(), 0)->text(), QStringLiteral("1k0"));

        plot()->setCursorFrequency(1000);
        const QString reading = plot()->readout();
        // The loudest band there, at the level of the envelope.
        const QStringList parts = reading.split(QStringLiteral(", "));
        QVERIFY2(parts.front().startsWith(QStringLiteral("1 kHz: Band 1k0 ")), qPrintable(reading));
        QCOMPARE(parts.front().section(QLatin1Char(' '), 4),
                 parts.back().section(QLatin1Char(' '), 1));
        const QPoint centre = plot()->rect().center();
        QMouseEvent move(QEvent::MouseMove, centre, plot()->mapToGlobal(centre), Qt::NoButton, {},
                         Qt::NoModifier);
        QApplication::sendEvent(plot(), &move);
        QVERIFY2(plot()->readout().contains(QStringLiteral(": Band ")),
                 qPrintable(plot()->readout()));
    }

    void openBandInDesignAssistant_data() {
        QTest::addColumn<QString>("response"); // of a band of two stages; empty: one stage
        QTest::newRow("one stage") << "";
        QTest::newRow("two Butterworth stages by noise within 0.3 dB") << "Butterworth";
        QTest::newRow("two Chebyshev stages of 1 dB ripple by error") << "Chebyshev";
    }

    // Edit > Open Band in Design Assistant: the Design Assistant opens on the
    // band's target with the bank's options, the band's parts chosen; a band
    // of several stages as that cascade on the band's edges, whose chain the
    // Assistant's own chain search chooses the same.
    void openBandInDesignAssistant() {
        QFETCH(QString, response);
        const bool cascade = !response.isEmpty(), byNoise = response == "Butterworth";
        QVERIFY(openBank());
        if (cascade) {
            quietCascadeBank();
            retype(field("max_deviation"), localised(QStringLiteral("0.3")));
            if (!byNoise) {
                choose(combo("rank"), QStringLiteral("error"));
                choose(combo("response"), response);
                retype(field("ripple"), QStringLiteral("1"));
            }
        } else {
            choose(combo("resistor_series"), QStringLiteral("E96"));
        }
        QVERIFY(!control<QAction>("edit_open_band")->isEnabled());
        const QString label = cascade ? QStringLiteral("2k0") : QStringLiteral("2k5");
        const int row = int(bands()->findItems(label, Qt::MatchExactly)[0]->row());
        bands()->setCurrentCell(row, 0);
        QVERIFY(control<QAction>("edit_open_band")->isEnabled());
        const auto band = bank().bands[std::size_t(quillane::listIndexOfRow(bands(), row))];
        QTest::keyClick(m_window, Qt::Key_D, Qt::ControlModifier);
        auto *assistant =
            qobject_cast<quillane::DesignAssistant *>(m_main->toolWindows()->designAssistant());
        QVERIFY(assistant);
        QVERIFY(QTest::qWaitFor([assistant] { return !assistant->isBusy(); }, 60000));
        QVERIFY(assistant->inputs());
        QCOMPARE(assistant->inputs()->gain, bank().gain);
        QCOMPARE(assistant->inputs()->options, m_window->inputs()->options);
        const auto parts = [](const design::Parts &p) {
            return QList<double>{p.c1, p.r1, p.r2, p.r3};
        };
        if (cascade) {
            const design::CascadeDesign &chain = *band.cascade;
            QCOMPARE(assistant->inputs()->order, 2);
            QCOMPARE(assistant->inputs()->response, int(chain.target.prototype.response));
            QCOMPARE(assistant->inputs()->rippleDb, chain.target.prototype.rippleDb);
            QCOMPARE(assistant->inputs()->f1, chain.target.f1);
            QCOMPARE(assistant->inputs()->f2, chain.target.f2);
            QVERIFY(assistant->cascade());
            const design::CascadeDesign &shown = *assistant->cascade();
            QCOMPARE(shown.stages.size(), chain.stages.size());
            for (std::size_t s = 0; s < chain.stages.size(); ++s)
                QCOMPARE(parts(shown.stages[s].design().parts),
                         parts(chain.stages[s].design().parts));
            QCOMPARE(shown.rank, chain.rank);
            QCOMPARE(shown.deviationLimitDb, chain.deviationLimitDb);
            QCOMPARE(shown.deviationDb, chain.deviationDb);
            // Its own pick, not the stages kept as the bank sent them.
            QCOMPARE(picks(shown), picks(chain));
            const QString details =
                assistant->findChild<QTextBrowser *>(QStringLiteral("details"))->toPlainText();
            QVERIFY2(details.contains(byNoise
                                          ? QStringLiteral("Ranked by noise: the quietest chain")
                                          : QStringLiteral("Ranked by error: the chain")),
                     qPrintable(details));
        } else {
            QCOMPARE(assistant->inputs()->order, 1);
            QCOMPARE(assistant->inputs()->f0, band.target.f0);
            QCOMPARE(assistant->inputs()->q, bank().q);
            QCOMPARE(parts(assistant->chosen()->parts), parts(band.design.parts));
        }
        QVERIFY(!assistant->isModified());
        QCOMPARE(assistant->filePath(), QString());
    }

    // A click on a heading sorts the bands by that column's numbers, the
    // parts list too; the window's own order comes back by the band centres.
    void sortsByNumber() {
        QVERIFY(openBank());
        clickHeading(bands(), 9); // error
        const QList<double> error = columnValues(bands(), 9);
        QVERIFY(std::is_sorted(error.begin(), error.end()));
        QVERIFY(error.front() < error.back());
        clickHeading(bands(), 0);
        QCOMPARE(bands()->item(0, 0)->text(), QStringLiteral("25"));
        QCOMPARE(bands()->item(29, 0)->text(), QStringLiteral("20k"));
        clickHeading(partsList(), 3); // count
        const QList<double> counts = columnValues(partsList(), 3);
        QVERIFY(std::is_sorted(counts.begin(), counts.end()));
    }

    // Edit copies both tables for a spreadsheet: tab-separated, the units in
    // the headings, every cell a plain number in SI base units that the
    // user's locale reads, every column of the table.
    void copiesTables() {
        QVERIFY(openBank());
        QTest::keyClick(m_window, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, m_window->bandsText());
        const QStringList lines = copied.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 31);
        QCOMPARE(lines[0].split(QLatin1Char('\t')),
                 (QStringList{"Band", "Target (Hz)", "C (F)", "R1 (ohm)", "R2 (ohm)", "R3 (ohm)",
                              "f0 (Hz)", "Gain", "Q", "Error (%)", "Crossover (dB)",
                              "At target 5% (dB)", "At target 95% (dB)", "Noise (V rms)"}));
        const QLocale locale = QLocale::system();
        for (int row = 0; row < 30; ++row) {
            const QStringList cells = lines[row + 1].split(QLatin1Char('\t'));
            QCOMPARE(cells.size(), shownColumns(bands()) + 1); // the spread as two
            QCOMPARE(cells[0], bands()->item(row, 0)->text());
            for (int c = 1; c < cells.size(); ++c) {
                if (cells[c].isEmpty() && c == 10 && row == 29)
                    continue; // the last band crosses no next one
                bool ok = false;
                locale.toDouble(cells[c], &ok);
                QVERIFY2(ok, qPrintable(lines[row + 1]));
            }
            const auto &parts = bank().bands[std::size_t(row)].design.parts;
            QCOMPARE(locale.toDouble(cells[2]), parts.c1);
            QCOMPARE(locale.toDouble(cells[3]), parts.r1);
            QCOMPARE(locale.toDouble(cells[13]),
                     m_window->result()->noise[std::size_t(row)]->total);
        }
        control<QAction>("edit_copy_parts")->trigger();
        const QString parts = QGuiApplication::clipboard()->text();
        QVERIFY(parts.startsWith(QStringLiteral("Part\tValue (ohm or F)\tSeries\tCount\n")));
        QVERIFY(parts.contains(QStringLiteral("Op-amp\tany\t\t30")));
        bool ok = false;
        locale.toDouble(parts.split(QLatin1Char('\n'))[1].split(QLatin1Char('\t'))[1], &ok);
        QVERIFY(ok);
    }

    // Tab visits every control that takes focus, each named for assistive tools.
    void tabReachesEveryControl() {
        QVERIFY(openBank());
        combo("opamp")->setCurrentIndex(combo("opamp")->count() - 1); // GBW enabled too
        control<QCheckBox>("share")->setChecked(true);
        QVERIFY(settled());
        QCOMPARE(quillane::testing::tabProblems(m_window, combo("system")), QStringList());
        // The bank's own controls are named by their captions.
        int named = 0;
        for (QLabel *label : m_window->findChildren<QLabel *>())
            if (QWidget *buddy = label->buddy();
                buddy && QStringList{"system", "first_band", "last_band", "gain", "width_by",
                                     "crossover", "q", "share_within"}
                             .contains(buddy->objectName())) {
                QCOMPARE(buddy->accessibleName(), label->text().remove(QLatin1Char('&')));
                QVERIFY(!buddy->accessibleDescription().isEmpty());
                ++named;
            }
        QCOMPARE(named, 8);
    }

    // Never larger than the screen's available area, frame and all, at any
    // scale factor (registered again at scale 2 on small screens).
    void opensWithinTheScreen() {
        QVERIFY(openBank());
        QCOMPARE(offScreen(), QString());
    }

    void escapeCloses() {
        QVERIFY(openBank());
        field("gain")->setFocus();
        QTest::keyClick(field("gain"), Qt::Key_Escape);
        QTRY_VERIFY(!m_window);
        QCOMPARE(m_questions, QStringList());
    }
};

QTEST_MAIN(TestFilterBank)
#include "test_filterbank.moc"
