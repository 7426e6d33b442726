#include "designwindows/filterbank.h"

#include "designwindows/assistantfile.h"
#include "designwindows/bankinputs.h"
#include "designwindows/designfile.h"
#include "designwindows/designoptionspanel.h"
#include "designwindows/numbertext.h"
#include "designwindows/plotwidget.h"
#include "designwindows/recomputejob.h"
#include "designwindows/resultviews.h"
#include "designwindows/stdtext.h"
#include "plugin/designhost.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace quillane {
namespace {

// A keystroke's worth: typing "4k7" recomputes once, not three times.
constexpr int kRecomputeDelayMs = 30;
constexpr int kToleranceSamples = 10000;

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
    : DocumentWindow(QString::fromLatin1(kBankKind), QStringLiteral("filter bank"),
                     QStringLiteral("Filter Bank"), parent),
      m_host(host), m_separator(host ? host->decimalSeparator() : '.') {
    setObjectName(QStringLiteral("filter_bank"));
    QWidget *inputs = buildInputs();
    setPanels(inputs, buildResults());
    buildMenus();

    m_design = addRecomputeJob("bank design", kRecomputeDelayMs);
    connect(m_design, &RecomputeJob::requested, this, &FilterBank::recompute);
    connect(m_design, &RecomputeJob::slow, this,
            [this] { setStatus(QStringLiteral("Designing...")); });

    // The inputs of the last run, where they still read as a bank's.
    BankDocument start;
    if (const auto kept = keptInputs())
        if (auto read = readBankBody(*kept); std::holds_alternative<BankDocument>(read))
            start = std::get<BankDocument>(std::move(read));
    m_inputsPanel->setDocument(start);
    recompute();
    // As small as its layout allows, so that it fits a small screen at scale 2;
    // as large as this where the screen has room.
    resize(1280, 820);
    restoreLayout();
}

FilterBank::~FilterBank() {
    keepSettings();
}

QWidget *FilterBank::buildInputs() {
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    m_inputsPanel = new BankInputs(m_separator);
    column->addWidget(m_inputsPanel);
    column->addStretch(1);
    connect(m_inputsPanel, &BankInputs::edited, this, &FilterBank::inputsEdited);
    return panel;
}

QWidget *FilterBank::buildResults() {
    m_plot = makePlot(
        QStringLiteral("Frequency response of the bank"),
        QStringLiteral("Level over frequency of every band, their envelope and their sum. Left "
                       "and Right move the reading, Shift for larger steps, P shows the phase. "
                       "The wheel or + and - zoom, a drag pans, a double click or 0 fits."),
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
                         QStringLiteral("At target, 5-95% (dB)"), QStringLiteral("Noise (\u00B5V)"),
                         QStringLiteral("Margin (dB)"), QStringLiteral("Class")});
    m_bands->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The band chosen in the table stands out in the plot.
    m_plot->setMemberPrefix(QStringLiteral("Band "));
    connect(m_bands, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QTableWidgetItem *item = row >= 0 ? m_bands->item(row, 0) : nullptr;
        m_plot->setHighlighted(item ? item->text() : QString());
        if (m_openBand)
            m_openBand->setEnabled(item != nullptr);
    });
    // Figures under their headings, the room to spare left blank at the right.
    m_bands->horizontalHeader()->setStretchLastSection(false);
    m_bands->horizontalHeaderItem(10)->setToolTip(
        QStringLiteral("Where this band and the next cross, below the bank's gain"));
    m_bands->horizontalHeaderItem(11)->setToolTip(
        QStringLiteral("The level at the band's target frequency for 90% of parts within their "
                       "tolerances"));
    m_bands->horizontalHeaderItem(12)->setToolTip(
        QStringLiteral("The band's output noise from f0 / 10 to 10 f0 (a cascade's from F1 / 10 "
                       "to 10 F2), \u00B5V rms"));
    m_bands->horizontalHeaderItem(13)->setToolTip(
        QStringLiteral("How far the band keeps inside the class's acceptance limits at the "
                       "frequency nearest them; below 0, outside"));
    m_bands->horizontalHeaderItem(14)->setToolTip(
        QStringLiteral("Whether the band meets the class: its limits and its effective "
                       "bandwidth. Choose a band to see its limits on the plot"));
    connect(m_bands, &QTableWidget::itemSelectionChanged, this, &FilterBank::showCurves);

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
    return resultPanes(m_plot, lines, m_bands, partsPanel, {1, 1, 25});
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
         [this] { return bandsCsv(*m_result).toStdString(); });
    text("file_parts_csv", QStringLiteral("Export &Parts List as CSV..."),
         QStringLiteral("Export parts list as CSV"), csv, QStringLiteral(".csv"),
         [this] { return design::partsCsv(m_result->parts); });
    text("file_netlist", QStringLiteral("Export Ne&tlist..."), QStringLiteral("Export netlist"),
         QStringLiteral("SPICE netlist (*.cir)"), QStringLiteral(".cir"),
         [this] { return design::bankNetlist(m_result->bank); });
    addPlotExports(m_plot);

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
    edit->addSeparator();
    m_openBand = edit->addAction(QStringLiteral("Open Band in &Design Assistant"));
    m_openBand->setObjectName(QStringLiteral("edit_open_band"));
    m_openBand->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_openBand->setEnabled(false);
    connect(m_openBand, &QAction::triggered, this, &FilterBank::openBandInDesignAssistant);
    // The same on the band's row, by its context menu.
    m_bands->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_bands->addAction(m_openBand);
}

void FilterBank::openBandInDesignAssistant() {
    const int index = listIndexOfRow(m_bands, m_bands->currentRow());
    if (!m_host || !m_result || !m_inputs || index < 0 || index >= int(m_result->bank.bands.size()))
        return;
    const design::BankBand &band = m_result->bank.bands[std::size_t(index)];
    const design::Parts &p = band.design.parts;
    AssistantDocument design;
    design.f0 = band.target.f0;
    design.gain = m_result->bank.gain;
    design.q = band.target.q;
    design.options = m_inputs->options;
    design.chosen = SavedParts{p.c1, p.r1, p.r2, p.r3};
    // A band of several stages opens as that cascade, on the band's edges,
    // with the stages it has here.
    if (band.cascade && band.cascade->stages.size() > 1) {
        const design::CascadeTarget &target = band.cascade->target;
        design.order = target.prototype.order;
        design.response = int(target.prototype.response);
        design.rippleDb = target.prototype.rippleDb;
        design.halfPowerEdges = target.prototype.halfPowerEdge;
        design.f1 = target.f1;
        design.f2 = target.f2;
        design.bandwidth = target.f2 - target.f1;
        for (const design::Parts *stage : design::bandStages(band))
            design.stages.push_back({stage->c1, stage->r1, stage->r2, stage->r3});
    }
    if (auto *assistant = qobject_cast<DocumentWindow *>(m_host->showDesignAssistant()))
        assistant->startFrom(assistantBody(design));
}

void FilterBank::exportText(const QString &caption, const QString &filter, const QString &suffix,
                            const std::string &text) {
    const QByteArray bytes = QByteArray::fromStdString(text);
    exportFile(caption, filter, suffix,
               [&bytes](const QString &path) { return designfile::writeBytes(path, bytes); });
}

void FilterBank::inputsEdited() {
    setModified(true);
    m_design->schedule();
}

void FilterBank::recompute() {
    const auto read = m_inputsPanel->read();
    if (const auto *problem = std::get_if<QString>(&read)) {
        // The last good results stay, and no design for older inputs replaces
        // the problem.
        m_design->cancel();
        setStatus(*problem);
        return;
    }
    const BankDocument &document = std::get<BankDocument>(read);
    // Tens of milliseconds for a whole third-octave bank, far more with fine
    // series or wide ranges: off the window's thread, so typing never waits.
    m_design->run([options = bankOptions(document, kToleranceSamples, m_separator),
                   noise = bankNoise(document)] { return designBankResult(options, noise); },
                  [this, document](std::variant<Result, design::Failure> outcome) {
                      finished(document, std::move(outcome));
                  });
}

void FilterBank::finished(const BankDocument &designed,
                          std::variant<Result, design::Failure> outcome) {
    m_inputs = designed;
    if (const auto *failure = std::get_if<design::Failure>(&outcome)) {
        // Good inputs for which no bank exists: nothing of an earlier bank stays.
        m_saved.reset();
        m_result.reset();
        fillSortedTable(m_bands, {}, {}, 0);
        m_openBand->setEnabled(false);
        fillSortedTable(m_partsList, {}, {}, 0);
        m_totals->clear();
        m_summary->clear();
        m_plot->setCurves({});
        m_plot->setCaption({});
        setStatus(fromStd(failure->message));
        return;
    }
    m_result = std::get<Result>(std::move(outcome));
    showResult();
}

void FilterBank::showResult() {
    BankView view = bankView(*m_result, *m_inputs, m_saved, m_separator);
    m_saved.reset();
    {
        // The chosen band stays chosen where the new bank has it.
        const QString chosen = m_plot->highlighted();
        const QSignalBlocker blocker(m_bands);
        fillSortedTable(m_bands, view.bandRows, view.bandSort, 1);
        headFigures(m_bands, 6,
                    m_result->bank.opamp ? opAmpName(m_inputs->options, m_separator) : QString());
        const auto found = m_bands->findItems(chosen, Qt::MatchExactly);
        for (const QTableWidgetItem *item : found)
            if (item->column() == 0 && !chosen.isEmpty())
                m_bands->setCurrentCell(item->row(), 0);
        if (m_bands->currentRow() < 0)
            m_plot->setHighlighted({});
        m_openBand->setEnabled(m_bands->currentRow() >= 0);
    }
    fillSortedTable(m_partsList, view.partRows, view.partSort, 3);
    m_totals->setText(view.totals);
    // The class's columns only for a class bank.
    for (int c : {13, 14})
        m_bands->setColumnHidden(c, !m_result->bank.filterClass);
    m_curves = std::move(view.curves);
    showCurves();
    m_plot->setCaption(view.caption);
    m_summary->setText(view.summary);
    setStatus(view.status);
}

void FilterBank::showCurves() {
    std::vector<PlotCurve> curves = m_curves;
    // The chosen row's band by its label: the table may be sorted.
    const int row = m_bands->currentRow();
    const QTableWidgetItem *item = row >= 0 ? m_bands->item(row, 0) : nullptr;
    if (m_result && item && m_bands->selectionModel()->isRowSelected(row, {}))
        for (std::size_t b = 0; b < m_result->bank.bands.size(); ++b)
            if (fromStd(m_result->bank.bands[b].band.label) == item->text())
                for (PlotCurve &limit : maskCurves(m_result->bank, b))
                    curves.push_back(std::move(limit));
    m_plot->setCurves(std::move(curves));
}

QString FilterBank::bandsText() const {
    return m_result ? bandsSheet(*m_result, m_separator) : QString();
}

QString FilterBank::partsText() const {
    if (!m_result || !m_inputs)
        return {};
    return partsSheet(*m_result,
                      m_result->bank.opamp ? opAmpName(m_inputs->options, m_separator)
                                           : QStringLiteral("any"),
                      m_separator);
}

QJsonObject FilterBank::documentBody() const {
    // The inputs shown, though their bank may still be on its way: the bank
    // shown until then is for the inputs before. The bands are the record of
    // a design, so there are none for inputs not designed yet.
    const auto read = m_inputsPanel->read();
    if (const auto *shown = std::get_if<BankDocument>(&read);
        shown && (!m_inputs || *shown != *m_inputs))
        return bankBody(*shown);
    BankDocument d = m_inputs.value_or(BankDocument{});
    d.bands.clear();
    if (m_result)
        d.bands = savedBands(m_result->bank);
    return bankBody(d);
}

void FilterBank::showNewDocument() {
    m_design->cancel();
    m_saved.reset();
    m_inputsPanel->setDocument(BankDocument{});
    recompute();
}

std::optional<QString> FilterBank::applyDocument(const QJsonObject &body) {
    auto read = readBankBody(body);
    if (const auto *problem = std::get_if<QString>(&read))
        return *problem;
    const BankDocument &document = std::get<BankDocument>(read);
    m_inputsPanel->setDocument(document);
    m_design->cancel();
    m_saved = document.bands;
    recompute();
    return std::nullopt;
}

std::optional<QString> FilterBank::inputsProblem() {
    const auto read = m_inputsPanel->read();
    if (const auto *problem = std::get_if<QString>(&read))
        return *problem;
    return std::nullopt;
}

} // namespace quillane
