#include "designwindows/documentwindow.h"

#include "designwindows/designfile.h"
#include "designwindows/logging.h"
#include "designwindows/plotwidget.h"
#include "designwindows/recomputejob.h"
#include "designwindows/resultviews.h"
#include "designwindows/windowsettings.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

namespace quillane {

DocumentWindow::DocumentWindow(QString kind, QString noun, QString title, QWidget *parent)
    : QMainWindow(parent), m_kind(std::move(kind)), m_noun(std::move(noun)),
      m_title(std::move(title)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setDialogs({});
    updateTitle();
    menuBar()->setNativeMenuBar(false);
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("file"));
    const auto item = [this](const char *name, const QString &text, QKeySequence key) {
        QAction *action = m_fileMenu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        return action;
    };
    // The keys spelt out: without a desktop's theme Qt knows no Save As key.
    connect(item("file_new", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, [this] {
                if (maySetAside())
                    startAgain();
            });
    connect(item("file_open", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, &DocumentWindow::open);
    m_recentMenu = m_fileMenu->addMenu(QStringLiteral("Open &Recent"));
    m_recentMenu->setObjectName(QStringLiteral("file_recent"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &DocumentWindow::fillRecentMenu);
    fillRecentMenu();
    connect(item("file_save", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, &DocumentWindow::save);
    connect(item("file_saveas", QStringLiteral("Save &As..."),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
            &QAction::triggered, this, &DocumentWindow::saveAs);
    m_fileMenu->addSeparator();
    m_exportsEnd = m_fileMenu->addSeparator();
    QAction *reset = item("file_reset", QStringLiteral("Reset to D&efaults"), {});
    reset->setStatusTip(QStringLiteral("Forgets the kept size, place, panes and inputs of this "
                                       "window and starts again as on first use"));
    connect(reset, &QAction::triggered, this, [this] {
        if (maySetAside())
            resetToDefaults();
    });
    m_close = item("file_close", QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(m_close, &QAction::triggered, this, &QWidget::close);
    // Escape closes, as in every tool window; an open popup takes it first.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void DocumentWindow::keepLatePane(QSplitter *splitter, const char *key) {
    m_latePanes.push_back({splitter, key});
    shareTables(splitter, WindowSettings(m_kind).share(key));
}

void DocumentWindow::keepPaneShare(QSplitter *splitter, const char *key) {
    m_latePanes.push_back({splitter, key, true});
}

QList<QSplitter *> DocumentWindow::orderedPanes() const {
    QList<QSplitter *> panes = findChildren<QSplitter *>();
    panes.removeIf([this](const QSplitter *splitter) {
        return std::any_of(m_latePanes.begin(), m_latePanes.end(),
                           [splitter](const LatePane &late) {
                               return late.splitter == splitter && !late.ordered;
                           });
    });
    return panes;
}

RecomputeJob *DocumentWindow::addRecomputeJob(const char *what, int delayMs) {
    auto *job = new RecomputeJob(what, delayMs, this);
    m_jobs.push_back(job);
    return job;
}

void DocumentWindow::recomputeNow() {
    for (RecomputeJob *job : m_jobs)
        job->requestNow();
}

bool DocumentWindow::isBusy() const {
    return std::any_of(m_jobs.begin(), m_jobs.end(),
                       [](const RecomputeJob *job) { return job->isBusy(); }) ||
           std::any_of(m_plots.begin(), m_plots.end(),
                       [](const PlotWidget *plot) { return plot->isDrawing(); });
}

void DocumentWindow::setPanels(QWidget *inputs, QWidget *results) {
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    auto *scroll = new QScrollArea;
    scroll->setWidget(inputs);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(inputs->sizeHint().width() + 16);
    scroll->setFocusPolicy(Qt::NoFocus);
    splitter->addWidget(scroll);
    splitter->addWidget(results);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    // Named by what it says, not "Status": a screen reader then reads each
    // message, and hears of each new one as the label's name changes.
    m_status->setAccessibleDescription(QStringLiteral("Status line"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(m_status, 1);
}

void DocumentWindow::setStatus(const QString &text) {
    if (text == m_status->text())
        return;
    m_status->setText(text);
    // A label named by its text says nothing of a new one by itself.
    QAccessibleEvent event(m_status, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QAction *DocumentWindow::addFileItem(const char *name, const QString &text) {
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    m_fileMenu->insertAction(m_exportsEnd, action);
    return action;
}

void DocumentWindow::addPlotExports(PlotWidget *plot) {
    m_plots.push_back(plot);
    connect(addFileItem("file_png", QStringLiteral("Export Plot as PN&G...")), &QAction::triggered,
            this, [this, plot] {
                exportFile(
                    QStringLiteral("Export plot as PNG"), QStringLiteral("PNG picture (*.png)"),
                    QStringLiteral(".png"),
                    [plot](const QString &path) { return plot->exportPng(path, plot->size()); });
            });
    connect(addFileItem("file_svg", QStringLiteral("Export Plot as S&VG...")), &QAction::triggered,
            this, [this, plot] {
                exportFile(QStringLiteral("Export plot as SVG"),
                           QStringLiteral("SVG drawing (*.svg)"), QStringLiteral(".svg"),
                           [this, plot](const QString &path) {
                               return plot->exportSvg(path, plot->size(), m_title);
                           });
            });
    connect(addFileItem("file_csv", QStringLiteral("Export Plot &Data as CSV...")),
            &QAction::triggered, this, [this, plot] {
                exportFile(QStringLiteral("Export plot data as CSV"),
                           QStringLiteral("CSV data (*.csv)"), QStringLiteral(".csv"),
                           [plot](const QString &path) { return plot->exportCsv(path); });
            });
}

void DocumentWindow::setDialogs(Dialogs dialogs) {
    if (!dialogs.openFileName)
        dialogs.openFileName = [this](const QString &caption, const QString &filter,
                                      const QString &folder) {
            return QFileDialog::getOpenFileName(this, caption, folder, filter);
        };
    if (!dialogs.saveFileName)
        dialogs.saveFileName = [this](const QString &caption, const QString &filter,
                                      const QString &suggestion) {
            return QFileDialog::getSaveFileName(this, caption, suggestion, filter);
        };
    if (!dialogs.unsavedChanges)
        dialogs.unsavedChanges = [this](const QString &question) {
            QMessageBox box(QMessageBox::Question, m_title, question,
                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
            box.setDefaultButton(QMessageBox::Save);
            switch (box.exec()) {
            case QMessageBox::Save:
                return Answer::Save;
            case QMessageBox::Discard:
                return Answer::Discard;
            default:
                return Answer::Cancel;
            }
        };
    if (!dialogs.message)
        dialogs.message = [this](const QString &message) {
            QMessageBox box(QMessageBox::Warning, m_title, message, QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        };
    m_dialogs = std::move(dialogs);
}

void DocumentWindow::setModified(bool modified) {
    m_modified = modified;
    setWindowModified(modified);
}

void DocumentWindow::setPath(const QString &path) {
    m_path = path;
    updateTitle();
}

void DocumentWindow::updateTitle() {
    // "name.quillane.json* - Design Assistant": Qt puts the mark at [*] while
    // the window is modified.
    setWindowTitle(m_path.isEmpty()
                       ? m_title + QStringLiteral("[*]")
                       : QStringLiteral("%1[*] - %2").arg(QFileInfo(m_path).fileName(), m_title));
}

void DocumentWindow::usedFolderOf(const QString &path) {
    WindowSettings(m_kind).setLastFolder(QFileInfo(path).absolutePath());
}

void DocumentWindow::showMessage(const QString &message) {
    m_dialogs.message(message);
}

bool DocumentWindow::openFile(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    const auto failed = [&](const QString &why) {
        qCInfo(lcFiles) << "cannot open" << path << why;
        showMessage(QStringLiteral("\u201C%1\u201D cannot be opened. %2").arg(name, why));
        return false;
    };
    const auto bytes = designfile::readBytes(path);
    if (const auto *why = std::get_if<QString>(&bytes))
        return failed(*why);
    const auto body = designfile::parse(std::get<QByteArray>(bytes), m_kind);
    if (const auto *why = std::get_if<QString>(&body))
        return failed(*why);
    if (const auto why = applyDocument(std::get<QJsonObject>(body)))
        return failed(*why);
    setPath(path);
    setModified(false);
    WindowSettings(m_kind).addRecentFile(path);
    usedFolderOf(path);
    fillRecentMenu();
    return true;
}

bool DocumentWindow::inputsSavable() {
    const auto problem = inputsProblem();
    if (problem)
        showMessage(
            QStringLiteral("Nothing is saved while a field holds no good value. %1").arg(*problem));
    return !problem;
}

bool DocumentWindow::saveFile(const QString &path) {
    if (!inputsSavable())
        return false;
    const auto why = designfile::writeBytes(path, designfile::serialize(documentBody(), m_kind));
    if (why) {
        qCInfo(lcFiles) << "cannot save" << path << *why;
        showMessage(QStringLiteral("\u201C%1\u201D cannot be saved. %2")
                        .arg(QFileInfo(path).fileName(), *why));
        return false;
    }
    setPath(path);
    setModified(false);
    WindowSettings(m_kind).addRecentFile(path);
    usedFolderOf(path);
    fillRecentMenu();
    return true;
}

void DocumentWindow::startAgain() {
    showNewDocument();
    setPath({});
    setModified(false);
}

bool DocumentWindow::startFrom(const QJsonObject &body) {
    if (!maySetAside())
        return false;
    if (const auto why = applyDocument(body)) {
        showMessage(why.value());
        return false;
    }
    setPath({});
    setModified(false);
    return true;
}

void DocumentWindow::resetToDefaults() {
    WindowSettings(m_kind).forgetWindow();
    startAgain();
    if (isMaximized() || isFullScreen())
        showNormal();
    if (m_defaultSize.isValid())
        resize(m_defaultSize);
    fitToScreen();
    const auto splitters = orderedPanes();
    for (qsizetype i = 0; i < splitters.size() && i < m_defaultPanes.size(); ++i) {
        splitters[i]->restoreState(m_defaultPanes[i]);
        followTables(splitters[i], true);
    }
    for (const LatePane &late : m_latePanes)
        if (!late.ordered)
            shareTables(late.splitter, std::nullopt);
    // Where a first opening puts it: the middle of the screen it is on.
    if (const QScreen *on = screen())
        move(on->availableGeometry().center() - frameGeometry().center() + pos());
}

std::optional<QJsonObject> DocumentWindow::keptInputs() const {
    return WindowSettings(m_kind).inputs();
}

void DocumentWindow::restoreLayout() {
    m_defaultSize = size();
    const QByteArray geometry = WindowSettings(m_kind).geometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

void DocumentWindow::fitToScreen() {
    const QScreen *on = screen();
    if (!on)
        return;
    const QRect available = on->availableGeometry();
    // The frame the window manager adds: this window's once it has one, else
    // that of a window already framed (the main window), else a title bar's
    // worth, which a frame at scale 2 also stays within.
    QMargins frame(8, 48, 8, 8);
    const auto marginsOf = [](const QWidget *w) {
        const QRect outer = w->frameGeometry(), inner = w->geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    };
    QList<const QWidget *> framed{this};
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            framed << w;
    for (const QWidget *w : framed)
        if (w->frameGeometry() != w->geometry()) {
            frame = marginsOf(w);
            break;
        }
    // At a fractional scale the frame's margins are rounded to logical pixels
    // and can come out a device pixel wider than they say: leave one spare.
    const qreal ratio = on->devicePixelRatio();
    if (ratio != std::floor(ratio))
        frame += QMargins(0, 0, 1, 1);
    const QSize room = available.size().shrunkBy(frame);
    resize(size().boundedTo(room).expandedTo(minimumSizeHint()));
    // Within the area where it can be; its top-left corner in it where not.
    QRect outer = QRect(pos(), size()).marginsAdded(frame);
    const int x =
        std::max(available.left(), std::min(outer.left(), available.right() + 1 - outer.width()));
    const int y =
        std::max(available.top(), std::min(outer.top(), available.bottom() + 1 - outer.height()));
    if (x != outer.left() || y != outer.top())
        move(x, y);
}

void DocumentWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    fitToScreen();
    // The panes have their first sizes only now: kept as the defaults, then
    // the kept ones put in their place.
    const auto splitters = orderedPanes();
    const QList<QByteArray> kept = WindowSettings(m_kind).panes();
    for (qsizetype i = 0; i < splitters.size(); ++i) {
        m_defaultPanes << splitters[i]->saveState();
        if (i < kept.size() && splitters[i]->restoreState(kept[i]))
            followTables(splitters[i], false);
    }
}

void DocumentWindow::keepSettings() {
    if (m_kept)
        return;
    m_kept = true;
    QList<QByteArray> panes;
    for (QSplitter *splitter : orderedPanes())
        panes << splitter->saveState();
    WindowSettings settings(m_kind);
    settings.keepWindow(saveGeometry(), panes, documentBody());
    for (const LatePane &late : m_latePanes)
        if (const auto share = firstShare(late.splitter))
            settings.keepShare(late.key, *share);
}

bool DocumentWindow::maySetAside() {
    if (!m_modified)
        return true;
    switch (m_dialogs.unsavedChanges(
        QStringLiteral("The %1 has changes that are not saved. Save them first?").arg(m_noun))) {
    case Answer::Save:
        return save();
    case Answer::Discard:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

void DocumentWindow::open() {
    if (!maySetAside())
        return;
    const QString path = m_dialogs.openFileName(
        QStringLiteral("Open %1").arg(m_noun), QString::fromLatin1(designfile::kFilter),
        m_path.isEmpty() ? WindowSettings(m_kind).lastFolder() : QFileInfo(m_path).absolutePath());
    if (!path.isEmpty())
        openFile(path);
}

void DocumentWindow::fillRecentMenu() {
    m_recentMenu->clear();
    const QStringList files = WindowSettings(m_kind).recentFiles();
    for (qsizetype i = 0; i < files.size(); ++i) {
        // "&1 name.quillane.json", the whole path beside it in the status tip.
        QString name = QFileInfo(files[i]).fileName();
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
        action->setObjectName(QStringLiteral("file_recent_%1").arg(i + 1));
        action->setToolTip(files[i]);
        action->setStatusTip(files[i]);
        action->setData(files[i]);
        connect(action, &QAction::triggered, this, [this, path = files[i]] { openRecent(path); });
    }
    m_recentMenu->addSeparator();
    QAction *clear = m_recentMenu->addAction(QStringLiteral("&Clear Menu"));
    clear->setObjectName(QStringLiteral("file_recent_clear"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        WindowSettings(m_kind).clearRecentFiles();
        fillRecentMenu();
    });
    m_recentMenu->setToolTipsVisible(true);
    m_recentMenu->menuAction()->setEnabled(!files.isEmpty());
}

void DocumentWindow::openRecent(const QString &path) {
    if (!maySetAside())
        return;
    // A file gone since is said so once and leaves the list.
    if (!openFile(path) && !QFileInfo::exists(path)) {
        WindowSettings(m_kind).removeRecentFile(path);
        fillRecentMenu();
    }
}

bool DocumentWindow::save() {
    return m_path.isEmpty() ? saveAs() : saveFile(m_path);
}

bool DocumentWindow::saveAs() {
    if (!inputsSavable())
        return false; // before asking for a name
    QString path = m_dialogs.saveFileName(
        QStringLiteral("Save %1").arg(m_noun), QString::fromLatin1(designfile::kFilter),
        m_path.isEmpty() ? QDir(WindowSettings(m_kind).lastFolder())
                               .filePath(m_kind + QLatin1String(designfile::kSuffix))
                         : m_path);
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
        path += QLatin1String(designfile::kSuffix);
    return saveFile(path);
}

QString DocumentWindow::exportSuggestion(const QString &suffix) const {
    QString base = m_kind;
    if (!m_path.isEmpty()) {
        base = QFileInfo(m_path).fileName();
        for (const QString &end :
             {QString::fromLatin1(designfile::kSuffix), QStringLiteral(".json")})
            if (base.endsWith(end, Qt::CaseInsensitive)) {
                base.chop(end.size());
                break;
            }
    }
    return QDir(WindowSettings(m_kind).lastFolder()).filePath(base + suffix);
}

void DocumentWindow::exportFile(
    const QString &caption, const QString &filter, const QString &suffix,
    const std::function<std::optional<QString>(const QString &path)> &write) {
    QString path = m_dialogs.saveFileName(caption, filter, exportSuggestion(suffix));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += suffix;
    if (const auto why = write(path)) {
        qCInfo(lcFiles) << "cannot export" << path << *why;
        showMessage(QStringLiteral("\u201C%1\u201D cannot be written. %2")
                        .arg(QFileInfo(path).fileName(), *why));
    } else {
        usedFolderOf(path);
    }
}

bool DocumentWindow::event(QEvent *event) {
    // These windows open from the keyboard (Ctrl+D, Ctrl+B) as often as by
    // mouse; the style would wait for a key before drawing the focus of the
    // control that has it, leaving a keyboard user to guess where it is.
    if (event->type() == QEvent::WindowActivate && !testAttribute(Qt::WA_KeyboardFocusChange)) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget *focused = focusWidget())
            focused->update();
    }
    return QMainWindow::event(event);
}

void DocumentWindow::closeEvent(QCloseEvent *event) {
    if (maySetAside()) {
        keepSettings();
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace quillane
