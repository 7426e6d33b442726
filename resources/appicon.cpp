#include "resources/appicon.h"

#include "schematic_bits.h"

#include <QImage>

// An XPM file is C source: the icon's rows compile into the program as they are.
#include "resources/icon.xpm"

namespace quillane {

QIcon appIcon() {
    const QImage icon(quillane_icon);
    QIcon result(QPixmap::fromImage(icon));
    // Pixel art for screens of 1.5, 2 and 3 device pixels per pixel, each
    // pixel repeated rather than blended: left to QIcon, the 32-pixel image
    // would be smoothed into a blur.
    for (const int size : {48, 64, 96})
        result.addPixmap(QPixmap::fromImage(
            icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    return result;
}

QPixmap schematicPixmap() {
    // The bits are used in place; only the conversion for the screen copies.
    QImage bits(images::kSchematicBits, images::kSchematicWidth, images::kSchematicHeight,
                images::kSchematicBytesPerLine, QImage::Format_Mono);
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return QPixmap::fromImage(bits);
}

} // namespace quillane
