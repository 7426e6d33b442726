#pragma once
// The windows of the Tools menu. Their code, with Qt SVG and the design engine,
// is a library of its own that is loaded only when an item is first chosen, so
// the main window starts as fast without it. The library is looked for in fixed
// places relative to the program only: never in the current folder or in a
// folder an environment variable names.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLibrary;
class QWidget;

namespace quillane {

class DesignHost;

class ToolWindows : public QObject {
    Q_OBJECT
  public:
    // `report` shows why a window could not be opened.
    ToolWindows(DesignHost *host, std::function<void(const QString &)> report,
                QObject *parent = nullptr);
    ~ToolWindows() override;

    void showDesignAssistant(); // `tools_design`, Tools > Design Assistant...
    void showFilterBank();      // `tools_bank`, Tools > Filter Bank...

    // The open window, or null.
    QWidget *designAssistant() const;
    QWidget *filterBank() const;

    // Where the library may be, first match wins: the program's folder (the
    // build tree), then the private library folder of the installed layout.
    static QStringList libraryFolders();

  private:
    void show(QPointer<QWidget> &window, const char *entryPoint);

    DesignHost *m_host;
    std::function<void(const QString &)> m_report;
    std::unique_ptr<QLibrary> m_library;
    QPointer<QWidget> m_designAssistant;
    QPointer<QWidget> m_filterBank;
};

} // namespace quillane
