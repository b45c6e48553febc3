// Start of the program: the application object, the German translations and
// the regional settings, then the windows in their order and the message loop.
#include "shell/application.h"

#include "base/filenames.h"
#include "dateedit/regional.h"
#include "shell/errorboundary.h"
#include "shell/hauptfenster.h"
#include "shell/program.h"
#include "shell/messageboxes.h"
#include "shell/settings.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtTranslations(QTranslator &translator)
{
    if (!translator.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

int RunTalvero(int argc, char *argv[])
{
    TalveroApplication app(argc, argv);
    QApplication::setApplicationName(ApplicationTitle());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/talvero.svg")));

    // Qt's own dialogs and texts (shortcut names, standard buttons) in German.
    QTranslator qtTranslator;
    InstallQtTranslations(qtTranslator);

    const QString programDirectory = ProgramDirectoryOf(ExecutablePath());
    SetRegionalSettings(ReadRegionalSettings(QLocale::system(), JoinPath(programDirectory, QStringLiteral("intl.ini"))));

    // The windows, once each, in the program's order; the message loop first
    // shows the main window, which runs its show handler, and ends when the
    // main window has closed.
    TalveroProgram program;
    program.Hauptfenster->showMaximized();
    return QApplication::exec();
}
