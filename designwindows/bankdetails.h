#pragma once
// What the Filter Bank shows of a designed bank: the rows of its band table and
// parts list, the totals, the curves of its plot, the line on crossovers and
// ripple, and the status line, which tells too where the bank differs from the
// parts a file held.

#include "design/bank.h"
#include "design/noise.h"
#include "designwindows/bankfile.h"
#include "designwindows/plotwidget.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace quillane {

struct BankResult {
    design::BankDesign bank;
    design::PartsList parts;
    design::BankResponse response; // the plotted sweep
    // Each band's output noise over its f0 / 10 to 10 f0, a cascade's over
    // F1 / 10 to 10 F2 of its chain.
    std::vector<std::optional<design::BandNoise>> noise;
    double milliseconds = 0; // what designing took
};

// What the bank's noise is worked out with, and whether each band takes its
// quietest design in place of its best: a one-stage band within the error
// limit (nothing: its best error plus half a point), a cascade band within
// the deviation limit in dB (nothing: its least deviation plus 0.1 dB).
struct BankNoise {
    design::NoiseOptions options;
    bool quietest = false;
    std::optional<double> maxError;
    std::optional<double> maxDeviationDb;
};

// The noise settings of a bank's inputs.
BankNoise bankNoise(const BankDocument &inputs);

// Designs the bank, its parts list, its noise and its plotted sweep; for a
// worker thread.
std::variant<BankResult, design::Failure> designBankResult(const design::BankOptions &options,
                                                           const BankNoise &noise = {});

struct BankView {
    std::vector<QStringList> bandRows, partRows;
    // What each cell of those rows sorts by; NaN: by its text.
    std::vector<std::vector<double>> bandSort, partSort;
    QString totals, summary, status;
    // Beneath the exported plot: the bank asked for and the parts it takes.
    QString caption;
    std::vector<PlotCurve> curves;
};

// `inputs` are those the bank was designed from; `saved`, the bands of the
// file it was opened from, if it was just opened.
BankView bankView(const BankResult &result, const BankDocument &inputs,
                  const std::optional<std::vector<BankDocument::SavedBand>> &saved, char separator);

// The band table and the parts list as plain numbers in SI base units, for a
// spreadsheet: tab-separated with the user's separator, the units in the
// headings ("C (F)", "R1 (ohm)"), every column the window's table has.
QString bandsSheet(const BankResult &result, char separator);
QString partsSheet(const BankResult &result, const QString &opamp, char separator);
// Every column of the band table as CSV, "." and SI base units, the error a
// ratio, for a data file.
QByteArray bandsCsv(const BankResult &result);

// A class bank's acceptance limits around one band, as two dashed lines (the
// highest and the lowest level allowed, relative to the band's level at its
// mid-band frequency); nothing without a class.
std::vector<PlotCurve> maskCurves(const design::BankDesign &bank, std::size_t band);

// The bands of a design as a file records them.
std::vector<BankDocument::SavedBand> savedBands(const design::BankDesign &bank);

} // namespace quillane
