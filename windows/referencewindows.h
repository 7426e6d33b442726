#pragma once
// The three reference windows opened from the main window's Help menu. Each is
// created on first use, only raised while it is open, and destroyed when it is
// closed, so the next opening starts afresh.

#include <QObject>
#include <QPointer>

class QWidget;

namespace quillane {

class ReferenceWindows : public QObject {
    Q_OBJECT
  public:
    explicit ReferenceWindows(QObject *parent = nullptr);
    // Windows still open when the program ends go with it.
    ~ReferenceWindows() override;

    void showPreferred(); // `preferred`, Help > Preferred Values
    void showOctaves();   // `octaves`, Help > Octaves
    void showAbout();     // `Aboutbox`, Help > About

    // The open window, or null when it is absent.
    // Out of line: reading a QPointer<QWidget> needs the complete QWidget.
    QWidget *preferred() const;
    QWidget *octaves() const;
    QWidget *aboutbox() const;

  private:
    QPointer<QWidget> m_preferred;
    QPointer<QWidget> m_octaves;
    QPointer<QWidget> m_aboutbox;
};

} // namespace quillane
