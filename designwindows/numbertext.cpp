#include "designwindows/numbertext.h"

#include "design/values.h"
#include "designwindows/stdtext.h"

#include <charconv>
#include <cmath>

namespace quillane {

QString shortNumber(double value, int digits, char separator) {
    return fromStd(design::figureText(value, separator, digits));
}

QString sheetNumber(double value, char separator) {
    return std::isfinite(value) ? shortNumber(value, 15, separator) : QString();
}

QString frequencyText(double hertz, char separator, int digits) {
    if (std::abs(hertz) >= 1e9)
        return shortNumber(hertz / 1e9, digits, separator) + QStringLiteral(" GHz");
    if (std::abs(hertz) >= 1e6)
        return shortNumber(hertz / 1e6, digits, separator) + QStringLiteral(" MHz");
    if (std::abs(hertz) >= 1e3)
        return shortNumber(hertz / 1e3, digits, separator) + QStringLiteral(" kHz");
    return shortNumber(hertz, digits, separator) + QStringLiteral(" Hz");
}

QString signedPercent(double ratio, char separator) {
    const double percent = ratio * 100;
    const QString number = shortNumber(std::abs(percent) < 5e-4 ? 0 : percent, 2, separator);
    return (percent > 0 && number != QLatin1String("0") ? QStringLiteral("+") : QString()) +
           number + QStringLiteral(" %");
}

QString countText(qint64 count, QLatin1String noun) {
    return QString::number(count) + QLatin1Char(' ') + noun +
           (count == 1 ? QString() : QStringLiteral("s"));
}

QByteArray exactNumber(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

} // namespace quillane
