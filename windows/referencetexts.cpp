#include "windows/referencetexts.h"

#include <QStringList>
#include <algorithm>
#include <span>

namespace quillane {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kColumnGap = QStringLiteral("   ");

// One decade of each series, in tenths, so 1.0 is 10 and the decade ends at 100.
constexpr int kE12[] = {10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82};
constexpr int kE24[] = {10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
                        33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};
constexpr int kDecadeEnd = 100;

// Band centre frequencies in hertz, as the abbreviated labels state them.
constexpr int kThirdOctaveBands[] = {
    25,  31,   40,   50,   63,   80,   100,  125,  160,  200,  250,  315,   400,   500,   630,
    800, 1000, 1200, 1600, 2000, 2500, 3200, 4000, 5000, 6300, 8000, 10000, 12000, 16000, 20000};
constexpr int kHalfOctaveBands[] = {31,   44,   63,   87,   125,  175,  250,  350,   500,  700,
                                    1000, 1400, 2000, 2800, 4000, 5600, 8000, 11000, 16000};
constexpr int kOctaveBands[] = {31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
constexpr qsizetype kBandsPerRow = 5;

// "1.2" below the decade's end, "10" at it.
QString seriesValue(int tenths) {
    if (tenths >= kDecadeEnd)
        return QString::number(tenths / 10);
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

QString seriesRow(const QString &e12, const QString &e24) {
    return QStringLiteral("%1").arg(e12, -3) + kColumnGap + e24;
}

QStringList seriesTable() {
    QStringList rows{seriesRow(QStringLiteral("E12"), QStringLiteral("E24")),
                     QStringLiteral("---------")};
    for (int value : kE24) {
        const bool inE12 = std::find(std::begin(kE12), std::end(kE12), value) != std::end(kE12);
        rows << seriesRow(inE12 ? seriesValue(value) : QString(), seriesValue(value));
    }
    rows << seriesRow(seriesValue(kDecadeEnd), seriesValue(kDecadeEnd));
    return rows;
}

// Three characters at most: "800", "1k2" (tenths below are dropped), "12k".
QString bandLabel(int hertz) {
    if (hertz < 1000)
        return QString::number(hertz);
    if (hertz < 10000)
        return QStringLiteral("%1k%2").arg(hertz / 1000).arg(hertz % 1000 / 100);
    return QStringLiteral("%1k").arg(hertz / 1000);
}

QStringList bandRows(std::span<const int> bands) {
    QStringList rows;
    for (qsizetype start = 0; start < qsizetype(bands.size()); start += kBandsPerRow) {
        QStringList fields;
        for (int hertz :
             bands.subspan(start, std::min<qsizetype>(kBandsPerRow, bands.size() - start)))
            fields << QStringLiteral("%1").arg(bandLabel(hertz), 3);
        rows << fields.join(kColumnGap);
    }
    return rows;
}

} // namespace

// An empty entry in the line lists is an empty line, so joining by one break
// gives the single and double breaks between paragraphs.

QString preferredValuesText() {
    QStringList lines{
        QStringLiteral("For an explanation, see the end of this form"),
        QString(),
        QStringLiteral("Use the E12 series for capacitors, and the E24 series for resistors"),
        QString(),
    };
    lines << seriesTable();
    lines << QString()
          << QStringLiteral("Preferred Component Values are those which are 'standard' within a "
                            "particular component range.")
          << QString()
          << QStringLiteral("Those shown here are the most commonly available (there is an E96 "
                            "range for resistors, too - 96 values per decade! - not shown here).")
          << QString()
          << QStringLiteral("Only one decade is shown, this may be Ohms, 10's of Ohms, 100's of "
                            "Ohms, k Ohms (or nF - NanoFarads), etc.");
    return lines.join(kLineBreak);
}

QString octavesText() {
    QStringList lines{
        QStringLiteral("There are industry standard frequencies for equalisers and analysers.  "
                       "These (and the ideal Q for each) are shown below."),
        QString(),
        QStringLiteral("1/3 octave systems will typically use the following frequencies (all "
                       "frequencies in Hertz) ..."),
    };
    lines << bandRows(kThirdOctaveBands) << QString()
          << QStringLiteral(
                 "1/2 octave systems will typically have something like the following sequence ...")
          << bandRows(kHalfOctaveBands) << QString()
          << QStringLiteral("Octave band systems will generally follow the sequence ...")
          << bandRows(kOctaveBands) << QString()
          << QStringLiteral(
                 "Q (Quality factor) is a measure of the bandwidth of a filter.  The Q of a "
                 "bandpass is normally measured by dividing the centre (resonant) frequency by "
                 "the bandwidth (-3db).")
          << QString()
          << QStringLiteral(
                 "For equalisers, the Q must be matched to the filter type - for a 1/3 Octave "
                 "band EQ, the filters need a Q of about 4.  For a Q of 4 at 1kHz, this "
                 "represents a bandwidth of 250Hz (1000/250=4), which places the -3dB "
                 "frequencies at about 883Hz and 1133Hz.")
          << QString()
          << QStringLiteral(
                 "The overlap of the filters should be such that they have a maximum ripple of "
                 "3dB, so typically a 1/2 Octave filter system will use a Q of about 3 and an "
                 "Octave band equaliser will have a Q of 2.")
          << QString()
          << QStringLiteral(
                 "Note that the above is only an estimate, and the requirements will vary for "
                 "different applications.  Some degree of experimentation will usually be "
                 "needed to find the exact combination that works to your liking.");
    return lines.join(kLineBreak);
}

} // namespace quillane
