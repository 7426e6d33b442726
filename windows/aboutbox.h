#pragma once
// The About window: the maker, the version, two paragraphs of advice on the
// opamp and the way to the maker's web site. Everything in it is fixed; only
// its Ok button does anything.

#include <QWidget>

class QPushButton;

namespace quillane {

class AboutBox : public QWidget {
    Q_OBJECT
  public:
    AboutBox();

  protected:
    bool event(QEvent *event) override;

  private:
    QPushButton *Command1;
};

} // namespace quillane
