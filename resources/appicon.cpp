#include "resources/appicon.h"

#include "schematic_bits.h"

#include <QImage>

// An XPM file is C source: the icon's rows compile into the program as they are.
#include "resources/icon.xpm"

namespace quillane {

QIcon appIcon() {
    return QIcon(QPixmap::fromImage(QImage(quillane_icon)));
}

QPixmap schematicPixmap() {
    // The bits are used in place; only the conversion for the screen copies.
    QImage bits(images::kSchematicBits, images::kSchematicWidth, images::kSchematicHeight,
                images::kSchematicBytesPerLine, QImage::Format_Mono);
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return QPixmap::fromImage(bits);
}

} // namespace quillane
