// Quillane: a calculator for the multiple-feedback active bandpass filter.

#include "app/appsetup.h"
#include "app/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    quillane::setUpApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLANE_APP_ID));
    quillane::MainWindow window;
    window.show();
    return QApplication::exec();
}
