// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of the two script commands.
#include "legacy/commands.h"

#include "legacy/conversion.h"
#include "legacy/csvexport.h"
#include "legacy/servercopy.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/filenames.h"
#include "dates/regional.h"
#include "tables/serverlocation.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

const char *const Usage = "Aufruf: talvero --convert VERZEICHNIS\n"
                          "       talvero --export-csv VERZEICHNIS|VERBINDUNG [DATEI]\n"
                          "       talvero --copy-to-server VERZEICHNIS VERBINDUNG\n";

int fail(QIODevice &err, const QString &message)
{
    err.write(QStringLiteral("talvero: %1\n").arg(message).toUtf8());
    return 1;
}

QString withoutTrailingSlash(QString directory)
{
    while (directory.size() > 1 && directory.endsWith(u'/'))
        directory.chop(1);
    return directory;
}

// talvero --copy-to-server DIR CONNECTION: the directory checkbook into a
// server database that holds none yet, all or nothing.
int copyToServer(const QStringList &arguments, QIODevice &out, QIODevice &err)
{
    if (arguments.size() != 3) {
        err.write(Usage);
        return 1;
    }
    const QString directory = withoutTrailingSlash(arguments.at(1));
    try {
        const ServerCopyResult copied = CopyCheckbookToServer(directory, arguments.at(2));
        out.write(QStringLiteral("%1 Schecks und %2 Scheckarten nach %3 kopiert.\n")
                      .arg(copied.checks)
                      .arg(copied.types)
                      .arg(ServerLocationForDisplay(arguments.at(2)))
                      .toUtf8());
        return 0;
    } catch (const Exception &error) {
        return fail(err, error.message());
    }
}

} // namespace

int RunTalveroCommand(int argc, char *argv[], const std::function<QString()> &programDirectory)
{
    QCoreApplication app(argc, argv);
    const QString intl = FindFileNoCase(programDirectory(), QStringLiteral("intl.ini"));
    SetRegionalSettings(ReadRegionalSettings(QLocale::system(), intl));
    QFile out, err;
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly))
        return 1;
    return RunCommand(app.arguments().mid(1), out, err);
}

int RunCommand(const QStringList &arguments, QIODevice &out, QIODevice &err)
{
    const QString command = arguments.value(0);
    if (command == QStringLiteral("--copy-to-server"))
        return copyToServer(arguments, out, err);
    const bool convert = command == QStringLiteral("--convert");
    const bool export_ = command == QStringLiteral("--export-csv");
    if ((!convert && !export_) || arguments.size() < 2 || arguments.size() > (convert ? 2 : 3)) {
        err.write(Usage);
        return 1;
    }
    // A connection text in place of the directory reads the server's checkbook.
    const bool server = export_ && IsServerLocation(arguments.at(1));
    const QString directory = server ? NormalizedServerLocation(arguments.at(1)) : withoutTrailingSlash(arguments.at(1));
    if (server && !ServerLocationProblem(directory).isEmpty())
        return fail(err, ServerLocationProblem(directory));
    if (!server && !QFileInfo(directory).isDir())
        return fail(err, QStringLiteral("Das Verzeichnis '%1' existiert nicht.").arg(directory));
    try {
        if (convert) {
            // A damaged table file is reported by the conversion itself.
            const CheckbookFormat format = InspectCheckbook(directory);
            if (!format.anyParadox() && format.damage().isEmpty())
                return fail(err, QStringLiteral("Das Scheckbuch in '%1' liegt nicht im Paradox-Format vor; es gibt "
                                                "nichts umzuwandeln.")
                                     .arg(directory));
            const ConversionResult result = ConvertCheckbook(directory, BackupFolderFor(directory, CurrentDateTime()));
            out.write(result.report.toUtf8());
            return 0;
        }
        // The register's order when it opens: by issue date.
        const QString order = QStringLiteral("Ausstelldatum");
        // Values that are no numbers go out as stored, and are listed: on
        // the standard output after the count, or on the error output when
        // the standard output carries the file.
        QStringList notNumbers;
        if (arguments.size() == 3) {
            const int checks = ExportChecksCsv(directory, order, arguments.at(2), &notNumbers);
            out.write(QStringLiteral("%1 Schecks nach '%2' geschrieben.\n").arg(checks).arg(arguments.at(2)).toUtf8());
            if (!notNumbers.isEmpty())
                out.write((NotNumbersReport(notNumbers, notNumbers.size()) + u'\n').toUtf8());
        } else {
            out.write(ChecksAsCsv(directory, order, nullptr, &notNumbers));
            if (!notNumbers.isEmpty())
                err.write((NotNumbersReport(notNumbers, notNumbers.size()) + u'\n').toUtf8());
        }
        return 0;
    } catch (const Exception &error) {
        return fail(err, error.message());
    }
}
