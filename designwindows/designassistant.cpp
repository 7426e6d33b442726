#include "designwindows/designassistant.h"

#include "calc/fieldvalue.h"
#include "design/netlist.h"
#include "design/responseband.h"
#include "design/tolerance.h"
#include "design/values.h"
#include "designwindows/assistantcascade.h"
#include "designwindows/assistantdetails.h"
#include "designwindows/assistantinputs.h"
#include "designwindows/designfile.h"
#include "designwindows/designoptionspanel.h"
#include "designwindows/detailsview.h"
#include "designwindows/numbertext.h"
#include "designwindows/plotwidget.h"
#include "designwindows/recomputejob.h"
#include "designwindows/resultviews.h"
#include "designwindows/stdtext.h"
#include "designwindows/windowsettings.h"
#include "plugin/designhost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace quillane {
namespace {

// A keystroke's worth: typing "4k7" recomputes once, not three times.
constexpr int kRecomputeDelayMs = 30;
constexpr int kCandidateCount = 12;
constexpr int kSweepPoints = 241;
// The plotted spread: fewer samples than the figures' 10,000 keep a new choice
// quick, and 2,000 put the 5% and 95% levels within a fraction of a dB. Both
// are worked out off the window's thread; until they come, the plot shows a
// first band from 32 samples, drawn at once (0.3 ms).
constexpr int kBandSamples = 2000;
constexpr int kPreviewSamples = 32;
constexpr int kToleranceSamples = 10000;

const QColor kTargetColour(0x6B, 0x72, 0x80);
const QColor kIdealColour(0x1F, 0x5F, 0xBF);
const QColor kRealColour(0xC2, 0x41, 0x0C);
const QColor kBandColour(0x1F, 0x5F, 0xBF);
const QColor kMarkerColour(0x11, 0x11, 0x11);
// R1, R2, R3, en, in: apart from each other and from the black total.
const QColor kNoiseColours[] = {QColor(0x1F, 0x5F, 0xBF), QColor(0x15, 0x80, 0x3D),
                                QColor(0x7C, 0x3A, 0xED), QColor(0xC2, 0x41, 0x0C),
                                QColor(0x0E, 0x74, 0x90)};

// The numbers of a row of the designs' table, in SI base units, the error in
// percent: what its columns sort by and what Copy Table gives.
std::vector<double> candidateNumbers(const design::Candidate &c, double noise) {
    const design::Figures &shown = c.withOpAmp ? *c.withOpAmp : c.ideal;
    return {c.parts.c1, c.parts.r1, c.parts.r2,    c.parts.r3, shown.f0,
            shown.gain, shown.q,    c.error * 100, noise};
}

// "Butterworth", "Chebyshev 0.5 dB ripple, edges at half power".
QString responseText(const AssistantDocument &d, char separator) {
    switch (design::Response(d.response)) {
    case design::Response::Butterworth:
        break;
    case design::Response::Chebyshev:
        return QStringLiteral("Chebyshev %1 dB ripple%2")
            .arg(shortNumber(d.rippleDb, 4, separator),
                 d.halfPowerEdges ? QStringLiteral(", edges at half power") : QString());
    case design::Response::Bessel:
        return QStringLiteral("Bessel");
    }
    return QStringLiteral("Butterworth");
}

// The density at a chain's output of every stage's sources of a kind
// together: the stages' noise is independent, so their powers add.
design::NoiseDensity chainDensity(double f, const std::vector<design::NoiseDensity> &stages) {
    design::NoiseDensity out{f, {}};
    for (const design::NoiseDensity &stage : stages)
        for (std::size_t k = 0; k < design::kNoiseSources; ++k)
            out.source[k] += stage.source[k] * stage.source[k];
    for (double &v : out.source)
        v = std::sqrt(v);
    return out;
}

// The height of `table`'s headings, and of them with a row and a
// horizontal scroll bar beneath.
int headingsHeight(const QTableView *table) {
    return 2 * table->frameWidth() + table->horizontalHeader()->sizeHint().height();
}
int rowHeight(const QTableView *table) {
    return headingsHeight(table) + table->verticalHeader()->defaultSectionSize() +
           table->horizontalScrollBar()->sizeHint().height();
}

PlotBand toleranceBand(const std::vector<double> &frequencies, const design::ResponseBand &band) {
    return {QStringLiteral("Tolerance 5-95%"), kBandColour, frequencies, band.p5, band.p95};
}

// The response of `parts` from `from` to `to`, with its group delay.
std::vector<PlotPoint> responsePoints(const design::Parts &parts,
                                      const std::optional<design::OpAmp> &amp, double from,
                                      double to) {
    std::vector<PlotPoint> points;
    for (const design::ResponsePoint &p : design::response(parts, amp, from, to, kSweepPoints))
        points.push_back({p.f, p.magnitudeDb, p.phaseDeg});
    fillGroupDelay(points, [&](double f) { return design::transfer(parts, f, amp); });
    return points;
}

} // namespace

struct DesignAssistant::Spread {
    design::ResponseBand band;
    QString table; // of the tolerance figures
};

DesignAssistant::DesignAssistant(DesignHost *host, QWidget *parent)
    : DocumentWindow(QString::fromLatin1(kAssistantKind), QStringLiteral("design"),
                     QStringLiteral("Design Assistant"), parent),
      m_host(host), m_separator(host ? host->decimalSeparator() : '.') {
    setObjectName(QStringLiteral("design_assistant"));

    auto *inputs = new QWidget;
    buildInputs(inputs);
    setPanels(inputs, buildResults());
    buildMenus();

    m_search = addRecomputeJob("search", kRecomputeDelayMs);
    connect(m_search, &RecomputeJob::requested, this, &DesignAssistant::recompute);
    connect(m_search, &RecomputeJob::slow, this,
            [this] { setStatus(QStringLiteral("Searching...")); });
    m_spread = addRecomputeJob("tolerance spread", 0);
    m_stageNoise = addRecomputeJob("stage noise", 0);

    // The inputs of the last run, where they still read as a design's.
    AssistantDocument start;
    if (const auto kept = keptInputs())
        if (auto read = readAssistantBody(*kept); std::holds_alternative<AssistantDocument>(read))
            start = std::get<AssistantDocument>(std::move(read));
    fillFromHost(start);
    m_inputsPanel->focusTarget();
    updateEnabled();
    recompute();
    // As small as its layout allows, so that it fits a small screen at scale 2;
    // as large as this where the screen has room.
    resize(1100, 720);
    restoreLayout();
}

DesignAssistant::~DesignAssistant() {
    showAsPage(false);
    keepSettings();
}

void DesignAssistant::buildInputs(QWidget *panel) {
    auto *column = new QVBoxLayout(panel);
    m_inputsPanel = new AssistantInputs(m_separator);
    column->addWidget(m_inputsPanel);
    m_use = new QPushButton(QStringLiteral("&Use in Main Window"));
    m_use->setObjectName(QStringLiteral("use_in_main"));
    m_use->setAccessibleDescription(QStringLiteral(
        "Writes the chosen parts into the main window's fields and presses Calculate F there"));
    m_copy = new QPushButton(QStringLiteral("Co&py Parts"));
    m_copy->setObjectName(QStringLiteral("copy_parts"));
    m_copy->setAccessibleDescription(QStringLiteral("Copies the chosen parts as text"));
    for (QPushButton *button : {m_use, m_copy}) {
        button->setAutoDefault(false);
        column->addWidget(button);
    }
    column->addStretch(1);
    connect(m_use, &QPushButton::clicked, this, &DesignAssistant::useInMainWindow);
    connect(m_copy, &QPushButton::clicked, this, &DesignAssistant::copyParts);
    connect(m_inputsPanel, &AssistantInputs::edited, this, &DesignAssistant::inputsEdited);
}

QWidget *DesignAssistant::buildResults() {
    m_plot = makePlot(
        QStringLiteral("Frequency response"),
        QStringLiteral("Level over frequency of the target and the chosen design. Left and Right "
                       "move the reading, Shift for larger steps, P shows the phase, D the "
                       "group delay. "
                       "The wheel or + and - zoom, a drag pans, a double click or 0 fits."),
        m_separator);
    m_phase = new QCheckBox(QStringLiteral("Show p&hase"));
    m_phase->setObjectName(QStringLiteral("phase"));
    m_phase->setAccessibleDescription(QStringLiteral("Adds the phase on a second axis"));
    m_delay = new QCheckBox(QStringLiteral("Show group dela&y"));
    m_delay->setObjectName(QStringLiteral("group_delay"));
    m_delay->setAccessibleDescription(
        QStringLiteral("Adds the group delay on a second axis, in place of the phase"));
    m_readout = new QLabel;
    m_readout->setObjectName(QStringLiteral("readout"));
    m_readout->setAccessibleName(QStringLiteral("Plot reading"));
    m_readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *lines = new QWidget;
    auto *row = new QHBoxLayout(lines);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_phase);
    row->addWidget(m_delay);
    row->addWidget(m_readout, 1);
    connect(m_phase, &QCheckBox::toggled, m_plot, &PlotWidget::setPhaseShown);
    connect(m_plot, &PlotWidget::phaseShownChanged, m_phase, &QCheckBox::setChecked);
    connect(m_delay, &QCheckBox::toggled, m_plot, &PlotWidget::setDelayShown);
    connect(m_plot, &PlotWidget::delayShownChanged, m_delay, &QCheckBox::setChecked);
    connect(m_plot, &PlotWidget::readoutChanged, m_readout, &QLabel::setText);

    m_table = makeTable("candidates", QStringLiteral("Designs, best first"),
                        {QStringLiteral("C"), QStringLiteral("R1"), QStringLiteral("R2"),
                         QStringLiteral("R3"), QStringLiteral("f0 (Hz)"), QStringLiteral("Gain"),
                         QStringLiteral("Q"), QStringLiteral("Error"),
                         QStringLiteral("Noise (\u00B5V)")});
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Columns as wide as their figures, so they fit at the smallest size; the
    // room to spare stays blank at the right rather than all going to Error.
    m_table->horizontalHeader()->setStretchLastSection(false);
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) { chooseRow(row); });
    // A cascade's stages go above the designs, which are then the chosen stage's.
    m_tables = new QWidget;
    auto *tables = new QVBoxLayout(m_tables);
    tables->setContentsMargins(0, 0, 0, 0);
    tables->addWidget(m_table, 1);

    m_details = new DetailsView(QStringLiteral("Details of the chosen design"));
    m_details->setObjectName(QStringLiteral("details"));
    // The details keep a little over a third of the width: the stage table,
    // an op-amp named in three of its headings, needs the rest at the first
    // size.
    QWidget *panes = resultPanes(m_plot, lines, m_tables, m_details, {3, 2, 35});
    m_panes = qobject_cast<QSplitter *>(m_tables->parentWidget()->parentWidget());
    m_panes->installEventFilter(this);
    m_fitRoom = new QTimer(this);
    m_fitRoom->setSingleShot(true);
    m_fitRoom->setInterval(0);
    connect(m_fitRoom, &QTimer::timeout, this, &DesignAssistant::fitTablesRoom);
    // In a window lower than the plot and the tables' rows need
    // (fitTablesRoom()), the results scroll rather than squeeze them.
    m_results = new QScrollArea;
    m_results->setObjectName(QStringLiteral("results"));
    m_results->setWidget(panes);
    m_results->setWidgetResizable(true);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->setFocusPolicy(Qt::NoFocus);
    m_results->setMinimumWidth(panes->minimumSizeHint().width() +
                               m_results->verticalScrollBar()->sizeHint().width());
    m_results->viewport()->installEventFilter(this);
    for (const auto rowsChanged :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_table->model(), rowsChanged, m_fitRoom, qOverload<>(&QTimer::start));
    m_beside = qobject_cast<QSplitter *>(m_tables->parentWidget());
    m_details->installEventFilter(this);
    // New details, or their spread come: as high as their text where the
    // results scroll as one page.
    connect(m_details, &QTextEdit::textChanged, m_fitRoom, qOverload<>(&QTimer::start));
    connect(m_details->verticalScrollBar(), &QScrollBar::rangeChanged, m_fitRoom,
            qOverload<>(&QTimer::start));
    return m_results;
}

bool DesignAssistant::eventFilter(QObject *watched, QEvent *event) {
    if ((watched == m_panes || watched == m_results->viewport() || watched == m_details) &&
        event->type() == QEvent::Resize)
        m_fitRoom->start();
    return DocumentWindow::eventFilter(watched, event);
}

void DesignAssistant::fitTablesRoom() {
    if (m_panes->count() != 2)
        return;
    const bool stages = m_stageSplitter && m_stageSplitter->isVisibleTo(this);
    // Two tables in the height of one: each may be made as low as its
    // headings, and has a row again as the window is next resized.
    for (QTableWidget *table : {m_table, m_stages})
        if (table)
            table->setMinimumHeight(stages ? headingsHeight(table) : 0);
    const int row = m_table->verticalHeader()->defaultSectionSize();
    // The designs alone: three rows. With a cascade's stages above them: the
    // handle between the two anywhere over the middle half of their height,
    // and a row beyond, with a row of each in view.
    int room = rowHeight(m_table) + 2 * row;
    if (stages) {
        const int designs = rowHeight(m_table) + m_designsTitle->sizeHint().height() +
                            m_stageSplitter->widget(1)->layout()->spacing();
        room = m_stageSplitter->handleWidth() + 4 * std::max(rowHeight(m_stages), designs) + row;
    }
    const int plotLeast = m_panes->widget(0)->minimumSizeHint().height();
    const int least = plotLeast + m_panes->handleWidth() + room;
    // Where the window is lower than that, the results scroll as one page
    // beneath the plot at its least: the tables with room for all their rows
    // (shared out as the user left the handle between them, if so), the
    // details below them and as high as their text, so that the page's one
    // scroll bar reaches all and no other stands beside it.
    showAsPage(m_results->viewport()->height() < least);
    int details = 0;
    if (m_page) {
        room = 0;
        for (QTableWidget *table : {m_table, stages ? m_stages : nullptr})
            if (table) {
                const bool across =
                    table->horizontalHeader()->length() > table->width() - 2 * table->frameWidth();
                room += headingsHeight(table) + std::max(table->rowCount(), 1) * row +
                        (across ? table->horizontalScrollBar()->sizeHint().height() : 0);
            }
        if (stages)
            room += m_stageSplitter->handleWidth() + m_designsTitle->sizeHint().height() +
                    m_stageSplitter->widget(1)->layout()->spacing();
        const QScrollBar *across = m_details->horizontalScrollBar();
        details = m_beside->handleWidth() + int(std::ceil(m_details->document()->size().height())) +
                  2 * m_details->frameWidth() + (across->isVisible() ? across->height() : 0);
    }
    m_results->widget()->setMinimumHeight(plotLeast + m_panes->handleWidth() + room + details);
    const QList<int> sizes = m_panes->sizes();
    const int total = sizes[0] + sizes[1];
    const int wanted = m_page ? total - plotLeast : std::min(room, total - plotLeast);
    if (total > 0 && (m_page ? sizes[1] != wanted : sizes[1] < wanted))
        m_panes->setSizes({total - wanted, wanted});
    if (m_page) {
        const QList<int> below = m_beside->sizes();
        if (below[0] != room && below[0] + below[1] > room)
            m_beside->setSizes({room, below[0] + below[1] - room});
    } else if (total > 0) {
        m_beforePage = {double(m_panes->sizes()[0]) / total, m_beside->sizes()};
    }
}

void DesignAssistant::showAsPage(bool page) {
    // Reset to Defaults may have put the panes side by side again meanwhile.
    if (page == m_page && m_beside->orientation() == (page ? Qt::Vertical : Qt::Horizontal))
        return;
    m_page = page;
    m_details->setVerticalScrollBarPolicy(page ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (page) {
        m_beside->setOrientation(Qt::Vertical);
        return;
    }
    m_beside->setOrientation(Qt::Horizontal);
    // The plot's share of the height and the widths side by side as they
    // were, or as the tables' columns have them where the window opened as
    // a page.
    const auto &[plotShare, beside] = m_beforePage;
    const QList<int> sizes = m_panes->sizes();
    if (plotShare > 0) {
        const int plot = int(std::lround(plotShare * (sizes[0] + sizes[1])));
        m_panes->setSizes({plot, sizes[0] + sizes[1] - plot});
    }
    if (beside.size() == 2)
        m_beside->setSizes(beside);
    else
        followTables(m_beside, true);
}

void DesignAssistant::closeEvent(QCloseEvent *event) {
    // The panes are kept side by side, as a larger window next shows them.
    showAsPage(false);
    DocumentWindow::closeEvent(event);
    if (!event->isAccepted())
        m_fitRoom->start();
}

void DesignAssistant::buildMenus() {
    connect(addFileItem("file_netlist", QStringLiteral("Export Ne&tlist...")), &QAction::triggered,
            this, &DesignAssistant::exportNetlist);
    addPlotExports(m_plot);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("edit"));
    QAction *copy = edit->addAction(QStringLiteral("Copy &Parts"));
    copy->setObjectName(QStringLiteral("edit_copy_parts"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(copy, &QAction::triggered, this, &DesignAssistant::copyParts);
    m_copyTable = edit->addAction(QStringLiteral("Copy &Table"));
    m_copyTable->setObjectName(QStringLiteral("edit_copy_table"));
    m_copyTable->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    m_copyTable->setEnabled(false);
    connect(m_copyTable, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(tableText()); });
    QAction *use = edit->addAction(QStringLiteral("&Use in Main Window"));
    use->setObjectName(QStringLiteral("edit_use_in_main"));
    use->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    connect(use, &QAction::triggered, this, &DesignAssistant::useInMainWindow);
    // A cascade's stages in another order: the first stages' outputs carry
    // the most of the higher-Q stages' peaks, so the order sets the headroom.
    edit->addSeparator();
    m_earlier = edit->addAction(QStringLiteral("Move Stage &Earlier"));
    m_earlier->setObjectName(QStringLiteral("edit_stage_earlier"));
    m_earlier->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up));
    connect(m_earlier, &QAction::triggered, this, [this] { moveStage(-1); });
    m_later = edit->addAction(QStringLiteral("Move Stage &Later"));
    m_later->setObjectName(QStringLiteral("edit_stage_later"));
    m_later->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    connect(m_later, &QAction::triggered, this, [this] { moveStage(1); });
    m_risingQ = edit->addAction(QStringLiteral("Stages by &Rising Q"));
    m_risingQ->setObjectName(QStringLiteral("edit_stages_rising_q"));
    connect(m_risingQ, &QAction::triggered, this, [this] {
        m_stageOrder.clear();
        m_userStages.clear();
        setModified(true);
        recompute();
    });

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("view"));
    QAction *phase = view->addAction(QStringLiteral("Show &Phase"));
    phase->setObjectName(QStringLiteral("view_phase"));
    phase->setCheckable(true);
    connect(phase, &QAction::toggled, m_phase, &QCheckBox::setChecked);
    connect(m_phase, &QCheckBox::toggled, phase, &QAction::setChecked);
    m_phaseView = phase;
    m_delayView = view->addAction(QStringLiteral("Show Group &Delay"));
    m_delayView->setObjectName(QStringLiteral("view_delay"));
    m_delayView->setCheckable(true);
    connect(m_delayView, &QAction::toggled, m_delay, &QCheckBox::setChecked);
    connect(m_delay, &QCheckBox::toggled, m_delayView, &QAction::setChecked);
    m_noiseView = view->addAction(QStringLiteral("&Noise"));
    m_noiseView->setObjectName(QStringLiteral("view_noise"));
    m_noiseView->setCheckable(true);
    m_noiseView->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    connect(m_noiseView, &QAction::toggled, this, &DesignAssistant::showPlot);
}

void DesignAssistant::fillFromHost(AssistantDocument document) {
    document.chosen.reset();
    m_stageOrder = document.stageOrder;
    if (m_host) {
        // The main window's fields in its own units, read as its calculator
        // reads them; a field that holds no positive number leaves the default.
        const auto number = [this](DesignHost::Field field) -> std::optional<double> {
            const QByteArray text = m_host->fieldText(field).toUtf8();
            const auto value =
                calc::readField(std::string_view(text.constData(), text.size()), m_separator);
            if (!value || value->negative || !(value->value > 0) || !std::isfinite(value->value))
                return std::nullopt;
            return value->value;
        };
        document.f0 = number(DesignHost::Frequency).value_or(document.f0);
        document.gain = number(DesignHost::Gain).value_or(document.gain);
        document.q = number(DesignHost::Q).value_or(document.q);
        // In farads at 15 digits, as the field shows nanofarads: 4.7 nF is
        // 4.7e-9, not the 4.700000000000001e-9 of 4.7 * 1e-9.
        if (const auto nano = number(DesignHost::CapNano))
            document.options.fixedCap =
                design::readValue(design::figureText(*nano * 1e-9, '.', 15), '.');
    }
    m_inputsPanel->setDocument(document);
}

void DesignAssistant::updateEnabled() {
    const bool chosen = m_chosen >= 0;
    m_use->setEnabled(chosen && m_host);
    m_copy->setEnabled(chosen);
    m_copyTable->setEnabled(!m_candidates.empty());
    const int stages = m_cascade ? int(m_cascade->stages.size()) : 0;
    m_earlier->setEnabled(m_stage > 0 && m_stage < stages);
    m_later->setEnabled(m_stage + 1 < stages);
    m_risingQ->setEnabled(stages > 0 && !m_stageOrder.empty());
}

void DesignAssistant::moveStage(int by) {
    const int to = m_stage + by;
    if (!m_cascade || to < 0 || to >= int(m_cascade->stages.size()))
        return;
    std::vector<int> order;
    for (const design::CascadeStage &stage : m_cascade->stages)
        order.push_back(stage.section);
    std::swap(order[std::size_t(m_stage)], order[std::size_t(to)]);
    // Each stage keeps its parts where it goes, and stays the chosen one.
    m_userStages = chosenStages(*m_cascade);
    std::swap(m_userStages[std::size_t(m_stage)], m_userStages[std::size_t(to)]);
    m_stageOrder = std::move(order);
    m_stage = to;
    setModified(true);
    recompute();
}

void DesignAssistant::inputsEdited() {
    setModified(true);
    m_userChoice.reset();
    m_userStages.clear();
    m_search->schedule();
}

std::optional<design::OpAmp> DesignAssistant::opAmp(const AssistantDocument &d) const {
    return opAmpOf(d.options);
}

QString DesignAssistant::opAmpName(const AssistantDocument &d) const {
    return quillane::opAmpName(d.options, m_separator);
}

std::variant<AssistantDocument, QString> DesignAssistant::fieldsDocument() const {
    auto read = m_inputsPanel->read();
    // An order of the stages given for another number of them is gone.
    if (auto *document = std::get_if<AssistantDocument>(&read);
        document && int(m_stageOrder.size()) == document->order)
        document->stageOrder = m_stageOrder;
    return read;
}

void DesignAssistant::recompute() {
    const auto read = fieldsDocument();
    if (const auto *problem = std::get_if<QString>(&read)) {
        // The last good results stay, and no search for older inputs replaces
        // the problem.
        m_search->cancel();
        setStatus(*problem);
        return;
    }
    const AssistantDocument document = std::get<AssistantDocument>(read);
    m_stageOrder = document.stageOrder;
    if (document.isCascade()) {
        // The parts of an opened file, or else those the user chose since the
        // inputs changed, stay where the new designs hold them.
        const std::vector<SavedParts> keep =
            m_pendingStages.empty() ? m_userStages : m_pendingStages;
        // The stage shown is given its designs' noise with the chain; the
        // others' when they are first chosen.
        m_search->run(
            [document, keep, noise = noiseOptions(document.options),
             stage = std::size_t(std::max(m_stage, 0)),
             separator = m_separator]() -> CascadeResult {
                bool kept = false;
                auto designed = designAssistantCascade(document, keep, separator, &kept);
                if (auto *failure = std::get_if<design::Failure>(&designed))
                    return std::move(*failure);
                CascadeFound found{
                    std::get<design::CascadeDesign>(std::move(designed)), {}, {}, 0, {}, kept};
                found.noise = design::cascadeNoise(found.design, noise);
                found.stage = std::min(stage, found.design.stages.size() - 1);
                found.alternatives = alternativesNoise(found.design, found.stage, noise);
                const auto [from, to] = cascadeSweep(found.design);
                for (const double f : design::logSweep(from, to, kSweepPoints))
                    found.densities.push_back(
                        chainDensity(f, design::cascadeNoiseDensity(found.design, f, noise.opamp,
                                                                    noise.temperature)));
                return found;
            },
            [this, document](CascadeResult found) { cascadeFinished(document, std::move(found)); });
        return;
    }
    design::SearchOptions options = searchOptions(document.options, m_separator);
    options.count = kCandidateCount;
    // Most searches take well under a millisecond, some (a fixed capacitor,
    // a fine series, an op-amp) far longer: off the window's thread, so typing
    // never waits for them.
    // Every design's noise over the same band, so that they compare: a
    // millisecond for the dozen, with the search.
    const design::NoiseOptions noise =
        noiseOptions(document.options, document.f0 / 10, document.f0 * 10);
    m_search->run(
        [target = design::Target{document.f0, document.gain, document.q}, options, noise,
         rank = document.options.rank, maxError = document.options.maxError]() -> SearchResult {
            Designs found;
            if (rank == DesignOptions::Rank::Noise) {
                auto quiet = design::quietest(target, options, noise, maxError, &found.coverage);
                if (auto *failure = std::get_if<design::Failure>(&quiet))
                    return std::move(*failure);
                for (design::QuietDesign &q : std::get<std::vector<design::QuietDesign>>(quiet)) {
                    found.candidates.push_back(std::move(q.design));
                    found.noise.push_back(std::move(q.noise));
                }
            } else {
                auto best = design::search(target, options);
                if (auto *failure = std::get_if<design::Failure>(&best))
                    return std::move(*failure);
                found.candidates = std::get<std::vector<design::Candidate>>(std::move(best));
                for (const design::Candidate &c : found.candidates)
                    found.noise.push_back(design::noise(c.parts, options.opamp, noise));
            }
            for (const design::Candidate &c : found.candidates)
                found.densities.push_back(design::noiseSweep(c.parts, options.opamp, noise.opamp,
                                                             noise.from, noise.to, kSweepPoints,
                                                             noise.temperature));
            return found;
        },
        [this, document](SearchResult found) { searchFinished(document, std::move(found)); });
}

void DesignAssistant::searchFinished(const AssistantDocument &searched, SearchResult found) {
    m_inputs = searched;
    m_cascade.reset();
    m_pendingStages.clear();
    showStagePane(false);
    if (const auto *failure = std::get_if<design::Failure>(&found)) {
        m_pendingChoice.reset();
        clearResults();
        setStatus(fromStd(failure->message));
        return;
    }
    // The parts of an opened file, or else those the user chose since the
    // inputs changed, stay chosen when the new designs hold them; else the best.
    std::optional<SavedParts> keep = m_pendingChoice ? m_pendingChoice : m_userChoice;
    m_pendingChoice.reset();
    Designs &designs = std::get<Designs>(found);
    m_candidates = std::move(designs.candidates);
    m_noise = std::move(designs.noise);
    m_noiseTotals.clear();
    for (const auto &noise : m_noise)
        m_noiseTotals.push_back(noise ? noise->total : NAN);
    m_densities = std::move(designs.densities);
    showCandidates(keep);
    const QString error =
        signedPercent(m_candidates.front().error, m_separator).remove(QLatin1Char('+'));
    if (searched.options.rank == DesignOptions::Rank::Noise && m_noise.front()) {
        const QString noise = shortNumber(m_noise.front()->total * 1e6, 4, m_separator);
        setStatus((m_candidates.size() == 1
                       ? QStringLiteral("1 design within the error limit; it adds %1 \u00B5V rms "
                                        "and is within %2 of the target.")
                             .arg(noise, error)
                       : QStringLiteral("%1 designs, quietest first; the quietest adds %2 "
                                        "\u00B5V rms and is within %3 of the target.")
                             .arg(m_candidates.size())
                             .arg(noise, error)) +
                  (designs.coverage.capped ? cappedRankingText() : QString()));
    } else
        setStatus(QStringLiteral("%1 designs, best first; the best is within %2 of the target.")
                      .arg(m_candidates.size())
                      .arg(error));
}

void DesignAssistant::cascadeFinished(const AssistantDocument &searched, CascadeResult found) {
    m_inputs = searched;
    m_pendingChoice.reset();
    m_pendingStages.clear();
    showStagePane(true);
    if (const auto *failure = std::get_if<design::Failure>(&found)) {
        clearResults();
        setStatus(fromStd(failure->message));
        return;
    }
    CascadeFound &designed = std::get<CascadeFound>(found);
    m_cascade = std::move(designed.design);
    m_cascadeNoise = std::move(designed.noise);
    m_cascadeKept = designed.kept;
    m_cascadeDensities = std::move(designed.densities);
    // The parts the user chose are those of this chain now (or, where a
    // stage no longer has them, the chain search's): nothing is on its way.
    if (!m_userStages.empty())
        m_userStages = chosenStages(*m_cascade);
    m_stageNoise->cancel();
    ++m_cascadeCount;
    m_alternativesNoise.assign(m_cascade->stages.size(), {});
    m_alternativesNoise[designed.stage] = std::move(designed.alternatives);
    m_stage = std::clamp(m_stage, 0, int(m_cascade->stages.size()) - 1);
    {
        const QSignalBlocker blocker(m_stages);
        fillStageTable(m_stages, *m_cascade, opAmp(searched) ? opAmpName(searched) : QString(),
                       m_separator);
        m_stages->setCurrentCell(rowOfListIndex(m_stages, m_stage), 0);
    }
    fillCandidates(int(m_cascade->stages[std::size_t(m_stage)].chosen));
    needStageNoise();
    showChosen();
    // Ranked by noise, the chain is the quietest within the deviation limit
    // (unless the user chose parts), and each stage's designs quietest first.
    const bool quiet = m_cascade->rank == design::CascadeRank::Noise && !m_cascadeKept;
    setStatus(QStringLiteral("%1 stages; the chain is within %2 dB of the prototype%3%4.")
                  .arg(m_cascade->stages.size())
                  .arg(shortNumber(m_cascade->deviationDb, 2, m_separator),
                       quiet ? QStringLiteral(", the quietest within %1 dB")
                                   .arg(shortNumber(m_cascade->deviationLimitDb, 2, m_separator))
                             : QString(),
                       searched.options.rank == DesignOptions::Rank::Noise
                           ? QStringLiteral("; each stage's designs quietest first")
                           : QString()));
}

void DesignAssistant::showStagePane(bool shown) {
    if (!m_stages && !shown)
        return;
    if (!m_stages) {
        m_stages = makeTable("stages", QStringLiteral("Stages in chain order"), stageHeadings());
        m_stages->setSelectionMode(QAbstractItemView::SingleSelection);
        m_stages->horizontalHeader()->setStretchLastSection(false);
        m_stages->setAccessibleDescription(
            QStringLiteral("Choose a stage to list its designs beneath"));
        m_designsTitle = new QLabel;
        m_designsTitle->setObjectName(QStringLiteral("designs_title"));
        auto *designs = new QWidget;
        auto *column = new QVBoxLayout(designs);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_designsTitle);
        column->addWidget(m_table, 1);
        // The stages over the chosen one's designs, the room between them
        // the user's to share out.
        m_stageSplitter = new QSplitter(Qt::Vertical);
        m_stageSplitter->setChildrenCollapsible(false);
        m_stageSplitter->addWidget(m_stages);
        m_stageSplitter->addWidget(designs);
        m_tables->layout()->addWidget(m_stageSplitter);
        m_stageSplitter->setStretchFactor(0, 3);
        m_stageSplitter->setStretchFactor(1, 2);
        // As the user left it in an earlier run, though made in this one only
        // now; kept in a larger window, each table still shows a row here.
        keepLatePane(m_stageSplitter, WindowSettings::kStageShare);
        // Two tables where one was: the plot gives up some of its height, as
        // the user left it over a cascade in an earlier run, or else half,
        // and more where the tables need it (fitTablesRoom()).
        const QList<int> sizes = m_panes->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (const auto kept = WindowSettings(QString::fromLatin1(kAssistantKind))
                                  .share(WindowSettings::kPlotShare)) {
            const int plot = int(std::lround(*kept * total));
            m_panes->setSizes({plot, total - plot});
        } else if (sizes.size() == 2 && sizes[0] > sizes[1]) {
            m_panes->setSizes({total / 2, total - total / 2});
        }
        keepPaneShare(m_panes, WindowSettings::kPlotShare);
        connect(m_stages, &QTableWidget::currentCellChanged, this,
                [this](int row) { chooseStage(row); });
        for (const auto rowsChanged :
             {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(m_stages->model(), rowsChanged, m_fitRoom, qOverload<>(&QTimer::start));
    }
    // The designs table moves between the plain pane and the stages' splitter.
    auto *designs = m_stageSplitter->widget(1)->layout();
    if (shown && m_table->parentWidget() != m_stageSplitter->widget(1))
        designs->addWidget(m_table);
    else if (!shown && m_table->parentWidget() != m_tables)
        m_tables->layout()->addWidget(m_table);
    m_stageSplitter->setVisible(shown);
    // A stage's designs are compared by their error and the chain's noise:
    // those next to the parts, where the stage table beside a narrow pane
    // (and an op-amp's name in the headings) would put them out of view.
    QHeaderView *header = m_table->horizontalHeader();
    const QList<int> columns =
        shown ? QList<int>{0, 1, 2, 3, 7, 8, 4, 5, 6} : QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int at = 0; header->count() == columns.size() && at < columns.size(); ++at)
        header->moveSection(header->visualIndex(columns[at]), at);
    m_fitRoom->start();
    m_table->setAccessibleName(shown ? QStringLiteral("Designs of the chosen stage, best first")
                                     : QStringLiteral("Designs, best first"));
}

void DesignAssistant::chooseStage(int row) {
    const int index = listIndexOfRow(m_stages, row);
    if (!m_cascade || index < 0 || index >= int(m_cascade->stages.size()) || index == m_stage)
        return;
    m_stage = index;
    fillCandidates(int(m_cascade->stages[std::size_t(index)].chosen));
    needStageNoise();
    updateEnabled();
}

bool DesignAssistant::redesigning() const {
    return m_cascade && m_userStages.size() == m_cascade->stages.size() &&
           m_userStages != chosenStages(*m_cascade);
}

void DesignAssistant::needStageNoise() {
    const std::size_t stage = std::size_t(m_stage);
    if (!m_cascade || !m_inputs || stage >= m_alternativesNoise.size() ||
        !m_alternativesNoise[stage].empty() || m_stageNoise->isBusy())
        return;
    // Not for the old parts: the new chain brings its own.
    if (redesigning())
        return;
    m_stageNoise->run(
        [design = *m_cascade, stage, noise = noiseOptions(m_inputs->options)] {
            return alternativesNoise(design, stage, noise);
        },
        [this, stage, count = m_cascadeCount](std::vector<double> totals) {
            if (count != m_cascadeCount || !m_cascade || stage >= m_alternativesNoise.size())
                return;
            m_alternativesNoise[stage] = std::move(totals);
            if (std::size_t(m_stage) == stage) {
                // The same design stays chosen, wherever the ranking puts it.
                const design::CascadeStage &shown = m_cascade->stages[stage];
                const auto chosen = this->chosen();
                std::size_t at = shown.chosen;
                for (std::size_t i = 0; chosen && i < shown.candidates.size(); ++i)
                    if (savedParts(shown.candidates[i].parts) == savedParts(chosen->parts))
                        at = i;
                fillCandidates(int(at));
            }
            // Chosen another stage meanwhile: its noise next.
            needStageNoise();
        });
}

// The chosen stage's designs, `chosen` (of its candidates) the current one.
void DesignAssistant::fillCandidates(int chosen) {
    const design::CascadeStage &stage = m_cascade->stages[std::size_t(m_stage)];
    // A stage's noise is the chain's with it: none for the old parts while
    // the chain is designed again for new ones.
    std::vector<double> noise(stage.candidates.size(), NAN);
    if (!redesigning() && std::size_t(m_stage) < m_alternativesNoise.size() &&
        m_alternativesNoise[std::size_t(m_stage)].size() == noise.size())
        noise = m_alternativesNoise[std::size_t(m_stage)];
    const StageListing listing = stageListing(stage, noise, m_inputs->options);
    m_candidates.clear();
    m_noiseTotals.clear();
    for (const std::size_t i : listing.order) {
        m_candidates.push_back(stage.candidates[i]);
        m_noiseTotals.push_back(noise[i]);
    }
    m_noise.assign(m_candidates.size(), std::nullopt);
    m_densities.clear();
    const bool quiet = m_inputs->options.rank == DesignOptions::Rank::Noise;
    m_designsTitle->setText(
        QStringLiteral("Designs for stage %1 (f0 %2, Q %3), %4")
            .arg(m_stage + 1)
            .arg(frequencyText(stage.target.f0, m_separator, 5),
                 shortNumber(stage.target.q, 4, m_separator),
                 quiet ? QStringLiteral("quietest first") : QStringLiteral("best first")));
    m_designsTitle->setToolTip(
        quiet ? QStringLiteral("%1 of %2 within the error limit, quietest first by the chain's "
                               "noise with each; then the others by their error")
                    .arg(listing.withinLimit)
                    .arg(m_candidates.size())
              : QString());
    const design::Parts &p = stage.candidates[std::size_t(chosen)].parts;
    const QSignalBlocker blocker(m_table);
    showCandidates(SavedParts{p.c1, p.r1, p.r2, p.r3});
}

void DesignAssistant::showCandidates(const std::optional<SavedParts> &keep) {
    const QSignalBlocker blocker(m_table);
    headFigures(m_table, 4, m_inputs && opAmp(*m_inputs) ? opAmpName(*m_inputs) : QString());
    std::vector<QStringList> texts;
    std::vector<std::vector<double>> numbers;
    int index = 0;
    m_table->horizontalHeaderItem(8)->setToolTip(
        m_cascade ? QStringLiteral("The chain's output noise from F1 / 10 to 10 F2 with the "
                                   "design in its stage, \u00B5V rms")
                  : QStringLiteral("The design's output noise from f0 / 10 to 10 f0, \u00B5V rms"));
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        const design::Candidate &c = m_candidates[i];
        const double noise = m_noiseTotals[i];
        QStringList cells;
        std::vector<double> unused;
        addDesignCells(cells, unused, c, m_separator);
        cells << shortNumber(c.error * 100, 2, m_separator) + QStringLiteral(" %")
              << (std::isnan(noise) ? QString() : shortNumber(noise * 1e6, 4, m_separator));
        texts.push_back(cells);
        numbers.push_back(candidateNumbers(c, noise));
        if (keep && keep->c == c.parts.c1 && keep->r1 == c.parts.r1 && keep->r2 == c.parts.r2 &&
            keep->r3 == c.parts.r3)
            index = int(i);
    }
    fillSortedTable(m_table, texts, numbers, 0);
    m_table->setCurrentCell(rowOfListIndex(m_table, index), 0);
    m_chosen = index;
    // A cascade's plot and details are the chain's, not the stage's.
    if (!m_cascade)
        showChosen();
}

void DesignAssistant::clearResults() {
    m_spread->cancel();
    m_candidates.clear();
    m_noise.clear();
    m_noiseTotals.clear();
    m_densities.clear();
    m_responseCurves.clear();
    m_responseBands.clear();
    m_responseMarkers.clear();
    m_chosen = -1;
    m_cascade.reset();
    m_cascadeNoise.reset();
    m_cascadeDensities.clear();
    m_alternativesNoise.clear();
    m_stageNoise->cancel();
    {
        const QSignalBlocker blocker(m_table);
        m_table->setRowCount(0);
    }
    if (m_stages) {
        const QSignalBlocker blocker(m_stages);
        m_stages->setRowCount(0);
        m_designsTitle->clear();
    }
    m_plot->setCurves({});
    m_plot->setBands({});
    m_plot->setMarkers({});
    m_plot->setCaption({});
    m_details->clear();
    updateEnabled();
}

void DesignAssistant::chooseRow(int row) {
    const int index = listIndexOfRow(m_table, row);
    if (index < 0 || index >= int(m_candidates.size()) || index == m_chosen)
        return;
    m_chosen = index;
    const design::Parts &p = m_candidates[std::size_t(index)].parts;
    setModified(true);
    if (m_cascade) {
        // The chain with this stage's new parts: designed again, off the
        // window's thread, the others' parts kept.
        m_userStages = chosenStages(*m_cascade);
        m_userStages[std::size_t(m_stage)] = savedParts(p);
        updateEnabled();
        recompute();
        return;
    }
    m_userChoice = SavedParts{p.c1, p.r1, p.r2, p.r3};
    showChosen();
}

std::optional<design::Candidate> DesignAssistant::chosen() const {
    if (m_chosen < 0 || m_chosen >= int(m_candidates.size()))
        return std::nullopt;
    return m_candidates[std::size_t(m_chosen)];
}

void DesignAssistant::showChosen() {
    updateEnabled();
    const auto candidate = chosen();
    if (!candidate || !m_inputs)
        return;
    if (m_cascade)
        return showCascade();
    const AssistantDocument &in = *m_inputs;
    const design::Parts &parts = candidate->parts;
    const auto amp = opAmp(in);
    const double from = in.f0 / 10, to = in.f0 * 10;

    std::vector<PlotCurve> curves;
    if (const auto exact = design::exactParts({in.f0, in.gain, in.q}, parts.c1))
        curves.push_back({QStringLiteral("Target"), kTargetColour,
                          responsePoints(*exact, std::nullopt, from, to), Qt::DashLine, 1.4});
    curves.push_back({amp ? QStringLiteral("Chosen (ideal op-amp)") : QStringLiteral("Chosen"),
                      kIdealColour, responsePoints(parts, std::nullopt, from, to), Qt::SolidLine,
                      1.8});
    if (amp)
        curves.push_back({QStringLiteral("Chosen with %1").arg(opAmpName(in)), kRealColour,
                          responsePoints(parts, amp, from, to), Qt::SolidLine, 1.8});
    m_responseCurves = std::move(curves);

    const auto real = design::realised(parts, amp);
    std::vector<PlotMarker> markers;
    if (real) {
        const double halfPower = 20 * std::log10(real->gain) - 10 * std::log10(2.0);
        markers.push_back(
            {frequencyText(real->fLow, m_separator), real->fLow, halfPower, kMarkerColour});
        markers.push_back(
            {frequencyText(real->fHigh, m_separator), real->fHigh, halfPower, kMarkerColour});
    }
    m_responseMarkers = std::move(markers);
    m_captionBody =
        QStringLiteral("Target: f0 %1, gain %2, Q %3. Parts: C1 = C2 %4, R1 %5, "
                       "R2 %6, R3 %7, from %8; tolerances R %9 %, C %10 %.")
            .arg(frequencyText(in.f0, m_separator, 6), shortNumber(in.gain, 6, m_separator),
                 shortNumber(in.q, 6, m_separator),
                 fromStd(design::capacitorText(parts.c1, m_separator)),
                 fromStd(design::resistorText(parts.r1, m_separator)),
                 fromStd(design::resistorText(parts.r2, m_separator)),
                 fromStd(design::resistorText(parts.r3, m_separator)),
                 partsChoiceText(in.options, m_separator),
                 shortNumber(in.options.rTolerance, 6, m_separator))
            .arg(shortNumber(in.options.cTolerance, 6, m_separator));

    const double rPercent = in.options.rTolerance, cPercent = in.options.cTolerance;
    const std::vector<double> frequencies = design::logSweep(from, to, kSweepPoints);
    m_responseBands = {
        toleranceBand(frequencies, design::responseBand(parts, amp, frequencies, rPercent, cPercent,
                                                        kPreviewSamples, 1))};
    showPlot();
    const QString name = opAmpName(in);
    const auto &noise = m_noise[std::size_t(m_chosen)];
    m_details->showHtml(assistantDetails(
        *candidate, in, amp, name, real, nullptr, kToleranceSamples, m_separator,
        noise ? noiseDetails(*noise, in.options.temperature, in.options.signal, m_separator)
              : QString()));
    // The band over the sweep and the tolerance figures: tens of milliseconds,
    // never on the window's thread.
    m_spread->run(
        [parts, amp, frequencies, rPercent, cPercent, f0 = in.f0, separator = m_separator] {
            return Spread{
                design::responseBand(parts, amp, frequencies, rPercent, cPercent, kBandSamples, 1),
                toleranceTable(
                    design::tolerance(parts, amp, f0, {rPercent, cPercent, kToleranceSamples, 1}),
                    separator)};
        },
        [this, frequencies](const Spread &spread) { showSpread(frequencies, spread); });
}

void DesignAssistant::showSpread(const std::vector<double> &frequencies, const Spread &spread) {
    m_responseBands = {toleranceBand(frequencies, spread.band)};
    if (m_plot->scale() == PlotWidget::Scale::Decibel)
        m_plot->setBands(m_responseBands);
    // The table in place of the line that waited for it: only that part of
    // the details is laid out again.
    m_details->replaceParagraph(kSpreadPendingText, spread.table);
}

void DesignAssistant::showCascade() {
    const design::CascadeDesign &d = *m_cascade;
    const AssistantDocument &in = *m_inputs;
    const QString name = opAmpName(in);
    m_responseCurves = cascadeCurves(d, name, kSweepPoints);
    std::vector<PlotMarker> markers;
    const double edgeLevel = 20 * std::log10(d.chain.gainAtF0) + d.edgeLevelDb;
    for (const double f : {d.chain.f1, d.chain.f2})
        if (std::isfinite(f))
            markers.push_back({frequencyText(f, m_separator), f, edgeLevel, kMarkerColour});
    m_responseMarkers = std::move(markers);
    m_captionBody =
        QStringLiteral("Cascade of %1 stages, %2, F1 %3 to F2 %4, gain %5. "
                       "Parts from %6; tolerances R %7 %, C %8 %.")
            .arg(d.stages.size())
            .arg(responseText(in, m_separator), frequencyText(d.target.f1, m_separator, 6),
                 frequencyText(d.target.f2, m_separator, 6), shortNumber(in.gain, 6, m_separator),
                 partsChoiceText(in.options, m_separator),
                 shortNumber(in.options.rTolerance, 6, m_separator),
                 shortNumber(in.options.cTolerance, 6, m_separator));

    std::vector<design::Parts> stages;
    for (const design::CascadeStage &stage : d.stages)
        stages.push_back(stage.design().parts);
    const auto [from, to] = cascadeSweep(d);
    const std::vector<double> frequencies = design::logSweep(from, to, kSweepPoints);
    const double rPercent = in.options.rTolerance, cPercent = in.options.cTolerance;
    m_responseBands = {
        toleranceBand(frequencies, design::responseBand(stages, d.opamp, frequencies, rPercent,
                                                        cPercent, kPreviewSamples, 1))};
    showPlot();
    m_details->showHtml(
        cascadeDetails(d, in, name, m_cascadeKept, nullptr, kToleranceSamples, m_separator) +
        (m_cascadeNoise ? cascadeNoiseDetails(*m_cascadeNoise, in.options.temperature,
                                              in.options.signal, m_separator)
                        : QString()));
    m_spread->run(
        [d, stages, frequencies, rPercent, cPercent, separator = m_separator] {
            return Spread{design::responseBand(stages, d.opamp, frequencies, rPercent, cPercent,
                                               kBandSamples, 1),
                          cascadeToleranceTable(design::cascadeTolerance(
                                                    d, {rPercent, cPercent, kToleranceSamples, 1}),
                                                separator)};
        },
        [this, frequencies](const Spread &spread) { showSpread(frequencies, spread); });
}

void DesignAssistant::showPlot() {
    // A cascade's noise is its chain's, whichever stage is chosen.
    const std::vector<design::NoiseDensity> *shown =
        m_cascade                                             ? &m_cascadeDensities
        : m_chosen >= 0 && m_chosen < int(m_densities.size()) ? &m_densities[std::size_t(m_chosen)]
                                                              : nullptr;
    const bool noise = m_noiseView->isChecked() && shown && !shown->empty();
    // The phase and the delay belong to the response alone.
    for (QWidget *box : {m_phase, m_delay})
        box->setEnabled(!noise);
    for (QAction *item : {m_phaseView, m_delayView})
        item->setEnabled(!noise);
    if (!noise) {
        m_plot->setScale(PlotWidget::Scale::Decibel);
        m_plot->setCurves(m_responseCurves);
        m_plot->setBands(m_responseBands);
        m_plot->setMarkers(m_responseMarkers);
        if (!m_responseCurves.empty())
            m_plot->setCaption(QStringLiteral("Design Assistant. ") + m_captionBody);
        return;
    }
    // Each source on its own and the total, the sum of their squares; a
    // source that adds nothing (the ideal op-amp's) is left out.
    const std::vector<design::NoiseDensity> &densities = *shown;
    std::vector<PlotCurve> curves;
    for (std::size_t i = 0; i <= design::kNoiseSources; ++i) {
        const bool total = i == design::kNoiseSources;
        PlotCurve curve{total ? QStringLiteral("Total")
                              : fromStd(design::noiseSourceName(design::NoiseSource(i))),
                        total ? kMarkerColour : kNoiseColours[i],
                        {},
                        Qt::SolidLine,
                        total ? 2.2 : 1.5};
        bool any = false;
        for (const design::NoiseDensity &d : densities) {
            const double v = total ? d.total() : d.source[i];
            any = any || v > 0;
            curve.points.push_back({d.f, PlotWidget::densityLevel(v), NAN});
        }
        if (any)
            curves.push_back(std::move(curve));
    }
    m_plot->setScale(PlotWidget::Scale::NoiseDensity);
    m_plot->setBands({});
    m_plot->setMarkers({});
    m_plot->setCurves(std::move(curves));
    m_plot->setCaption(QStringLiteral("Design Assistant, output noise density at %1 K. ")
                           .arg(shortNumber(m_inputs->options.temperature, 6, m_separator)) +
                       m_captionBody);
}

QString DesignAssistant::partsText() const {
    if (m_cascade) {
        // Every stage's parts, in chain order: the list to buy from.
        QString text;
        for (std::size_t i = 0; i < m_cascade->stages.size(); ++i) {
            const design::Parts &p = m_cascade->stages[i].design().parts;
            text += QStringLiteral("Stage %1: C1, C2 %2, R1 %3, R2 %4, R3 %5\n")
                        .arg(i + 1)
                        .arg(fromStd(design::capacitorText(p.c1, m_separator)),
                             fromStd(design::resistorText(p.r1, m_separator)),
                             fromStd(design::resistorText(p.r2, m_separator)),
                             fromStd(design::resistorText(p.r3, m_separator)));
        }
        return text;
    }
    const auto candidate = chosen();
    if (!candidate)
        return {};
    const design::Parts &p = candidate->parts;
    return QStringLiteral("C1, C2  %1\nR1      %2\nR2      %3\nR3      %4\n")
        .arg(fromStd(design::capacitorText(p.c1, m_separator)),
             fromStd(design::resistorText(p.r1, m_separator)),
             fromStd(design::resistorText(p.r2, m_separator)),
             fromStd(design::resistorText(p.r3, m_separator)));
}

QString DesignAssistant::tableText() const {
    if (m_candidates.empty())
        return {};
    QStringList lines{QStringLiteral("C (F)\tR1 (ohm)\tR2 (ohm)\tR3 (ohm)\tf0 (Hz)\tGain\tQ\t"
                                     "Error (%)\tNoise (V rms)")};
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        QStringList cells;
        for (const double value : candidateNumbers(m_candidates[i], m_noiseTotals[i]))
            cells << sheetNumber(value, m_separator);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void DesignAssistant::copyParts() {
    if (chosen())
        QGuiApplication::clipboard()->setText(partsText());
}

void DesignAssistant::useInMainWindow() {
    const auto candidate = chosen();
    if (!candidate || !m_host)
        return;
    // In the main window's units and its own number format, which its
    // calculator reads back; 15 digits also drop the noise of 4.7e-9 / 1e-9.
    const auto write = [this](DesignHost::Field field, double value) {
        m_host->setFieldText(field, fromStd(calc::numberText(value, m_separator)));
    };
    write(DesignHost::CapNano, candidate->parts.c1 / 1e-9);
    write(DesignHost::R1Kilo, candidate->parts.r1 / 1000);
    write(DesignHost::R2Kilo, candidate->parts.r2 / 1000);
    write(DesignHost::R3Kilo, candidate->parts.r3 / 1000);
    m_host->pressCalculateF();
}

void DesignAssistant::exportNetlist() {
    const auto candidate = chosen();
    if (!candidate || !m_inputs)
        return;
    const QByteArray text =
        QByteArray::fromStdString(m_cascade ? design::cascadeNetlist(*m_cascade)
                                            : design::netlist(candidate->parts, opAmp(*m_inputs)));
    exportFile(QStringLiteral("Export netlist"), QStringLiteral("SPICE netlist (*.cir)"),
               QStringLiteral(".cir"),
               [&text](const QString &path) { return designfile::writeBytes(path, text); });
}

QJsonObject DesignAssistant::documentBody() const {
    // The inputs shown, though their designs may still be on their way: the
    // results shown until then are for the inputs before.
    const auto fields = fieldsDocument();
    const auto *shownInputs = std::get_if<AssistantDocument>(&fields);
    if (shownInputs && (!m_inputs || *shownInputs != *m_inputs)) {
        AssistantDocument d = *shownInputs;
        // An opened file's parts wait to be chosen again; edited inputs have
        // none chosen yet.
        if (!d.isCascade())
            d.chosen = m_pendingChoice;
        else if (int(m_pendingStages.size()) == d.order)
            d.stages = m_pendingStages;
        return assistantBody(d);
    }
    AssistantDocument d = m_inputs.value_or(AssistantDocument{});
    d.chosen.reset();
    d.stages.clear();
    // A design chosen a moment ago is saved though its chain is still being
    // worked out.
    if (m_cascade)
        d.stages = m_userStages.size() == m_cascade->stages.size() ? m_userStages
                                                                   : chosenStages(*m_cascade);
    else if (const auto candidate = chosen())
        d.chosen = SavedParts{candidate->parts.c1, candidate->parts.r1, candidate->parts.r2,
                              candidate->parts.r3};
    return assistantBody(d);
}

void DesignAssistant::showNewDocument() {
    m_search->cancel();
    m_pendingChoice.reset();
    m_userChoice.reset();
    m_pendingStages.clear();
    m_userStages.clear();
    m_stage = 0;
    fillFromHost(AssistantDocument{});
    recompute();
}

std::optional<QString> DesignAssistant::applyDocument(const QJsonObject &body) {
    auto read = readAssistantBody(body);
    if (const auto *problem = std::get_if<QString>(&read))
        return *problem;
    const AssistantDocument &document = std::get<AssistantDocument>(read);
    m_inputsPanel->setDocument(document);
    m_search->cancel();
    // The saved parts are chosen again if the search still finds them.
    m_pendingChoice = document.chosen;
    m_pendingStages = document.stages;
    m_stageOrder = document.stageOrder;
    m_userChoice.reset();
    m_userStages.clear();
    m_stage = 0;
    recompute();
    return std::nullopt;
}

std::optional<QString> DesignAssistant::inputsProblem() {
    const auto read = m_inputsPanel->read();
    if (const auto *problem = std::get_if<QString>(&read))
        return *problem;
    return std::nullopt;
}

} // namespace quillane
