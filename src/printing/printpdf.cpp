// SPDX-License-Identifier: GPL-3.0-or-later
// talvero --print-pdf: the preview's run, its PDF moved into place.
#include "printing/printpdf.h"

#include "base/errors.h"
#include "base/filenames.h"
#include "dates/regional.h"
#include "printing/checkfields.h"
#include "printing/checklistrun.h"
#include "reportlib/reportlib.h"
#include "reportlib/reportwindows.h"
#include "store/checkbook.h"
#include "tables/serverlocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char *const Usage = "Aufruf: talvero --print-pdf SCHECKBUCH DATEI [--project PROJEKTDATEI]\n";

int fail(QIODevice &err, const QString &message)
{
    err.write(QStringLiteral("talvero: %1\n").arg(message).toUtf8());
    return 1;
}

// What the library would show in a window becomes the command's message.
class TCommandWindows : public reportlib::TReportWindows {
public:
    QStringList messages;
    void showError(QWidget *, const QString &text) override { messages.append(text); }
    void showNotice(QWidget *, const QString &text) override { messages.append(text); }
};

// The program's binding, for the two datasets the check list reads: the
// checkbook's name goes to them as the program gives it to every dataset
// (a directory, or whatever else DatabaseName comes to name), and they
// open. The others stay closed: the command shows no balance or sums.
void BindCheckList(Checkbook &book, const QString &checkbook)
{
    const QString name = checkbook.isEmpty() || checkbook.endsWith(u'/') ? checkbook : checkbook + u'/';
    book.CloseCheckbookDatasets();
    for (TDataSet *dataSet : {static_cast<TDataSet *>(&book.Hauptfenster.Tbl_Scheck_Art),
                              static_cast<TDataSet *>(&book.Hauptfenster.Tbl_Scheck)}) {
        dataSet->SetDatabaseName(name);
        dataSet->Open();
    }
}

} // namespace

int RunPrintPdfCommand(int argc, char *argv[], const std::function<QString()> &programDirectory)
{
    // No display is needed or looked for, and Qt's own chatter (a runtime
    // directory it would like) stays out of the one line a script reads.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
    QGuiApplication app(argc, argv);
    const QString directory = programDirectory();
    const QString intl = FindFileNoCase(directory, QStringLiteral("intl.ini"));
    SetRegionalSettings(ReadRegionalSettings(QLocale::system(), intl));
    QFile out, err;
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly))
        return 1;
    return PrintCheckListPdf(app.arguments().mid(1), directory, out, err);
}

int PrintCheckListPdf(const QStringList &arguments, const QString &programDirectory, QIODevice &out, QIODevice &err)
{
    QStringList rest = arguments.mid(1);
    QString project = CheckListProjectPath(programDirectory);
    const qsizetype projectAt = rest.indexOf(QStringLiteral("--project"));
    if (projectAt >= 0) {
        if (projectAt + 1 >= rest.size()) {
            err.write(Usage);
            return 1;
        }
        project = rest.at(projectAt + 1);
        rest.remove(projectAt, 2);
        if (!QFileInfo(project).isFile())
            return fail(err, QStringLiteral("Die Projektdatei '%1' gibt es nicht.").arg(project));
    }
    if (arguments.value(0) != QStringLiteral("--print-pdf") || rest.size() != 2) {
        err.write(Usage);
        return 1;
    }
    const QString checkbook = rest.at(0);
    const QFileInfo target(rest.at(1));
    if (target.isDir())
        return fail(err, QStringLiteral("'%1' ist ein Verzeichnis, keine Datei.").arg(rest.at(1)));
    if (!target.absoluteDir().exists())
        return fail(err, QStringLiteral("Das Verzeichnis '%1' existiert nicht.").arg(target.absolutePath()));

    auto windows = std::make_shared<TCommandWindows>();
    const auto restore = qScopeGuard([previous = reportlib::SetReportWindows(windows)] {
        reportlib::SetReportWindows(previous);
    });
    try {
        Checkbook book;
        try {
            BindCheckList(book, checkbook);
        } catch (const Exception &error) {
            // A connection text is named as it may be shown, without a password.
            return fail(err, QStringLiteral("Das Scheckbuch '%1' lässt sich nicht öffnen: %2")
                                 .arg(IsServerLocation(checkbook) ? ServerLocationForDisplay(checkbook) : checkbook,
                                      error.message()));
        }
        // The run's preview files go beside the target, so that the PDF
        // takes its place by a rename: a reader never sees half a file.
        QTemporaryDir work(target.absoluteDir().filePath(QStringLiteral(".talvero-pdf-XXXXXX")));
        if (!work.isValid())
            return fail(err, QStringLiteral("Im Verzeichnis '%1' lässt sich nicht schreiben.").arg(target.absolutePath()));
        TReportLib lib(nullptr);
        SetUpReportLib(lib);
        TCheckListRun run(book, lib, lib);
        run.PdfOnly = true;
        const QString previewDirectory = work.path() + u'/';
        const qint16 result = run.Run(reportlib::PrintToPreview, project, previewDirectory, nullptr);
        if (result < 0)
            return fail(err, windows->messages.isEmpty() ? QStringLiteral("Die Scheckliste wurde nicht geschrieben.")
                                                         : windows->messages.join(u' '));
        const QString pdf = TReportLib::PreviewPdfPath(project, previewDirectory);
        if (std::rename(QFile::encodeName(pdf).constData(), QFile::encodeName(target.absoluteFilePath()).constData())
            != 0)
            return fail(err, QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: %2")
                                 .arg(rest.at(1), QString::fromLocal8Bit(std::strerror(errno))));
        out.write(QStringLiteral("%1 Schecks nach '%2' geschrieben.\n").arg(run.RecordsSent()).arg(rest.at(1)).toUtf8());
        return 0;
    } catch (const Exception &error) {
        return fail(err, error.message());
    }
}
