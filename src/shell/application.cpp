// SPDX-License-Identifier: GPL-3.0-or-later
// Start of the program: the application object, the German translations and
// the regional settings, then the windows in their order and the message loop.
#include "shell/application.h"

#include "base/filenames.h"
#include "dates/regional.h"
#include "shell/errorboundary.h"
#include "shell/hauptfenster.h"
#include "shell/installation.h"
#include "shell/program.h"
#include "shell/messageboxes.h"
#include "shell/settings.h"
#include "shell/termination.h"
#include "ui/errorreport.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScopeGuard>

#include <cstdio>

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

// intl.ini in the program directory, found without regard to case.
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
    QApplication::setDesktopFileName(QStringLiteral(TALVERO_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/talvero.svg")));

    // Qt's own dialogs and texts (shortcut names, standard buttons) in German.
    QTranslator qtTranslator;
    TKeyNames keyNames;
    InstallQtTranslations(qtTranslator, keyNames);

    TerminationWatcher watcher;

    // An installed program's user receives the default checkbook and the
    // report project where they are missing.
    const ProgramLayout layout = CurrentProgramLayout();
    const QStringList failures = PrepareProgramDirectory(layout);
    if (!failures.isEmpty()) {
        InstallErrorBox();
        ShowErrorMessage(nullptr, failures.join(u'\n'));
    }
    SetRegionalSettings(ReadRegionalSettings(QLocale::system(), IntlFilePath(layout.programDirectory)));

    // The windows, once each, in the program's order; the message loop first
    // shows the main window, which runs its show handler, and ends when the
    // main window has closed.
    TalveroProgram program(SetProgramDirectory);
    // A signal's end may be on its way while the program goes: it finds
    // nothing to do once the windows are being taken down.
    const auto unwatch = qScopeGuard([&watcher] { watcher.Watch({}); });
    if (!program.HasReportJobs())
        return 1;
    bool ended = false;
    watcher.Watch([&program, &ended] {
        ended = true;
        // A failed write is reported on the terminal: no one may be there
        // to close an error box.
        try {
            program.Hauptfenster->FormClose();
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
        QApplication::exit(0);
    });
    program.Hauptfenster->showMaximized();
    // An end that came while the show handler's error box was open left
    // that box's loop; the message loop is not entered then.
    if (ended)
        return 0;
    return QApplication::exec();
}
