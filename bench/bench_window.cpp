// How long the main window takes to answer the user, in-process, on a real X
// server: one hover-help update and one click on each calculate button, each
// through the window as the platform would deliver it and up to the repaint
// flushed to the server. Beside them the floor: a mouse move that reaches a
// control without a handler, so only event delivery is paid.
//
// Run it on a private server: tools/with-xvfb.sh <build>/bench/bench_window
// (add -callgrind for instruction counts, -iterations N for a fixed count).
// It checks each action does what it should, never how long it takes.

#include "app/appsetup.h"
#include "app/mainwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

class BenchWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<quillane::MainWindow> m_window;

    QWidget *client() const { return m_window->centralWidget(); }
    QLineEdit *field(int i) const {
        return m_window->findChild<QLineEdit *>(QStringLiteral("Text1_%1").arg(i));
    }
    QLineEdit *helpLine() const {
        return m_window->findChild<QLineEdit *>(QStringLiteral("Text2"));
    }
    // Window coordinates of a point of the client area.
    QPoint inWindow(QPoint p) const { return client()->mapTo(m_window.get(), p); }

  private slots:
    void initTestCase() {
        quillane::setUpApplication();
        m_window = std::make_unique<quillane::MainWindow>();
        m_window->setMessageSink([](const QString &message) { qFatal("%s", qPrintable(message)); });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanupTestCase() { m_window.reset(); }

    // Each iteration moves the pointer to the other of two points; Qt drops a
    // move to where the pointer already is.
    void hover_data() {
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        QTest::addColumn<QString>("help");
        // The strips left of the fields, where Freq (Hz) and Gain show.
        QTest::newRow("caption to caption, help line rewritten")
            << QPoint(20, 40) << QPoint(20, 64) << QString();
        // The heading has no handler: the floor of event delivery.
        QTest::newRow("heading, no handler (floor)")
            << QPoint(20, 12) << QPoint(40, 12) << QStringLiteral("unchanged");
    }

    void hover() {
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        QFETCH(QString, help);
        QWindow *window = m_window->windowHandle();
        // The first move into the window may only enter it.
        QTest::mouseMove(window, inWindow(QPoint(30, 12)));
        helpLine()->setText(QStringLiteral("unchanged"));
        QTest::mouseMove(window, inWindow(second));
        const QString atSecond = helpLine()->text();
        QTest::mouseMove(window, inWindow(first));
        const QString atFirst = helpLine()->text();
        if (help.isEmpty()) {
            QVERIFY(atFirst != atSecond);
            QVERIFY(atFirst.startsWith(QStringLiteral("Enter frequency")));
        } else {
            QCOMPARE(atFirst, help);
            QCOMPARE(atSecond, help);
        }
        bool atFirstPoint = true;
        QBENCHMARK {
            atFirstPoint = !atFirstPoint;
            QTest::mouseMove(window, inWindow(atFirstPoint ? first : second));
        }
        QCOMPARE(helpLine()->text(), atFirstPoint ? atFirst : atSecond);
    }

    void calculate_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Calculate R")
            << QStringLiteral("Command1") << QStringList{"1000", "1", "4", "10", "", "", ""}
            << QStringList{"1000", "1", "4", "10", "63.661", "2.053", "127.323"};
        QTest::newRow("Calculate F")
            << QStringLiteral("Command3")
            << QStringList{"", "", "", "10", "63.661", "2.053", "127.323"}
            << QStringList{"1000.148", "1", "4", "10", "63.661", "2.053", "127.323"};
    }

    // The click as the platform delivers it: press and release at the button's
    // centre, the calculation, the three fields written and repainted.
    void calculate() {
        QFETCH(QString, button);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, expected);
        for (int i = 0; i < 7; ++i)
            field(i)->setText(fields[i]);
        auto *target = m_window->findChild<QPushButton *>(button);
        QVERIFY(target);
        QWindow *window = m_window->windowHandle();
        const QPoint centre = target->mapTo(m_window.get(), target->rect().center());
        QBENCHMARK {
            QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        }
        QStringList texts;
        for (int i = 0; i < 7; ++i)
            texts << field(i)->text();
        QCOMPARE(texts, expected);
    }
};

QTEST_MAIN(BenchWindow)
#include "bench_window.moc"
