#pragma once
// The main window as every GUI test of it starts: shown and active, with its
// messages collected instead of shown in a modal box.

#include "app/mainwindow.h"

#include <QStringList>
#include <QtTest>
#include <memory>

namespace quillane::testing {

// With no window manager, nothing activates a window but the test itself.
inline bool activate(QWidget *window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

inline bool openMainWindow(std::unique_ptr<MainWindow> &window, QStringList &messages) {
    messages.clear();
    window = std::make_unique<MainWindow>();
    window->setMessageSink([&messages](const QString &message) { messages << message; });
    window->show();
    return QTest::qWaitForWindowExposed(window.get()) && activate(window.get());
}

} // namespace quillane::testing
