#pragma once
// Texts for the figures the design windows show (a realised f0, an error in
// percent, a plot reading) with the user's decimal separator, built on the
// engine's figure writer.

#include <QByteArray>
#include <QString>

namespace quillane {

// At most `digits` significant digits, trailing zeros dropped: "1.23", "0.5".
QString shortNumber(double value, int digits, char separator);
// With a prefix of hertz: "950 Hz", "1.23 kHz", "2 MHz", "1 GHz".
QString frequencyText(double hertz, char separator, int digits = 3);
// A ratio as a signed percentage: +0.12 %, -1.5 %.
QString signedPercent(double ratio, char separator);
// A number a spreadsheet reads in the user's locale: no prefix, 15 digits;
// empty when it is not finite.
QString sheetNumber(double value, char separator);
// A count and its noun, the noun's plural (an "s") for every count but 1:
// "1 band", "0 bands", "30 bands".
QString countText(qint64 count, QLatin1String noun);
// For data files: the shortest text that reads back to the same double, ".".
QByteArray exactNumber(double value);

} // namespace quillane
