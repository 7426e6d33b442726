#pragma once
// The Preferred Values and Octaves and Q windows: one fixed text the user may
// read, copy or even edit, and an Ok button. Both share this one definition and
// differ only in name, title and text.

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace quillane {

class ReferenceTextWindow : public QWidget {
    Q_OBJECT
  public:
    // text uses CR LF line breaks; the window shows each as a paragraph break.
    ReferenceTextWindow(const QString &name, const QString &title, const QString &text);

  private:
    QPlainTextEdit *Text1;
    QPushButton *Command1;
};

} // namespace quillane
