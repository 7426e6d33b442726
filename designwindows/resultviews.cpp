#include "designwindows/resultviews.h"

#include "designwindows/plotwidget.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace quillane {
namespace {

// Sorts by number where both cells have one, as the figures must (2.2k
// below 10k), else as text.
class SortedItem : public QTableWidgetItem {
  public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem &other) const override {
        const QVariant a = data(SortRole), b = other.data(SortRole);
        if (a.isValid() && b.isValid())
            return a.toDouble() < b.toDouble();
        if (a.isValid() != b.isValid())
            return a.isValid(); // empty cells last
        return QTableWidgetItem::operator<(other);
    }
};

// Headings with room for the sort arrow in the column sorted by alone: the
// style keeps it in every section, as wide as the header is high, which
// widens a heading of two lines over short figures by half and more.
class SortedHeader : public QHeaderView {
  public:
    SortedHeader() : QHeaderView(Qt::Horizontal) {
        // As a table's own header is.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

  protected:
    QSize sectionSizeFromContents(int logicalIndex) const override {
        const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        if (!isSortIndicatorShown() || logicalIndex == sortIndicatorSection() || !model())
            return size;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = logicalIndex;
        option.text = model()->headerData(logicalIndex, orientation()).toString();
        // Bold, as the base measures it: a heading over the current row is.
        QFont bold = font();
        bold.setBold(true);
        option.fontMetrics = QFontMetrics(bold);
        option.sortIndicator = QStyleOptionHeader::None;
        return {style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).width(),
                size.height()};
    }
};

// Starts `fit` whenever the splitter it watches gets its size.
class FitOnResize : public QObject {
  public:
    FitOnResize(QTimer *fit, QObject *parent) : QObject(parent), m_fit(fit) {}
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            m_fit->start();
        return false;
    }

  private:
    QTimer *m_fit;
};

// On a splitter resultPanes() made: whether its handle follows the tables,
// and the least share of the width its right pane keeps.
constexpr char kFollowsTables[] = "quillaneFollowsTables";
constexpr char kRightPercent[] = "quillaneRightPercent";

// The width the widest table in `pane` needs to show all its columns, with
// room for a vertical scroll bar.
int tablesWidth(QWidget *pane) {
    QList<QTableView *> tables = pane->findChildren<QTableView *>();
    if (auto *table = qobject_cast<QTableView *>(pane))
        tables << table;
    int width = 0;
    for (const QTableView *table : tables)
        if (table->isVisibleTo(pane) || table == pane)
            width = std::max(
                width,
                table->horizontalHeader()->length() +
                    (table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0) +
                    2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width());
    return width;
}

void fitTables(QSplitter *splitter) {
    if (!splitter->property(kFollowsTables).toBool() || splitter->count() != 2 ||
        splitter->orientation() != Qt::Horizontal)
        return;
    QWidget *left = splitter->widget(0), *right = splitter->widget(1);
    const int total = splitter->width() - splitter->handleWidth();
    const int need = tablesWidth(left);
    if (total <= 0 || need <= 0)
        return;
    const int rightLeast = std::max({right->minimumSizeHint().width(), right->minimumWidth(),
                                     total * splitter->property(kRightPercent).toInt() / 100});
    const int width = std::max(std::min(need, total - rightLeast),
                               std::max(left->minimumSizeHint().width(), left->minimumWidth()));
    if (splitter->sizes().value(0) != width)
        splitter->setSizes({width, total - width});
}

// On a splitter shareTables() looks after: the share of the room its first
// widget is to have (none while it follows its rows), the most it has while
// it follows them, and the timer that gives it.
constexpr char kShare[] = "quillaneShare";
constexpr char kMostShare[] = "quillaneMostShare";
constexpr char kShareTimer[] = "quillaneShareTimer";

QTableView *tableOf(QWidget *pane) {
    auto *table = qobject_cast<QTableView *>(pane);
    return table ? table : pane->findChild<QTableView *>();
}

// The least height of a pane of a splitter (a table, or one beneath a title)
// that shows its table's headings and `rows` rows (all of them: -1); 0 when
// it holds no table.
int rowRoom(QWidget *pane, int rows = 1) {
    const QTableView *table = tableOf(pane);
    if (!table)
        return 0;
    if (rows < 0)
        rows = std::max(table->model() ? table->model()->rowCount() : 0, 1);
    return pane->height() - table->viewport()->height() +
           rows * table->verticalHeader()->defaultSectionSize();
}

void fitShares(QSplitter *splitter) {
    if (splitter->count() != 2 || !splitter->isVisible())
        return;
    // The share again at every size, whatever way the splitter's own stretch
    // would share out what it gained or lost; until there is one, the first
    // table as high as its rows, as far as its most, so that neither shows
    // blank rows while the other scrolls.
    const auto toShare = [splitter] {
        const QList<int> sizes = splitter->sizes();
        const int total = sizes[0] + sizes[1];
        if (total <= 0)
            return;
        const QVariant share = splitter->property(kShare);
        const int first =
            share.isValid()
                ? int(std::lround(share.toDouble() * total))
                : std::min(rowRoom(splitter->widget(0), -1),
                           int(std::lround(splitter->property(kMostShare).toDouble() * total)));
        splitter->setSizes({first, total - first});
    };
    toShare();
    // The tables are laid out at the new sizes only once this returns:
    // measured after that, and the share given once more at the size the
    // splitter has come to meanwhile.
    QTimer::singleShot(0, splitter, [splitter, toShare] {
        toShare();
        const QList<int> at = splitter->sizes();
        const int room = at[0] + at[1];
        const int need[] = {rowRoom(splitter->widget(0)), rowRoom(splitter->widget(1))};
        if (room < need[0] + need[1])
            return;
        if (at[0] < need[0])
            splitter->setSizes({need[0], room - need[0]});
        else if (at[1] < need[1])
            splitter->setSizes({room - need[1], need[1]});
    });
}

} // namespace

PlotWidget *makePlot(const QString &accessibleName, const QString &description, char separator) {
    auto *plot = new PlotWidget;
    plot->setObjectName(QStringLiteral("plot"));
    plot->setAccessibleName(accessibleName);
    plot->setAccessibleDescription(description);
    plot->setDecimalSeparator(separator);
    return plot;
}

QTableWidget *makeTable(const char *name, const QString &accessibleName,
                        const QStringList &headings) {
    auto *table = new QTableWidget(0, int(headings.size()));
    table->setHorizontalHeader(new SortedHeader);
    table->setObjectName(QLatin1String(name));
    table->setAccessibleName(accessibleName);
    table->setHorizontalHeaderLabels(headings);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAlternatingRowColors(true);
    // No sort until a heading is clicked: the window's order first.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    return table;
}

void fillSortedTable(QTableWidget *table, const std::vector<QStringList> &texts,
                     const std::vector<std::vector<double>> &numbers, int leftColumns) {
    // Sorting waits for the whole table; a row sorted in as it is made would
    // scatter the rest.
    table->setSortingEnabled(false);
    // Emptied first: an item replaced in a full table has the header measure
    // every row again, most of a second for a 30-band bank.
    table->setRowCount(0);
    table->setRowCount(int(texts.size()));
    for (std::size_t r = 0; r < texts.size(); ++r)
        for (int c = 0; c < texts[r].size(); ++c) {
            auto *item = new SortedItem(texts[r][c]);
            item->setTextAlignment((c < leftColumns ? Qt::AlignLeft : Qt::AlignRight) |
                                   Qt::AlignVCenter);
            if (r < numbers.size() && std::size_t(c) < numbers[r].size() &&
                !std::isnan(numbers[r][std::size_t(c)]))
                item->setData(SortRole, numbers[r][std::size_t(c)]);
            if (c == 0)
                item->setData(RowRole, int(r));
            table->setItem(int(r), c, item);
        }
    table->setSortingEnabled(true);
}

int listIndexOfRow(const QTableWidget *table, int row) {
    const QTableWidgetItem *item = row >= 0 ? table->item(row, 0) : nullptr;
    return item ? item->data(RowRole).toInt() : -1;
}

int rowOfListIndex(const QTableWidget *table, int index) {
    for (int row = 0; row < table->rowCount(); ++row)
        if (listIndexOfRow(table, row) == index)
            return row;
    return -1;
}

void headFigures(QTableWidget *table, int first, const QString &opamp) {
    const QString names[] = {QStringLiteral("f0 (Hz)"), QStringLiteral("Gain"),
                             QStringLiteral("Q")};
    for (int i = 0; i < 3; ++i)
        if (QTableWidgetItem *heading = table->horizontalHeaderItem(first + i)) {
            heading->setText(opamp.isEmpty() ? names[i]
                                             : names[i] + QStringLiteral("\nwith ") + opamp);
            heading->setToolTip(
                opamp.isEmpty() ? QStringLiteral("With an ideal op-amp")
                                : QStringLiteral("With the %1, as the ranking has it").arg(opamp));
        }
}

QWidget *resultPanes(QWidget *plot, QWidget *lines, QWidget *left, QWidget *right,
                     PaneStretch stretch) {
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto *vertical = new QSplitter(Qt::Vertical);
    vertical->setChildrenCollapsible(false);

    auto *top = new QWidget;
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->addWidget(plot, 1);
    if (lines)
        topColumn->addWidget(lines);

    auto *horizontal = new QSplitter(Qt::Horizontal);
    horizontal->setChildrenCollapsible(false);
    horizontal->addWidget(left);
    horizontal->addWidget(right);
    // What the window gains or loses goes to the right; the tables keep the
    // width of their columns.
    horizontal->setStretchFactor(0, 0);
    horizontal->setStretchFactor(1, 1);
    horizontal->setProperty(kFollowsTables, true);
    horizontal->setProperty(kRightPercent, stretch.rightPercent);
    QObject::connect(horizontal, &QSplitter::splitterMoved, horizontal,
                     [horizontal] { horizontal->setProperty(kFollowsTables, false); });
    // Columns sized to new contents, or tables shown or hidden: once the
    // layout has settled.
    auto *fit = new QTimer(horizontal);
    fit->setSingleShot(true);
    fit->setInterval(0);
    QObject::connect(fit, &QTimer::timeout, horizontal, [horizontal] { fitTables(horizontal); });
    QList<QTableView *> tables = left->findChildren<QTableView *>();
    if (auto *table = qobject_cast<QTableView *>(left))
        tables << table;
    for (QTableView *table : tables)
        QObject::connect(table->horizontalHeader(), &QHeaderView::geometriesChanged, fit,
                         qOverload<>(&QTimer::start));
    horizontal->installEventFilter(new FitOnResize(fit, horizontal));

    vertical->addWidget(top);
    vertical->addWidget(horizontal);
    vertical->setStretchFactor(0, stretch.top);
    vertical->setStretchFactor(1, stretch.bottom);
    column->addWidget(vertical);
    return panel;
}

void shareTables(QSplitter *splitter, std::optional<double> share) {
    const auto stretch = [splitter](int i) {
        const QSizePolicy policy = splitter->widget(i)->sizePolicy();
        return std::max(splitter->orientation() == Qt::Vertical ? policy.verticalStretch()
                                                                : policy.horizontalStretch(),
                        1);
    };
    splitter->setProperty(kMostShare, double(stretch(0)) / (stretch(0) + stretch(1)));
    splitter->setProperty(kShare, share ? QVariant(*share) : QVariant());
    auto *fit = splitter->property(kShareTimer).value<QTimer *>();
    if (!fit) {
        fit = new QTimer(splitter);
        fit->setSingleShot(true);
        fit->setInterval(0);
        QObject::connect(fit, &QTimer::timeout, splitter, [splitter] { fitShares(splitter); });
        // Where the user leaves the handle is the share from then on.
        QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [splitter] {
            const QList<int> sizes = splitter->sizes();
            if (sizes.size() == 2 && sizes[0] + sizes[1] > 0)
                splitter->setProperty(kShare, double(sizes[0]) / (sizes[0] + sizes[1]));
        });
        splitter->installEventFilter(new FitOnResize(fit, splitter));
        // Rows come and go with each document: the first table follows them.
        if (const QTableView *table = tableOf(splitter->widget(0)))
            for (const auto rowsChanged :
                 {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
                QObject::connect(table->model(), rowsChanged, fit, qOverload<>(&QTimer::start));
        splitter->setProperty(kShareTimer, QVariant::fromValue(fit));
    }
    fit->start();
}

std::optional<double> firstShare(const QSplitter *splitter) {
    if (const QVariant share = splitter->property(kShare); share.isValid())
        return share.toDouble();
    const QList<int> sizes = splitter->sizes();
    if (splitter->property(kMostShare).isValid() || sizes.size() != 2 || sizes[0] + sizes[1] <= 0)
        return std::nullopt;
    return double(sizes[0]) / (sizes[0] + sizes[1]);
}

void followTables(QSplitter *splitter, bool follow) {
    if (!splitter->property(kFollowsTables).isValid())
        return;
    splitter->setProperty(kFollowsTables, follow);
    fitTables(splitter);
}

} // namespace quillane
