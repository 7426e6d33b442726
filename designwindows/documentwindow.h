#pragma once
// The frame both design windows share: a File menu with Open, Save, Save As and
// Close, the design file of their kind, the question before changes are lost,
// Escape to close, and one seam through which every modal dialog goes, so that
// tests read the dialogs instead of racing them.

#include <QJsonObject>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;

namespace quillane {

class PlotWidget;

class DocumentWindow : public QMainWindow {
    Q_OBJECT
  public:
    enum class Answer { Save, Discard, Cancel };
    struct Dialogs {
        // A file name, or empty when the user cancels.
        std::function<QString(const QString &caption, const QString &filter)> openFileName;
        std::function<QString(const QString &caption, const QString &filter,
                              const QString &suggestion)>
            saveFileName;
        std::function<Answer(const QString &question)> unsavedChanges;
        std::function<void(const QString &message)> message;
    };
    // Members left empty keep the real dialogs.
    void setDialogs(Dialogs dialogs);

    // What File > Open and Save do once the name is known; false after a
    // message. A file that fails to load changes nothing in the window.
    bool openFile(const QString &path);
    bool saveFile(const QString &path);
    QString filePath() const { return m_path; }
    bool isModified() const { return m_modified; }

  protected:
    // `kind` is the design file's ("design", "bank"); `noun` names it in texts.
    DocumentWindow(QString kind, QString noun, QWidget *parent = nullptr);

    virtual QJsonObject documentBody() const = 0;
    // Checks a whole body first; applies it only when all is well, and
    // otherwise returns the problem with the window unchanged.
    virtual std::optional<QString> applyDocument(const QJsonObject &body) = 0;

    void setModified(bool modified);
    QMenu *fileMenu() const { return m_fileMenu; }
    // Where the windows' own items (exports) go: before Close.
    QAction *closeAction() const { return m_close; }
    // An item of the File menu, before Close.
    QAction *addFileItem(const char *name, const QString &text);
    // File items that export the plot as PNG, SVG and CSV data.
    void addPlotExports(PlotWidget *plot);

    // The inputs in a scroll area at the left, the results beside them taking
    // the room that is left, and the status line at the foot.
    void setPanels(QWidget *inputs, QWidget *results);
    QLabel *statusLine() const { return m_status; }
    // Asks for a name (adding `suffix` when it has none) and writes the file.
    void exportFile(const QString &caption, const QString &filter, const QString &suffix,
                    const std::function<std::optional<QString>(const QString &path)> &write);
    void showMessage(const QString &message);

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

  private:
    bool maySetAside();
    void open();
    bool save();
    bool saveAs();

    QString m_kind, m_noun;
    QString m_path;
    bool m_modified = false;
    Dialogs m_dialogs;
    QMenu *m_fileMenu = nullptr;
    QAction *m_close = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace quillane
