#pragma once
// What the tests of the design windows share: the real main window as host,
// the dialogs answered from a script, typing into a field and waiting for the
// recomputation, and the checks of an SVG file, of the Tab order and of a
// netlist run in ngspice.

#include "app/appsetup.h"
#include "app/mainwindow.h"
#include "design/values.h"
#include "designwindows/designfile.h"
#include "designwindows/documentwindow.h"
#include "designwindows/plotwidget.h"
#include "tests/app/openmainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

namespace quillane::testing {

// What is wrong with an SVG file: not XML, no <svg>, fewer drawn paths than
// `paths`; empty when nothing is.
inline QString svgProblem(const QByteArray &bytes, int paths) {
    QXmlStreamReader xml(bytes);
    bool svg = false;
    int drawn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            svg = svg || xml.name() == QLatin1String("svg");
            drawn += xml.name() == QLatin1String("path") || xml.name() == QLatin1String("polyline");
        }
    }
    if (xml.hasError())
        return xml.errorString();
    if (!svg)
        return QStringLiteral("no <svg> element");
    if (drawn < paths)
        return QStringLiteral("%1 paths, fewer than %2").arg(drawn).arg(paths);
    return {};
}

// The description of an SVG file (its caption), empty when it has none.
inline QString svgDescription(const QByteArray &bytes) {
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"desc")
            return xml.readElementText();
    return {};
}

// The exported picture is a PNG of the plot at twice its size, the caption
// beneath.
inline bool pictureHoldsPlot(const QByteArray &png, QSize plot) {
    QImage image;
    return image.loadFromData(png, "PNG") && image.width() == plot.width() * 2 &&
           image.height() > plot.height() * 2 + 20;
}

// The controls of `window` that take focus but Tab from `start` never
// reaches, and those without an accessible name; empty when there are none.
inline QStringList tabProblems(QWidget *window, QWidget *start) {
    QSet<QWidget *> wanted;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy() && !qobject_cast<QMenu *>(w) && w->window() == window)
            wanted << w;
    start->setFocus();
    QSet<QWidget *> reached;
    for (int i = 0; i < 3 * wanted.size() && reached.size() < wanted.size(); ++i) {
        reached << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QStringList problems;
    for (QWidget *w : wanted) {
        const QString name = w->objectName() + QLatin1Char('/') + w->metaObject()->className();
        if (!reached.contains(w))
            problems << QStringLiteral("not reached: ") + name;
        if (w->accessibleName().isEmpty() && !qobject_cast<QAbstractButton *>(w) &&
            !w->objectName().startsWith(QLatin1String("qt_")))
            problems << QStringLiteral("no accessible name: ") + name;
    }
    return problems;
}

// Runs a netlist in ngspice's batch mode; its output, or why it failed.
struct SpiceRun {
    bool ok = false;
    QString output;
};
inline SpiceRun runNgspice(const QString &netlist, const QString &folder) {
    const QString ngspice = QStandardPaths::findExecutable(QStringLiteral("ngspice"));
    if (ngspice.isEmpty())
        return {false, QStringLiteral("ngspice is missing: install it (tools/setup.sh test)")};
    QProcess run;
    run.setWorkingDirectory(folder);
    run.start(ngspice, {QStringLiteral("-b"), netlist});
    if (!run.waitForFinished(60000))
        return {false, QStringLiteral("ngspice did not finish")};
    const QString out = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
    return {run.exitCode() == 0 && !out.contains(QStringLiteral("rror")), out};
}

// The slots QtTest runs around every window test: the application set up
// once, the main window anew before each test, everything closed after it.
// A class apart because moc takes no templates; WindowFixture fills in the
// two steps.
class WindowTestSlots : public QObject {
    Q_OBJECT

  protected:
    QTemporaryDir m_dir;

    virtual bool startMain() = 0;
    virtual void closeAll() = 0;

  private slots:
    void initTestCase() {
        setUpApplication();
        QVERIFY(m_dir.isValid());
    }
    void init() { QVERIFY(startMain()); }
    void cleanup() { closeAll(); }
};

// A design window of type Window (recomputeNow(), isBusy()) with the main
// window as its host and every dialog answered from the script below.
template <class Window> class WindowFixture : public WindowTestSlots {
  protected:
    std::unique_ptr<quillane::MainWindow> m_main;
    QStringList m_mainMessages;
    QPointer<Window> m_window;

    // What the dialogs were asked and are to answer.
    QStringList m_messages;
    QStringList m_questions;
    DocumentWindow::Answer m_answer = DocumentWindow::Answer::Cancel;
    QString m_fileName;    // the name the file dialogs return
    QString m_dialogStart; // where the last file dialog started: a folder or a suggestion
    // Settings of each test's own, so that no test sees what another kept.
    std::unique_ptr<QTemporaryDir> m_config;

    template <class T> T *control(const QString &name) const {
        T *found = m_window->template findChild<T *>(name);
        if (!found)
            qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
        return found;
    }
    QLineEdit *field(const char *name) const { return control<QLineEdit>(QLatin1String(name)); }
    QComboBox *combo(const char *name) const { return control<QComboBox>(QLatin1String(name)); }
    PlotWidget *plot() const { return control<PlotWidget>(QStringLiteral("plot")); }
    QString status() const { return control<QLabel>(QStringLiteral("status"))->text(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The main window's fields, Text1_0 (frequency) to Text1_6 (R3).
    QLineEdit *mainField(int i) const {
        return m_main->template findChild<QLineEdit *>(QStringLiteral("Text1_%1").arg(i));
    }

    DocumentWindow::Dialogs seam() {
        DocumentWindow::Dialogs dialogs;
        dialogs.openFileName = [this](const QString &, const QString &, const QString &folder) {
            m_dialogStart = folder;
            return m_fileName;
        };
        dialogs.saveFileName = [this](const QString &, const QString &, const QString &suggestion) {
            m_dialogStart = suggestion;
            return m_fileName;
        };
        dialogs.unsavedChanges = [this](const QString &question) {
            m_questions << question;
            return m_answer;
        };
        dialogs.message = [this](const QString &message) { m_messages << message; };
        return dialogs;
    }

    // What the dialogs were told, for a failed check to show.
    QByteArray said() const { return m_messages.join(QLatin1Char('\n')).toUtf8(); }

    // Saves with Ctrl+S under `name`, typed as a user types it, without the
    // suffix the window adds; the file's JSON, or nothing when the window
    // says anything or writes no file.
    std::optional<QJsonObject> savedJson(const QString &name) {
        m_fileName = path(name);
        QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier);
        QFile file(m_window->filePath());
        if (!m_messages.isEmpty() || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Opens the file saved under `name` with Ctrl+O and lets the window
    // recompute; false when it says anything.
    bool opened(const QString &name) {
        m_fileName = path(name + QLatin1String(designfile::kSuffix));
        QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier);
        return settled() && m_messages.isEmpty();
    }

    // What the File menu's export `item` writes into a fresh file named
    // "export" + `suffix`; nothing when it says anything or writes no file.
    std::optional<QByteArray> exported(const QString &item, const QString &suffix) {
        m_fileName = path(QStringLiteral("export"));
        const QString written = m_fileName + suffix;
        QFile::remove(written);
        control<QAction>(item)->trigger();
        QFile file(written);
        if (!m_messages.isEmpty() || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    // A data table of the window sizes of common screens, for tableFit().
    static void commonWindowSizes() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1600x1000") << QSize(1600, 1000);
        QTest::newRow("1280x800") << QSize(1280, 800);
    }

    // Whether the table `name` fits its columns in the window resized to
    // `size`: "" when every column shows with no more than a scroll bar's
    // width beside them, or they are cut off only where the pane beside the
    // table has no more to give; else what is amiss.
    QString tableFit(const char *name, QSize size) {
        m_window->resize(size);
        if (!QTest::qWaitFor([&] { return m_window->size() == size; }))
            return QStringLiteral("not resized");
        const auto *table = control<QTableView>(QLatin1String(name));
        const auto *splitter = qobject_cast<const QSplitter *>(table->parentWidget());
        for (const QWidget *w = table; !splitter && w; w = w->parentWidget())
            splitter = qobject_cast<const QSplitter *>(w->parentWidget());
        const int bar = table->verticalScrollBar()->sizeHint().width();
        const auto problem = [&]() -> QString {
            const int spare = table->viewport()->width() - table->horizontalHeader()->length();
            const QWidget *beside = splitter->widget(1);
            const bool besideLeast =
                beside->width() <= std::max({beside->minimumSizeHint().width(),
                                             beside->minimumWidth(), splitter->width() / 3});
            if (spare > bar || (spare < 0 && !besideLeast))
                return QStringLiteral("%1 px of %2 spare beside the columns, %3 px beside")
                    .arg(spare)
                    .arg(table->viewport()->width())
                    .arg(beside->width());
            return {};
        };
        // A layout that never settles is reported by the problem itself.
        (void)QTest::qWaitFor([&] { return problem().isEmpty(); }, 2000);
        return problem();
    }

    // A new window with the main window as its host, shown and active, every
    // dialog answered from the script, its first results in.
    bool openWindow() {
        m_window = new Window(m_main.get());
        m_window->setDialogs(seam());
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window) && activate(m_window) && settled();
    }

    // A fresh settings folder: what the windows keep is this test's alone.
    void privateSettings() {
        m_config = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config->path());
    }

    // The main window anew, empty settings and an empty script, before each test.
    bool startMain() override {
        privateSettings();
        m_messages.clear();
        m_questions.clear();
        m_answer = DocumentWindow::Answer::Cancel;
        m_fileName.clear();
        return openMainWindow(m_main, m_mainMessages);
    }

    void closeAll() override {
        delete m_window.data();
        m_main.reset();
    }

    // Lets a waiting recomputation and its work finish.
    bool settled() {
        m_window->recomputeNow();
        return QTest::qWaitFor([this] { return !m_window->isBusy(); }, 60000);
    }

    // The rows of a test of the question before changes are lost.
    static void unsavedChangesRows() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("how"); // close or open another file
        QTest::addColumn<bool>("goesOn"); // closes or opens
        QTest::addColumn<bool>("saved");
        using A = DocumentWindow::Answer;
        QTest::newRow("close, cancel") << int(A::Cancel) << "close" << false << false;
        QTest::newRow("close, discard") << int(A::Discard) << "close" << true << false;
        QTest::newRow("close, save") << int(A::Save) << "close" << true << true;
        QTest::newRow("open, cancel") << int(A::Cancel) << "open" << false << false;
        QTest::newRow("open, discard") << int(A::Discard) << "open" << true << false;
    }

    // With the window open and unchanged: no question at all; after `edit`,
    // one, and the row's answer closes or opens `other` (or not) and saves
    // (or not); `opened` tells whether the window shows `other`.
    void unsavedChangesRow(const std::function<void()> &edit, const QByteArray &other,
                           const std::function<bool()> &opened) {
        QFETCH(int, answer);
        QFETCH(QString, how);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        QVERIFY(!m_window->isModified());
        edit();
        QVERIFY(m_window->isModified());
        m_answer = DocumentWindow::Answer(answer);
        const QString otherPath = path(QStringLiteral("other.quillane.json"));
        QVERIFY(designfile::writeBytes(otherPath, other) == std::nullopt);
        const QString savedPath = path(QStringLiteral("unsaved.quillane.json"));
        QFile::remove(savedPath);
        m_fileName = how == "close" ? savedPath : otherPath;
        QTest::keyClick(m_window, how == "close" ? Qt::Key_W : Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_questions[0].contains(QStringLiteral("not saved")));
        if (how == "close")
            QCOMPARE(bool(m_window && m_window->isVisible()), !goesOn);
        else
            QCOMPARE(opened(), goesOn);
        QCOMPARE(QFile::exists(savedPath), saved);
    }

    // `bytes` with `from` replaced by `to`: a good file made bad in one place.
    static QByteArray replaced(QByteArray bytes, const char *from, const char *to) {
        return bytes.replace(from, to);
    }

    // The columns of a test of bad files and the rows that any design file
    // `good` has: not JSON, cut short, not an object, no format, far too large.
    static void badFileRows(const QByteArray &good) {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        QTest::newRow("empty") << QByteArray() << "damaged";
        QTest::newRow("not JSON") << QByteArray("hello") << "damaged";
        QTest::newRow("truncated") << good.left(good.size() / 2) << "damaged";
        QTest::newRow("a list") << QByteArray("[1, 2]") << "no JSON object";
        QTest::newRow("no format") << replaced(good, "\"format\": 1,", "") << "format";
        QByteArray enormous = good;
        enormous.insert(1, "\"padding\": \"" + QByteArray(2 << 20, 'x') + "\", ");
        QTest::newRow("enormous") << enormous << "too large";
    }

    // Opening the row's bad `bytes` is reported with what it `says` and
    // changes nothing that `shown` sees, nor the file the window belongs to;
    // the same file made `good` then opens.
    void badFileRow(const QByteArray &good, const std::function<QStringList()> &shown) {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        m_fileName = path(QStringLiteral("bad.quillane.json"));
        QVERIFY(designfile::writeBytes(m_fileName, bytes) == std::nullopt);
        const QStringList before = shown();
        const bool modified = m_window->isModified();
        QVERIFY(!m_window->openFile(m_fileName));
        QVERIFY(settled());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(says), qPrintable(m_messages[0]));
        QVERIFY(m_messages[0].contains(QStringLiteral("bad.quillane.json")));
        QCOMPARE(shown(), before);
        QCOMPARE(m_window->filePath(), QString());
        QCOMPARE(m_window->isModified(), modified);

        QVERIFY(designfile::writeBytes(m_fileName, good) == std::nullopt);
        QVERIFY(m_window->openFile(m_fileName));
        QVERIFY(settled());
        QCOMPARE(m_window->filePath(), m_fileName);
    }

    // How the window, frame and all, overlaps the edges of its screen's
    // available area, or does not fit in it at its least size; empty when
    // it lies within.
    QString offScreen() const {
        const QRect available = m_window->screen()->availableGeometry();
        const QRect frame = m_window->frameGeometry();
        if (!available.contains(frame))
            return QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                .arg(frame.width())
                .arg(frame.height())
                .arg(frame.x())
                .arg(frame.y())
                .arg(available.width())
                .arg(available.height());
        if (m_window->minimumSizeHint().width() > available.width())
            return QStringLiteral("at least %1 wide").arg(m_window->minimumSizeHint().width());
        return {};
    }

    // `edit`, which holds a bad value, says so: its tool tip and accessible
    // description name what is wrong (`says`), and its background is not that
    // of `unmarked`, a field that holds a good one.
    static void markedBad(QLineEdit *edit, QLineEdit *unmarked, const QString &says) {
        QVERIFY2(edit->toolTip().contains(says), qPrintable(edit->toolTip()));
        QCOMPARE(edit->accessibleDescription(), edit->toolTip());
        QVERIFY(edit->palette().color(QPalette::Base) != unmarked->palette().color(QPalette::Base));
    }

    // A fingerprint of what a window shows, but for the field `name` = `text`.
    static QStringList without(QStringList shown, const QString &name, const QString &text) {
        shown.removeAll(name + QLatin1Char('=') + text);
        return shown;
    }

    // Clicks the heading of `column`, as a user sorts a table.
    static void clickHeading(QTableWidget *table, int column) {
        QHeaderView *header = table->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // The numbers a column shows, top to bottom, read as the user reads them.
    static QList<double> columnValues(const QTableWidget *table, int column) {
        QList<double> values;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QByteArray text =
                table->item(row, column)->text().remove(QStringLiteral(" %")).toUtf8();
            values << design::readValue(std::string_view(text.data(), text.size()), separator())
                          .value_or(NAN);
        }
        return values;
    }

    // The rows of a test of a save made at once, before the window has
    // designed for its inputs.
    static void saveAtOnceRows() {
        QTest::addColumn<QString>("how"); // what is not designed yet: typed or opened
        QTest::newRow("a gain typed") << "typed";
        QTest::newRow("a file opened") << "opened";
    }

    // The row's `how`: a `gain` typed, or the file of `bytes` opened; then
    // at once, before the window designs for it, Save As under the name of
    // that file, and the window left to catch up. The file's path.
    QString saveAtOnce(const QByteArray &bytes, const QString &gain) {
        QFETCH(QString, how);
        const QString name = path(QStringLiteral("pending.quillane.json"));
        if (designfile::writeBytes(name, bytes))
            return {};
        if (how == "typed") {
            field("gain")->selectAll();
            QTest::keyClicks(field("gain"), localised(gain));
        } else if (!m_window->openFile(name)) {
            return {};
        }
        m_fileName = name;
        QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        return m_messages.isEmpty() && settled() && !m_window->isModified() ? name : QString();
    }

    // Types into a field as a user does, then lets the coalesced recompute run.
    void retype(QLineEdit *edit, const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QVERIFY(settled());
    }
};

} // namespace quillane::testing
