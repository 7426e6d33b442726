#include "app/schematicpicture.h"

#include "resources/appicon.h"
#include "resources/schematicshapes.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace quillane {

SchematicPicture::SchematicPicture(QLabel *box) : QObject(box), m_box(box) {
    box->setPixmap(schematicPixmap());
    box->installEventFilter(this);
}

bool SchematicPicture::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_box || event->type() != QEvent::Paint)
        return false;
    const qreal ratio = m_box->devicePixelRatioF();
    if (ratio <= 1.0 || schematicShapes().shapes.empty())
        return false; // the label shows its bitmap
    if (m_drawn.isNull() || m_drawn.devicePixelRatio() != ratio)
        m_drawn = drawSchematic(schematicShapes(), ratio);
    // From the top-left corner, clipped by the box, as the bitmap is shown.
    QPainter painter(m_box);
    painter.drawImage(QPoint(0, 0), m_drawn);
    return true;
}

} // namespace quillane
