#include "designwindows/documentwindow.h"

#include "designwindows/designfile.h"
#include "designwindows/plotwidget.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>

namespace quillane {

DocumentWindow::DocumentWindow(QString kind, QString noun, QWidget *parent)
    : QMainWindow(parent), m_kind(std::move(kind)), m_noun(std::move(noun)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setDialogs({});
    menuBar()->setNativeMenuBar(false);
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("file"));
    const auto item = [this](const char *name, const QString &text, QKeySequence key) {
        QAction *action = m_fileMenu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        return action;
    };
    connect(item("file_open", QStringLiteral("&Open..."), QKeySequence::Open), &QAction::triggered,
            this, &DocumentWindow::open);
    connect(item("file_save", QStringLiteral("&Save"), QKeySequence::Save), &QAction::triggered,
            this, &DocumentWindow::save);
    connect(item("file_saveas", QStringLiteral("Save &As..."), QKeySequence::SaveAs),
            &QAction::triggered, this, &DocumentWindow::saveAs);
    m_fileMenu->addSeparator();
    m_close = item("file_close", QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(m_close, &QAction::triggered, this, &QWidget::close);
    // Escape closes, as in every tool window; an open popup takes it first.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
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
    m_status->setAccessibleName(QStringLiteral("Status"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(m_status, 1);
}

QAction *DocumentWindow::addFileItem(const char *name, const QString &text) {
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    m_fileMenu->insertAction(m_close, action);
    return action;
}

void DocumentWindow::addPlotExports(PlotWidget *plot) {
    connect(addFileItem("file_png", QStringLiteral("Export Plot as PN&G...")), &QAction::triggered,
            this, [this, plot] {
                exportFile(QStringLiteral("Export plot as PNG"),
                           QStringLiteral("PNG picture (*.png)"), QStringLiteral(".png"),
                           [plot](const QString &path) {
                               return plot->exportPng(path, plot->size());
                           });
            });
    connect(addFileItem("file_svg", QStringLiteral("Export Plot as S&VG...")), &QAction::triggered,
            this, [this, plot] {
                exportFile(QStringLiteral("Export plot as SVG"),
                           QStringLiteral("SVG drawing (*.svg)"), QStringLiteral(".svg"),
                           [this, plot](const QString &path) {
                               return plot->exportSvg(path, plot->size(), windowTitle());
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
        dialogs.openFileName = [this](const QString &caption, const QString &filter) {
            return QFileDialog::getOpenFileName(this, caption, {}, filter);
        };
    if (!dialogs.saveFileName)
        dialogs.saveFileName = [this](const QString &caption, const QString &filter,
                                      const QString &suggestion) {
            return QFileDialog::getSaveFileName(this, caption, suggestion, filter);
        };
    if (!dialogs.unsavedChanges)
        dialogs.unsavedChanges = [this](const QString &question) {
            QMessageBox box(QMessageBox::Question, windowTitle(), question,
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
            QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        };
    m_dialogs = std::move(dialogs);
}

void DocumentWindow::setModified(bool modified) {
    m_modified = modified;
}

void DocumentWindow::showMessage(const QString &message) {
    m_dialogs.message(message);
}

bool DocumentWindow::openFile(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    const auto failed = [&](const QString &why) {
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
    m_path = path;
    setModified(false);
    return true;
}

bool DocumentWindow::saveFile(const QString &path) {
    const auto why = designfile::writeBytes(path, designfile::serialize(documentBody(), m_kind));
    if (why) {
        showMessage(QStringLiteral("\u201C%1\u201D cannot be saved. %2")
                        .arg(QFileInfo(path).fileName(), *why));
        return false;
    }
    m_path = path;
    setModified(false);
    return true;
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
    const QString path = m_dialogs.openFileName(QStringLiteral("Open %1").arg(m_noun),
                                                QString::fromLatin1(designfile::kFilter));
    if (!path.isEmpty())
        openFile(path);
}

bool DocumentWindow::save() {
    return m_path.isEmpty() ? saveAs() : saveFile(m_path);
}

bool DocumentWindow::saveAs() {
    QString path = m_dialogs.saveFileName(
        QStringLiteral("Save %1").arg(m_noun), QString::fromLatin1(designfile::kFilter),
        m_path.isEmpty() ? QStringLiteral("%1%2").arg(m_kind, QLatin1String(designfile::kSuffix))
                         : m_path);
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
        path += QLatin1String(designfile::kSuffix);
    return saveFile(path);
}

void DocumentWindow::exportFile(
    const QString &caption, const QString &filter, const QString &suffix,
    const std::function<std::optional<QString>(const QString &path)> &write) {
    QString path =
        m_dialogs.saveFileName(caption, filter, QStringLiteral("%1%2").arg(m_kind, suffix));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += suffix;
    if (const auto why = write(path))
        showMessage(QStringLiteral("\u201C%1\u201D cannot be written. %2")
                        .arg(QFileInfo(path).fileName(), *why));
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
    if (maySetAside())
        event->accept();
    else
        event->ignore();
}

} // namespace quillane
