#pragma once
// The result side that both design windows share: the plot with a line of
// text beneath it above two tables side by side, each part made alike.

#include <QString>
#include <QStringList>
#include <Qt>
#include <optional>
#include <vector>

class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace quillane {

class PlotWidget;

// The response plot, named for tests ("plot") and for assistive tools.
PlotWidget *makePlot(const QString &accessibleName, const QString &description, char separator);

// A read-only table of whole rows that Tab leaves rather than walks through,
// its columns as wide as their contents and the last one stretched; a click
// on a heading sorts by that column, by number where the cells have one.
QTableWidget *makeTable(const char *name, const QString &accessibleName,
                        const QStringList &headings);

// What the cells of these tables hold beside their text.
enum TableRole {
    SortRole = Qt::UserRole + 100, // the number a cell sorts by
    RowRole,                       // in a row's first cell: its place in the window's list
};

// Fills `table` with `texts`, row by row, in the window's order: each cell
// sorts by its number in `numbers` (where given and not NaN), else by its
// text; the first `leftColumns` are aligned left, the rest right. A sort the
// user chose is kept.
void fillSortedTable(QTableWidget *table, const std::vector<QStringList> &texts,
                     const std::vector<std::vector<double>> &numbers, int leftColumns);
// The place in the window's list of the row shown at `row`, and back; -1
// when there is none.
int listIndexOfRow(const QTableWidget *table, int row);
int rowOfListIndex(const QTableWidget *table, int index);

// The headings of a table's f0, gain and Q columns (at `first` on), saying
// whose figures they are: the circuit's with `opamp` beneath the name, or,
// with no op-amp named, the ideal op-amp's under the name alone.
void headFigures(QTableWidget *table, int first, const QString &opamp);

// `plot` over `lines` (the texts beneath it, may be null) in the top pane, and
// `left` beside `right` in the bottom one; the stretch factors share out the
// height between the two. The tables in `left` get the width their columns
// need, as far as `right` keeps its least share, and `right` the rest and
// what the window gains, until the user moves the handle between them or
// kept sizes replace it (followTables()).
struct PaneStretch {
    int top = 3, bottom = 2;
    int rightPercent = 40;
};
QWidget *resultPanes(QWidget *plot, QWidget *lines, QWidget *left, QWidget *right,
                     PaneStretch stretch = {});
// Whether the handle of a splitter resultPanes() made follows its tables'
// columns again (and goes there at once), or stays where it is; nothing for
// any other splitter.
void followTables(QSplitter *splitter, bool follow);
// On a splitter of two tables one over the other (each on its own or under a
// title): `share` of its height goes to the first at every size it is given
// (nothing: the first is as high as its rows need, as far as the share the
// stretch factors give, and follows them as they come and go), until the
// user moves the handle, which sets the share from then on; and whenever it
// is resized, a table too low to show its headings and a row takes what it
// needs from the other, where that has it to spare.
void shareTables(QSplitter *splitter, std::optional<double> share);
// The share of a splitter's room its first widget has, or is to have
// (shareTables()); nothing before it has any, nor while it follows its rows.
std::optional<double> firstShare(const QSplitter *splitter);

} // namespace quillane
