// Start of the program: the application object, the German translations and
// the regional settings, then the windows in their order and the message loop.
#include "shell/application.h"

#include "base/filenames.h"
#include "dates/regional.h"
#include "shell/errorboundary.h"
#include "shell/hauptfenster.h"
#include "shell/program.h"
#include "shell/messageboxes.h"
#include "shell/settings.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>

QString TKeyNames::translate(const char *context, const char *sourceText, const char *disambiguation, int n) const
{
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    if (qstrcmp(context, "QShortcut") == 0 && qstrcmp(sourceText, "Shift") == 0)
        return QStringLiteral("Umsch");
    return QString();
}

bool InstallQtTranslations(QTranslator &translator, TKeyNames &keyNames)
{
    const bool loaded =
        translator.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(&translator);
    // Installed last, asked first.
    QCoreApplication::installTranslator(&keyNames);
    return loaded;
}

namespace {

// intl.ini beside the executable, found without regard to case.
QString IntlFilePath(const QString &programDirectory)
{
    const QString name = QStringLiteral("intl.ini");
    const QString found = FindFileNoCase(programDirectory, name);
    return found.isEmpty() ? JoinPath(programDirectory, name) : found;
}

} // namespace

int RunTalvero(int argc, char *argv[])
{
    TalveroApplication app(argc, argv);
    QApplication::setApplicationName(ApplicationTitle());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/talvero.svg")));

    // Qt's own dialogs and texts (shortcut names, standard buttons) in German.
    QTranslator qtTranslator;
    TKeyNames keyNames;
    InstallQtTranslations(qtTranslator, keyNames);

    const QString programDirectory = ProgramDirectoryOf(ExecutablePath());
    SetRegionalSettings(ReadRegionalSettings(QLocale::system(), IntlFilePath(programDirectory)));

    // The windows, once each, in the program's order; the message loop first
    // shows the main window, which runs its show handler, and ends when the
    // main window has closed.
    TalveroProgram program;
    if (!program.HasReportJobs())
        return 1;
    program.Hauptfenster->showMaximized();
    return QApplication::exec();
}
