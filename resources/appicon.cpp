#include "resources/appicon.h"

namespace quillane {

QIcon appIcon() {
    return QIcon(QStringLiteral(":/resources/icon.xpm"));
}

QPixmap schematicPixmap() {
    return QPixmap(QStringLiteral(":/resources/schematic.pbm"));
}

} // namespace quillane
