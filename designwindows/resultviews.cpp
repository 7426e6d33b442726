#include "designwindows/resultviews.h"

#include "designwindows/plotwidget.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quillane {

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
    return table;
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
    horizontal->setStretchFactor(0, stretch.left);
    horizontal->setStretchFactor(1, stretch.right);

    vertical->addWidget(top);
    vertical->addWidget(horizontal);
    vertical->setStretchFactor(0, stretch.top);
    vertical->setStretchFactor(1, stretch.bottom);
    column->addWidget(vertical);
    return panel;
}

} // namespace quillane
