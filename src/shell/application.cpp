#include "shell/application.h"

#include <QApplication>
#include <QWidget>

int RunTalvero(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvero"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Talvero 97"));
    window.resize(640, 400);
    window.show();
    return QApplication::exec();
}
