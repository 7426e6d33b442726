#pragma once
// Paints the main window's schematic picture box on high-density screens: at
// one device pixel per pixel the box shows the bitmap itself, above that the
// same drawing is made afresh from its shapes, so that the lines stay thin and
// sharp instead of the bitmap being blown up into blocks. It watches the box's
// paint events, so the box stays the plain picture label it is everywhere else.

#include <QImage>
#include <QObject>

class QLabel;

namespace quillane {

class SchematicPicture : public QObject {
    Q_OBJECT
  public:
    // Shows the schematic in `box` and takes over its painting above ratio 1.
    explicit SchematicPicture(QLabel *box);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QLabel *m_box;
    // Drawn for one ratio and kept until the window moves to another.
    QImage m_drawn;
};

} // namespace quillane
