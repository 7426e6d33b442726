#include "designwindows/filterbank.h"

#include "app/designhost.h"
#include "design/values.h"
#include "designwindows/assistantinputs.h"
#include "designwindows/designfile.h"
#include "designwindows/numbertext.h"
#include "designwindows/plotwidget.h"
#include "designwindows/resultviews.h"
#include "designwindows/valuefield.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace quillane {
namespace {

// A keystroke's worth: typing "4k7" recomputes once, not three times.
constexpr int kRecomputeDelayMs = 30;
// The sweep: an octave below the lowest band and two above the highest, where
// the legend then stands clear of the curves; finely enough for Q up to ~50.
constexpr int kSweepPoints = 600;
constexpr double kSweepBelow = 2, kSweepAbove = 4;
constexpr int kToleranceSamples = 10000;

const QColor kBandColour(0x5B, 0x8D, 0xD6);
const QColor kEnvelopeColour(0x11, 0x18, 0x27);
const QColor kSumColour(0xC2, 0x41, 0x0C);

namespace limits = assistantlimits;

QString fromStd(const std::string &text) {
    return QString::fromStdString(text);
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const design::Figures &shownFigures(const design::Candidate &c) {
    return c.withOpAmp ? *c.withOpAmp : c.ideal;
}

// The engine's band of a label in a system; the labels come from the engine.
std::optional<design::Band> bandOf(int system, const QString &label) {
    const auto b = design::bandSystem(system);
    if (!b)
        return std::nullopt;
    for (const design::Band &band : design::bands(*b))
        if (fromView(band.label) == label)
            return band;
    return std::nullopt;
}

void fillTable(QTableWidget *table, const std::vector<QStringList> &rows, int leftColumns) {
    // Emptied first: an item replaced in a full table has the header measure
    // every row again, most of a second for a 30-band bank.
    table->setRowCount(0);
    table->setRowCount(int(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            item->setTextAlignment((c < leftColumns ? Qt::AlignLeft : Qt::AlignRight) |
                                   Qt::AlignVCenter);
            table->setItem(int(r), c, item);
        }
}

QString tableText(const QTableWidget *table) {
    QStringList lines;
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells << table->horizontalHeaderItem(c)->text();
    lines << cells.join(QLatin1Char('\t'));
    for (int r = 0; r < table->rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QLabel *makeLabel(const char *name, const QString &accessibleName) {
    auto *label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setAccessibleName(accessibleName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

FilterBank::FilterBank(DesignHost *host, QWidget *parent)
    : DocumentWindow(QString::fromLatin1(kBankKind), QStringLiteral("filter bank"), parent),
      m_separator(host ? host->decimalSeparator() : '.') {
    setObjectName(QStringLiteral("filter_bank"));
    setWindowTitle(QStringLiteral("Filter Bank"));
    QWidget *inputs = buildInputs();
    setPanels(inputs, buildResults());
    m_status = statusLine();
    buildMenus();

    m_recompute.setSingleShot(true);
    m_recompute.setInterval(kRecomputeDelayMs);
    connect(&m_recompute, &QTimer::timeout, this, &FilterBank::recompute);
    connect(&m_watcher, &QFutureWatcher<Outcome>::finished, this, &FilterBank::finished);
    m_busy.setSingleShot(true);
    m_busy.setInterval(200);
    connect(&m_busy, &QTimer::timeout, this,
            [this] { m_status->setText(QStringLiteral("Designing...")); });

    showDocument(BankDocument{});
    recompute();
    // Below this the plot and the band table stop being readable.
    setMinimumSize(820, 560);
    resize(1280, 820);
}

FilterBank::~FilterBank() {
    // A design still running finishes in the pool; its result has no one to go to.
    disconnect(&m_watcher, nullptr, this, nullptr);
}

QWidget *FilterBank::buildInputs() {
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    m_options = new AssistantInputs(m_separator, false);
    column->addWidget(m_options);
    column->addStretch(1);

    // Each control is named by its caption, and described at more length; the
    // description gives way to a problem while the field has one.
    const auto describe = [](QWidget *control, const QString &description) {
        control->setAccessibleDescription(description);
        control->setProperty("description", description);
    };
    const auto combo = [&](const char *name, const QString &caption,
                           const QString &description) {
        auto *box = new QComboBox;
        box->setObjectName(QLatin1String(name));
        box->setAccessibleName(caption);
        describe(box, description);
        return box;
    };
    const auto field = [&](const char *name, const QString &caption, const QString &description,
                           const QString &placeholder) {
        QLineEdit *edit = makeValueField(name, caption, placeholder, m_separator);
        describe(edit, description);
        return edit;
    };

    QFormLayout *bank = m_options->addGroup(QStringLiteral("Bank"), 0);
    m_system = combo("system", QStringLiteral("System"),
                     QStringLiteral("Bands an octave, a half or a third of an octave apart"));
    m_system->addItem(QStringLiteral("Octave"), 1);
    m_system->addItem(QStringLiteral("Half-octave"), 2);
    m_system->addItem(QStringLiteral("Third-octave"), 3);
    m_first = combo("first_band", QStringLiteral("First band"),
                    QStringLiteral("The lowest band, by its nominal centre"));
    m_last = combo("last_band", QStringLiteral("Last band"),
                   QStringLiteral("The highest band, by its nominal centre"));
    for (QComboBox *box : {m_first, m_last})
        box->setMaxVisibleItems(16);
    m_gain = field("gain", QStringLiteral("Gain"),
                   QStringLiteral("The gain of every band at its centre, a plain ratio"),
                   QStringLiteral("1"));
    m_widthBy = combo("width_by", QStringLiteral("Width by"),
                      QStringLiteral("The width of the bands: by the level where neighbours "
                                     "cross, or by their Q"));
    m_widthBy->addItem(QStringLiteral("Crossover level"));
    m_widthBy->addItem(QStringLiteral("Q"));
    m_crossover = field("crossover", QStringLiteral("Crossover (dB)"),
                        QStringLiteral("The level where neighbouring bands cross, in dB below "
                                       "the band gain"),
                        QStringLiteral("-3.01"));
    m_q = field("q", QStringLiteral("Q"), QStringLiteral("The Q of every band"),
                QStringLiteral("4.33"));
    bank->addRow(QStringLiteral("&System"), m_system);
    bank->addRow(QStringLiteral("First ban&d"), m_first);
    bank->addRow(QStringLiteral("Las&t band"), m_last);
    bank->addRow(QStringLiteral("&Gain"), m_gain);
    bank->addRow(QStringLiteral("&Width by"), m_widthBy);
    bank->addRow(QStringLiteral("Crossover (dB)"), m_crossover);
    bank->addRow(QStringLiteral("&Q"), m_q);

    QFormLayout *sharing = m_options->addGroup(QStringLiteral("Capacitor sharing"));
    m_share = new QCheckBox(QStringLiteral("S&hare capacitor values"));
    m_share->setObjectName(QStringLiteral("share"));
    m_share->setAccessibleName(QStringLiteral("Share capacitor values"));
    m_share->setAccessibleDescription(
        QStringLiteral("Moves bands onto capacitor values other bands use, for fewer values to "
                       "buy, where their error stays within the limit"));
    m_shareWithin = field("share_within", QStringLiteral("Limit (%)"),
                          QStringLiteral("The error in percent a band may take to share a "
                                         "capacitor value"),
                          QStringLiteral("1"));
    sharing->addRow(m_share);
    sharing->addRow(QStringLiteral("Li&mit (%)"), m_shareWithin);
    alignFormLabels(m_options);

    connect(m_system, &QComboBox::currentIndexChanged, this, [this] {
        if (m_showing)
            return;
        fillBands(m_system->currentData().toInt());
        inputsEdited();
    });
    for (QComboBox *box : {m_first, m_last, m_widthBy})
        connect(box, &QComboBox::currentIndexChanged, this, &FilterBank::inputsEdited);
    for (QLineEdit *edit : {m_gain, m_crossover, m_q, m_shareWithin})
        connect(edit, &QLineEdit::textChanged, this, &FilterBank::inputsEdited);
    connect(m_share, &QCheckBox::toggled, this, &FilterBank::inputsEdited);
    connect(m_options, &AssistantInputs::edited, this, &FilterBank::inputsEdited);

    // The bank's own groups stand above the shared panel but were made after
    // it; Tab goes top to bottom as the eye does, starting at the system.
    QList<QWidget *> chain{m_system, m_first, m_last, m_gain, m_widthBy, m_crossover, m_q};
    const QList<QWidget *> tail{m_share, m_shareWithin};
    for (QWidget *w : m_options->findChildren<QWidget *>())
        if ((qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w)) &&
            !chain.contains(w) && !tail.contains(w))
            chain << w;
    chain << tail;
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    m_system->setFocus();
    return panel;
}

QWidget *FilterBank::buildResults() {
    m_plot = makePlot(
        QStringLiteral("Frequency response of the bank"),
        QStringLiteral("Level over frequency of every band, their envelope and their sum. Left "
                       "and Right move the reading, Shift for larger steps, P shows the phase."),
        m_separator);
    m_readout = makeLabel("readout", QStringLiteral("Plot reading"));
    m_readout->setWordWrap(false);
    m_summary = makeLabel("summary", QStringLiteral("Crossovers and ripple"));
    auto *lines = new QWidget;
    auto *linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->addWidget(m_readout);
    linesColumn->addWidget(m_summary);
    connect(m_plot, &PlotWidget::readoutChanged, m_readout, &QLabel::setText);

    m_bands = makeTable("bands", QStringLiteral("Bands"),
                        {QStringLiteral("Band"), QStringLiteral("Target (Hz)"), QStringLiteral("C"),
                         QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"),
                         QStringLiteral("f0 (Hz)"), QStringLiteral("Gain"), QStringLiteral("Q"),
                         QStringLiteral("Error"), QStringLiteral("Crossover (dB)"),
                         QStringLiteral("At target, 5-95% (dB)")});
    m_bands->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Figures under their headings, the room to spare left blank at the right.
    m_bands->horizontalHeader()->setStretchLastSection(false);
    m_bands->horizontalHeaderItem(10)->setToolTip(
        QStringLiteral("Where this band and the next cross, below the bank's gain"));
    m_bands->horizontalHeaderItem(11)->setToolTip(
        QStringLiteral("The level at the band's target frequency for 90% of parts within their "
                       "tolerances"));

    auto *partsPanel = new QWidget;
    auto *partsColumn = new QVBoxLayout(partsPanel);
    partsColumn->setContentsMargins(0, 0, 0, 0);
    m_partsList = makeTable("parts_list", QStringLiteral("Parts list"),
                            {QStringLiteral("Part"), QStringLiteral("Value"),
                             QStringLiteral("Series"), QStringLiteral("Count")});
    // The names take what room is left: a stretched last column runs under the
    // scroll bar when the rows outgrow the height.
    m_partsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_partsList->horizontalHeader()->setStretchLastSection(false);
    m_partsList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Wide enough from the start for its longest cells, so that the splitter
    // never squeezes the counts out of sight.
    {
        const QFontMetrics metrics = m_partsList->fontMetrics();
        const QStringList widest{QStringLiteral("Capacitor"), QStringLiteral("MCP6002"),
                                 QStringLiteral("E192"), QStringLiteral("999")};
        int width = 2 * m_partsList->frameWidth() +
                    m_partsList->verticalScrollBar()->sizeHint().width() + 4;
        for (int c = 0; c < m_partsList->columnCount(); ++c)
            width += std::max(m_partsList->horizontalHeader()->sectionSizeHint(c),
                              metrics.horizontalAdvance(widest[c]) + 16);
        m_partsList->setMinimumWidth(width);
    }
    m_totals = makeLabel("totals", QStringLiteral("Parts totals"));
    partsColumn->addWidget(m_partsList, 1);
    partsColumn->addWidget(m_totals);
    // The band table matters as much as the plot here.
    return resultPanes(m_plot, lines, m_bands, partsPanel, {3, 1, 1, 1});
}

void FilterBank::buildMenus() {
    const auto text = [this](const char *name, const QString &item, const QString &caption,
                             const QString &filter, const QString &suffix,
                             std::function<std::string()> make) {
        connect(addFileItem(name, item), &QAction::triggered, this,
                [this, caption, filter, suffix, make = std::move(make)] {
                    if (m_result)
                        exportText(caption, filter, suffix, make());
                });
    };
    const QString csv = QStringLiteral("CSV data (*.csv)");
    text("file_bands_csv", QStringLiteral("Export &Bands as CSV..."),
         QStringLiteral("Export bands as CSV"), csv, QStringLiteral(".csv"),
         [this] { return design::bandsCsv(m_result->bank); });
    text("file_parts_csv", QStringLiteral("Export &Parts List as CSV..."),
         QStringLiteral("Export parts list as CSV"), csv, QStringLiteral(".csv"),
         [this] { return design::partsCsv(m_result->parts); });
    text("file_netlist", QStringLiteral("Export &Netlist..."), QStringLiteral("Export netlist"),
         QStringLiteral("SPICE netlist (*.cir)"), QStringLiteral(".cir"),
         [this] { return design::bankNetlist(m_result->bank); });
    addPlotExports(m_plot);
    fileMenu()->insertSeparator(closeAction());

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("edit"));
    QAction *bands = edit->addAction(QStringLiteral("Copy &Bands"));
    bands->setObjectName(QStringLiteral("edit_copy_bands"));
    bands->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    connect(bands, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(bandsText()); });
    QAction *parts = edit->addAction(QStringLiteral("Copy &Parts List"));
    parts->setObjectName(QStringLiteral("edit_copy_parts"));
    parts->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(parts, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(partsText()); });
}

void FilterBank::exportText(const QString &caption, const QString &filter, const QString &suffix,
                            const std::string &text) {
    const QByteArray bytes = QByteArray::fromStdString(text);
    exportFile(caption, filter, suffix,
               [&bytes](const QString &path) { return designfile::writeBytes(path, bytes); });
}

void FilterBank::fillBands(int system) {
    // The range keeps its ends where the new system has them, else the nearest
    // band; a range over the whole system stays whole.
    const auto b = design::bandSystem(system);
    if (!b)
        return;
    const std::vector<design::Band> all = design::bands(*b);
    const auto nearest = [&](QComboBox *box, bool isFirst) {
        const bool whole = box->count() == 0 ||
                           box->currentIndex() == (isFirst ? 0 : box->count() - 1);
        const double was = box->currentData(Qt::UserRole + 1).toDouble();
        int index = isFirst ? 0 : int(all.size()) - 1;
        if (!whole) {
            double best = INFINITY;
            for (std::size_t i = 0; i < all.size(); ++i)
                if (const double d = std::abs(std::log(all[i].f / was)); d < best) {
                    best = d;
                    index = int(i);
                }
        }
        const QSignalBlocker blocker(box);
        box->clear();
        for (const design::Band &band : all) {
            box->addItem(fromView(band.label), fromView(band.label));
            box->setItemData(box->count() - 1, band.f, Qt::UserRole + 1);
        }
        box->setCurrentIndex(index);
    };
    nearest(m_first, true);
    nearest(m_last, false);
}

void FilterBank::showDocument(const BankDocument &d) {
    m_showing = true;
    {
        const QSignalBlocker blocker(m_system);
        m_system->setCurrentIndex(m_system->findData(d.system));
    }
    m_first->clear();
    m_last->clear();
    fillBands(d.system);
    m_first->setCurrentIndex(m_first->findData(d.first));
    m_last->setCurrentIndex(m_last->findData(d.last));
    m_gain->setText(shortNumber(d.gain, 15, m_separator));
    m_widthBy->setCurrentIndex(d.q ? 1 : 0);
    m_crossover->setText(shortNumber(d.crossoverDb, 15, m_separator));
    m_q->setText(d.q ? shortNumber(*d.q, 15, m_separator)
                     : shortNumber(design::halfPowerQ(design::BandSystem(d.system)), 3,
                                   m_separator));
    m_options->show(d.options);
    m_share->setChecked(d.shareWithinPercent.has_value());
    m_shareWithin->setText(shortNumber(
        d.shareWithinPercent.value_or(design::kCapacitorSharingLimit * 100), 15, m_separator));
    m_showing = false;
    updateEnabled();
}

void FilterBank::updateEnabled() {
    const bool byQ = m_widthBy->currentIndex() == 1;
    m_q->setEnabled(byQ);
    m_crossover->setEnabled(!byQ);
    m_shareWithin->setEnabled(m_share->isChecked());
}

void FilterBank::inputsEdited() {
    updateEnabled();
    if (m_showing)
        return;
    setModified(true);
    m_recompute.start();
}

void FilterBank::recomputeNow() {
    if (m_recompute.isActive()) {
        m_recompute.stop();
        recompute();
    }
}

bool FilterBank::isBusy() const {
    return m_running || m_recompute.isActive();
}

std::variant<BankDocument, QString> FilterBank::readInputs() {
    FieldReader fields(m_separator);
    BankDocument d;
    d.system = m_system->currentData().toInt();
    d.first = m_first->currentData().toString();
    d.last = m_last->currentData().toString();
    markField(m_first, {});
    markField(m_last, {});
    d.gain = fields.read(m_gain, QStringLiteral("Gain"), limits::minRatio, limits::maxRatio);
    const double crossover = fields.read(m_crossover, QStringLiteral("Crossover level (dB)"),
                                         banklimits::minCrossoverDb, 0, true);
    if (m_crossover->isEnabled() && fields.ok() && !(crossover <= banklimits::maxCrossoverDb))
        fields.fail(m_crossover, QStringLiteral("The crossover level must be below 0 dB: "
                                                "neighbouring bands cross below the band gain."));
    const double q = fields.read(m_q, QStringLiteral("Q"), limits::minRatio, limits::maxRatio);
    if (m_q->isEnabled())
        d.q = q;
    else
        d.crossoverDb = crossover;
    const double share = fields.read(m_shareWithin, QStringLiteral("Sharing limit (%)"), 0,
                                     banklimits::maxSharePercent, true);
    if (m_share->isChecked())
        d.shareWithinPercent = share;
    if (m_first->currentIndex() > m_last->currentIndex()) {
        fields.fail(m_last, QStringLiteral("The first band must not be above the last."));
        markField(m_first, fields.firstProblem());
    }
    const auto options = m_options->read();
    if (!fields.ok())
        return fields.firstProblem();
    if (const auto *problem = std::get_if<QString>(&options))
        return *problem;
    d.options = std::get<AssistantDocument>(options);
    return d;
}

void FilterBank::recompute() {
    const auto read = readInputs();
    if (const auto *problem = std::get_if<QString>(&read)) {
        m_status->setText(*problem);
        return; // the last good results stay
    }
    const BankDocument &document = std::get<BankDocument>(read);
    if (m_running) {
        // One design at a time; only the newest inputs are worth designing next.
        m_waiting = document;
        return;
    }
    start(document);
}

void FilterBank::start(const BankDocument &d) {
    m_running = true;
    m_started = d;
    m_busy.start();
    design::BankOptions options;
    options.system = design::BandSystem(d.system);
    options.first = bandOf(d.system, d.first);
    options.last = bandOf(d.system, d.last);
    options.gain = d.gain;
    if (d.q)
        options.q = d.q;
    else
        options.crossoverDb = d.crossoverDb;
    options.search = searchOptions(d.options);
    if (d.options.rTolerance > 0 || d.options.cTolerance > 0)
        options.tolerance =
            design::ToleranceOptions{d.options.rTolerance, d.options.cTolerance, kToleranceSamples, 1};
    if (d.shareWithinPercent)
        options.shareCapacitorsWithin = *d.shareWithinPercent / 100;
    // Tens of milliseconds for a whole third-octave bank, far more with fine
    // series or wide ranges: off the window's thread, so typing never waits.
    m_watcher.setFuture(QtConcurrent::run([options]() -> Outcome {
        QElapsedTimer clock;
        clock.start();
        auto designed = design::designBank(options);
        if (auto *failure = std::get_if<design::Failure>(&designed))
            return std::move(*failure);
        Result result;
        result.bank = std::get<design::BankDesign>(std::move(designed));
        result.parts = design::partsList(result.bank);
        result.response = design::bankResponse(
            result.bank, result.bank.bands.front().target.f0 / kSweepBelow,
            result.bank.bands.back().target.f0 * kSweepAbove, kSweepPoints);
        result.milliseconds = double(clock.nsecsElapsed()) / 1e6;
        return result;
    }));
}

void FilterBank::finished() {
    m_running = false;
    m_busy.stop();
    if (m_waiting) {
        const BankDocument next = std::move(*m_waiting);
        m_waiting.reset();
        start(next);
        return;
    }
    auto outcome = m_watcher.result();
    if (const auto *failure = std::get_if<design::Failure>(&outcome)) {
        m_status->setText(fromStd(failure->message));
        m_saved.reset();
        return;
    }
    m_inputs = m_started;
    m_result = std::get<Result>(std::move(outcome));
    showResult();
}

void FilterBank::showResult() {
    const design::BankDesign &bank = m_result->bank;
    const design::BankResponse &response = m_result->response;
    const char sep = m_separator;

    std::vector<QStringList> rows;
    double worst = 0;
    for (std::size_t i = 0; i < bank.bands.size(); ++i) {
        const design::BankBand &band = bank.bands[i];
        const design::Parts &p = band.design.parts;
        const design::Figures &f = shownFigures(band.design);
        worst = std::max(worst, band.design.error);
        // Hundredths of a dB: what part tolerances make worth reading.
        const auto db = [sep](double level) {
            return shortNumber(std::round(level * 100) / 100, 6, sep);
        };
        QString spread;
        if (band.tolerance)
            spread = QStringLiteral("%1 to %2").arg(db(band.tolerance->gainAtF0Db.p5),
                                                    db(band.tolerance->gainAtF0Db.p95));
        rows.push_back({fromView(band.band.label), shortNumber(band.target.f0, 6, sep),
                        fromStd(design::capacitorText(p.c1, sep)),
                        fromStd(design::resistorText(p.r1, sep)),
                        fromStd(design::resistorText(p.r2, sep)),
                        fromStd(design::resistorText(p.r3, sep)), shortNumber(f.f0, 6, sep),
                        shortNumber(f.gain, 4, sep), shortNumber(f.q, 4, sep),
                        shortNumber(band.design.error * 100, 3, sep) + QStringLiteral(" %"),
                        i < response.crossoverDb.size()
                            ? shortNumber(response.crossoverDb[i], 3, sep)
                            : QString(),
                        spread});
    }
    fillTable(m_bands, rows, 1);

    const design::PartsList &parts = m_result->parts;
    rows.clear();
    for (const design::BomLine &line : parts.lines)
        rows.push_back({line.kind == 'R' ? QStringLiteral("Resistor") : QStringLiteral("Capacitor"),
                        fromStd(line.kind == 'R' ? design::resistorText(line.value, sep)
                                                 : design::capacitorText(line.value, sep)),
                        line.series.empty() ? QStringLiteral("fixed") : fromView(line.series),
                        QString::number(line.count)});
    rows.push_back({QStringLiteral("Op-amp"),
                    bank.opamp ? opAmpName(m_inputs->options, sep) : QStringLiteral("any"),
                    QString(), QString::number(parts.opAmps)});
    fillTable(m_partsList, rows, 3);
    QString totals = QStringLiteral("%1 resistors, %2 capacitors, %3 op-amps; %4 values to buy")
                         .arg(parts.resistors)
                         .arg(parts.capacitors)
                         .arg(parts.opAmps)
                         .arg(parts.distinctValues);
    if (m_inputs->shareWithinPercent)
        totals += QStringLiteral(", %1 fewer by sharing capacitors").arg(bank.valuesSaved);
    m_totals->setText(totals + QLatin1Char('.'));

    std::vector<PlotCurve> curves;
    curves.push_back({QStringLiteral("Bands"), kBandColour, {}, Qt::SolidLine, 1.1});
    for (std::size_t b = 0; b < bank.bands.size(); ++b) {
        PlotCurve curve{fromView(bank.bands[b].band.label), kBandColour, {}, Qt::SolidLine, 1.1};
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
    m_plot->setCurves(std::move(curves));

    const QString first = fromView(bank.bands.front().band.label);
    const QString last = fromView(bank.bands.back().band.label);
    QString summary = QStringLiteral("Q %1, gain %2. ").arg(shortNumber(bank.q, 4, sep),
                                                           shortNumber(bank.gain, 4, sep));
    if (!response.crossoverDb.empty()) {
        const auto [low, high] =
            std::minmax_element(response.crossoverDb.begin(), response.crossoverDb.end());
        summary += QStringLiteral("Neighbours cross at %1 to %2 dB. ")
                       .arg(shortNumber(*low, 3, sep), shortNumber(*high, 3, sep));
    }
    summary += QStringLiteral("Ripple from %1 to %2: envelope %3 dB, sum of all bands %4 dB.")
                   .arg(first, last, shortNumber(response.envelopeRippleDb, 3, sep),
                        shortNumber(response.sumRippleDb, 3, sep));
    m_summary->setText(summary);

    QString status = QStringLiteral("%1 bands designed in %2 ms; the worst is %3 off its target.")
                         .arg(bank.bands.size())
                         .arg(shortNumber(m_result->milliseconds, 3, sep))
                         .arg(shortNumber(worst * 100, 3, sep) + QStringLiteral(" %"));
    if (m_saved) {
        int differ = int(std::max(m_saved->size(), bank.bands.size())) -
                     int(std::min(m_saved->size(), bank.bands.size()));
        for (std::size_t i = 0; i < std::min(m_saved->size(), bank.bands.size()); ++i) {
            const auto &s = (*m_saved)[i];
            const design::Parts &p = bank.bands[i].design.parts;
            differ += s.label != fromView(bank.bands[i].band.label) || s.parts.c != p.c1 ||
                      s.parts.r1 != p.r1 || s.parts.r2 != p.r2 || s.parts.r3 != p.r3;
        }
        if (differ > 0 && !m_saved->empty())
            status += QStringLiteral(" %1 bands differ from the parts saved in the file; the "
                                     "table shows the new design.")
                          .arg(differ);
        m_saved.reset();
    }
    m_status->setText(status);
}

QString FilterBank::bandsText() const {
    return tableText(m_bands);
}

QString FilterBank::partsText() const {
    return tableText(m_partsList);
}

QJsonObject FilterBank::documentBody() const {
    BankDocument d = m_inputs.value_or(BankDocument{});
    d.bands.clear();
    if (m_result)
        for (const design::BankBand &band : m_result->bank.bands) {
            const design::Parts &p = band.design.parts;
            d.bands.push_back({fromView(band.band.label), {p.c1, p.r1, p.r2, p.r3}});
        }
    return bankBody(d);
}

std::optional<QString> FilterBank::applyDocument(const QJsonObject &body) {
    auto read = readBankBody(body);
    if (const auto *problem = std::get_if<QString>(&read))
        return *problem;
    const BankDocument &document = std::get<BankDocument>(read);
    showDocument(document);
    m_recompute.stop();
    m_saved = document.bands;
    recompute();
    return std::nullopt;
}

} // namespace quillane
