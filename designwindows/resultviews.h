#pragma once
// The result side that both design windows share: the plot with a line of
// text beneath it above two tables side by side, each part made alike.

#include <QString>
#include <QStringList>

class QSplitter;
class QTableWidget;
class QWidget;

namespace quillane {

class PlotWidget;

// The response plot, named for tests ("plot") and for assistive tools.
PlotWidget *makePlot(const QString &accessibleName, const QString &description, char separator);

// A read-only table of whole rows that Tab leaves rather than walks through,
// its columns as wide as their contents and the last one stretched.
QTableWidget *makeTable(const char *name, const QString &accessibleName,
                        const QStringList &headings);

// `plot` over `lines` (the texts beneath it, may be null) in the top pane, and
// `left` beside `right` in the bottom one; the stretch factors share out the
// width of the bottom pane and the height between the two.
struct PaneStretch {
    int left = 3, right = 2, top = 3, bottom = 2;
};
QWidget *resultPanes(QWidget *plot, QWidget *lines, QWidget *left, QWidget *right,
                     PaneStretch stretch = {});

} // namespace quillane
