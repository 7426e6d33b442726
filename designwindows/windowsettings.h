#pragma once
// What the design windows keep between runs, every key declared here once:
// each window's size, place and panes, its last inputs, its recent files, and
// the folder the file dialogs start in. The main window keeps nothing; only
// the Tools windows, in their own library, read or write these.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quillane {

class WindowSettings {
  public:
    // The keys, under a group named by the window's kind ("design", "bank").
    static constexpr char kGeometry[] = "geometry"; // QWidget::saveGeometry
    static constexpr char kPanes[] = "panes";       // QSplitter::saveState, in order
    // A pane made only when a document needs it, as the share of its height
    // (0 to 1) its first part has, which a smaller screen can give as well:
    // the Design Assistant's cascade stages over their designs.
    static constexpr char kStageShare[] = "stage_share";
    // The share of the results' height the Design Assistant's plot has over
    // a cascade's tables; the panes' own sizes are for the one stage too.
    static constexpr char kPlotShare[] = "plot_share";
    static constexpr char kInputs[] = "inputs";            // the design file's "inputs", as JSON
    static constexpr char kRecentFiles[] = "recent_files"; // newest first
    // Shared by both windows: one folder of the user's work.
    static constexpr char kLastFolder[] = "last_folder";

    static constexpr int kRecentCount = 8;

    explicit WindowSettings(QString kind);

    QByteArray geometry() const;
    QList<QByteArray> panes() const;
    // The share kept under `name` (kStageShare); nothing when none, or not
    // strictly between 0 and 1.
    std::optional<double> share(const char *name) const;
    void keepShare(const char *name, double share);
    // The last inputs as a design file's body ({"inputs": ...}); the window
    // reads them with its file reader, so a bad store cannot hurt it.
    std::optional<QJsonObject> inputs() const;
    // Size, place, panes and inputs together, as a window closes.
    void keepWindow(const QByteArray &geometry, const QList<QByteArray> &panes,
                    const QJsonObject &body);

    QStringList recentFiles() const;
    // To the top of the list, which keeps the newest kRecentCount.
    void addRecentFile(const QString &path);
    void removeRecentFile(const QString &path);
    void clearRecentFiles();

    // Where the file dialogs start: the folder of the last file opened, saved
    // or exported, or else the current folder.
    QString lastFolder() const;
    void setLastFolder(const QString &folder);

    // This window's size, place, panes (and shares) and inputs forgotten: the next opening
    // is as the first. Its recent files and the last folder stay.
    void forgetWindow();

  private:
    QString key(const char *name) const;
    QString m_kind;
};

} // namespace quillane
