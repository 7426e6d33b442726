#pragma once
// The frame both design windows share: a File menu with New, Open, Open
// Recent, Save, Save As, Reset to Defaults and Close, the design file of their
// kind, the title with its name and unsaved mark, the question before changes
// are lost, what is kept between runs (size, place, panes, inputs, recent
// files, the last folder), Escape to close, and one seam through which every
// modal dialog goes, so that tests read the dialogs instead of racing them.

#include <QJsonObject>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSplitter;

namespace quillane {

class PlotWidget;
class RecomputeJob;

class DocumentWindow : public QMainWindow {
    Q_OBJECT
  public:
    enum class Answer { Save, Discard, Cancel };
    struct Dialogs {
        // A file name, or empty when the user cancels. The open dialog starts
        // in `folder`; the save dialog's suggestion is a whole path.
        std::function<QString(const QString &caption, const QString &filter, const QString &folder)>
            openFileName;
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

    // File > New and Reset to Defaults once the unsaved question is answered.
    void startAgain();
    // As File > New, from a design another window hands over (a body as the
    // design file has); false when the user keeps what is shown, or after
    // a message.
    bool startFrom(const QJsonObject &body);
    void resetToDefaults();
    // Keeps size, place, panes and inputs for the next opening; the window
    // does it as it closes, its owner before deleting it unclosed.
    void keepSettings();

    // Runs the recomputations that wait, at once (their work may still run
    // on after this returns: see isBusy()).
    void recomputeNow();
    // A recomputation is waiting or under way, or the plot's picture is being
    // drawn for what came: what the window shows is older.
    bool isBusy() const;

  protected:
    // `kind` is the design file's ("design", "bank"); `noun` names it in
    // texts; `title` is the window's, after the file name.
    DocumentWindow(QString kind, QString noun, QString title, QWidget *parent = nullptr);

    virtual QJsonObject documentBody() const = 0;
    // Checks a whole body first; applies it only when all is well, and
    // otherwise returns the problem with the window unchanged.
    virtual std::optional<QString> applyDocument(const QJsonObject &body) = 0;
    // The inputs as at a first opening: the defaults, with the main window's
    // fields where the window takes them from there.
    virtual void showNewDocument() = 0;
    // The first field that holds no good value, or nothing: a save would
    // otherwise keep the last good value in its place.
    virtual std::optional<QString> inputsProblem() = 0;

    // The inputs kept from the last run, as a body for the window's reader;
    // nothing after Reset to Defaults or on a first run.
    std::optional<QJsonObject> keptInputs() const;
    // Once the window has its default size and panes: the kept ones instead.
    void restoreLayout();

    // A recompute job of the window's, counted by recomputeNow() and isBusy().
    RecomputeJob *addRecomputeJob(const char *what, int delayMs);

    // A splitter of two tables made only once a document needs it, after
    // the others: where the user moved its handle, kept between runs under
    // `key` (a WindowSettings share), put back as it is first laid out and
    // kept at every size it is given; where nothing was kept and after Reset
    // to Defaults, its first table as high as its rows need; each table keeps
    // room for a row (shareTables()).
    void keepLatePane(QSplitter *splitter, const char *key);
    // A splitter of the panes whose share a document made later sets (the
    // plot's over a cascade's tables): kept under `key` as well, from now on
    // as the window closes, and forgotten with the rest.
    void keepPaneShare(QSplitter *splitter, const char *key);

    void setModified(bool modified);
    QMenu *fileMenu() const { return m_fileMenu; }
    // An item of the File menu (an export), after Save As.
    QAction *addFileItem(const char *name, const QString &text);
    // File items that export the plot as PNG, SVG and CSV data; while its
    // picture is drawn, the window is busy.
    void addPlotExports(PlotWidget *plot);

    // The inputs in a scroll area at the left, the results beside them taking
    // the room that is left, and the status line at the foot.
    void setPanels(QWidget *inputs, QWidget *results);
    QLabel *statusLine() const { return m_status; }
    // A message in the status line, told to assistive tools as it comes.
    void setStatus(const QString &text);
    // Asks for a name (adding `suffix` when it has none) and writes the file.
    void exportFile(const QString &caption, const QString &filter, const QString &suffix,
                    const std::function<std::optional<QString>(const QString &path)> &write);
    void showMessage(const QString &message);
    // A file name for an export: the document's name with `suffix`, in the
    // last folder.
    QString exportSuggestion(const QString &suffix) const;

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

  private:
    // False after saying which field is bad.
    bool inputsSavable();
    // No larger than the available area of the screen it is on, frame and
    // all, and lying within it.
    void fitToScreen();
    bool maySetAside();
    void open();
    void openRecent(const QString &path);
    void fillRecentMenu();
    bool save();
    bool saveAs();
    void setPath(const QString &path);
    void updateTitle();
    void usedFolderOf(const QString &path);

    QString m_kind, m_noun, m_title;
    QString m_path;
    bool m_modified = false;
    bool m_kept = false;
    Dialogs m_dialogs;
    QMenu *m_fileMenu = nullptr, *m_recentMenu = nullptr;
    QAction *m_close = nullptr, *m_exportsEnd = nullptr;
    QLabel *m_status = nullptr;
    // As the window first opens, for Reset to Defaults.
    QSize m_defaultSize;
    QList<QByteArray> m_defaultPanes;
    bool m_shown = false;
    std::vector<RecomputeJob *> m_jobs;
    std::vector<PlotWidget *> m_plots;
    struct LatePane {
        QSplitter *splitter;
        const char *key;
        bool ordered = false; // among the panes too
    };
    std::vector<LatePane> m_latePanes;
    // The splitters kept in order under WindowSettings::kPanes: all but the late ones.
    QList<QSplitter *> orderedPanes() const;
};

} // namespace quillane
