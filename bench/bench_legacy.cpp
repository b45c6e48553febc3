// SPDX-License-Identifier: GPL-3.0-or-later
// Old and new formats on a checkbook of 100,000 checks: reading the Paradox
// table against a plain walk over its bytes; converting the checkbook
// against filling the same rows into SQLite straight through its C API; the
// CSV export against the raw read of the same rows.
#include "bench/benchcommon.h"
#include "legacy/conversion.h"
#include "legacy/csvexport.h"
#include "legacy/paradox.h"
#include "store/checkbookfiles.h"
#include "tests/legacy/paradoxwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <random>

using namespace bench;
using namespace pxw;

namespace {

// Builds a Paradox checkbook in memory once and runs three timings in turn: decoding its bytes,
// converting it from disk, and exporting a checkbook as CSV. The first two share the generated
// bytes, which writeFile puts into a new directory for each conversion; the export works on an
// SQLite checkbook filled separately. Each stage checks that its row count equals Checks before it
// reports, and ends the program with status 1 if not. The times themselves are only printed, with
// no limit set on them.
QByteArray paradoxChecks()
{
    const QList<Field> fields = {
        {"Ausstelldatum", 0x02, 4}, {"Schecknummer", 0x04, 4}, {"Verwendungszweck", 0x01, 60},
        {"Gebucht", 0x01, 10},      {"Betrag", 0x05, 8},       {"Scheck_art", 0x03, 2},
        {"Buchdatum", 0x02, 4},     {"Konto", 0x04, 4},
    };
    std::vector<std::vector<QByteArray>> rows;
    rows.reserve(Checks);
    std::mt19937 random(1997);
    for (int i = 0; i < Checks; ++i) {
        // Days stop at 28, so every combination of year, month and day is a valid date, February
        // included.
        const QDate date(1990 + static_cast<int>(random() % 30), 1 + static_cast<int>(random() % 12),
                         1 + static_cast<int>(random() % 28));
        const bool booked = random() % 3 != 0;
        // The values must follow the order of fields, and each must be encoded to the width given
        // there, such as 60 for the purpose and 4 for an empty date. The byte \x81 puts a
        // character outside ASCII into every purpose.
        rows.push_back({encDate(date), encLong(static_cast<qint32>(random() % 1000000)),
                        encAlpha("Verwendungszweck Nummer " + QByteArray::number(i) + " f\x81r den Monat", 60),
                        encAlpha(booked ? "Ja" : "Nein", 10), encDouble(static_cast<double>(random() % 100000) / 100.0),
                        encShort(1 + static_cast<int>(random() % 3)), booked ? encDate(date) : null(4), null(4)});
    }
    Options o;
    o.blockKiB = 4;
    return writeTable(fields, rows, o);
}

QByteArray paradoxTypes()
{
    Options o;
    o.fileType = 0;
    // The numbers 1 to 3 are the ones paradoxChecks draws for Scheck_art, so every check refers to
    // an existing type.
    return writeTable({{"Scheck_art", 0x16, 4}, {"Scheckart", 0x01, 40}},
                      {{encLong(1), encAlpha("Scheck", 40)}, {encLong(2), encAlpha("Barscheck", 40)},
                       {encLong(3), encAlpha("Verrechnungsscheck", 40)}},
                      o);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too. The file is closed when the function returns, so the
    // converter finds all its bytes on disk.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    volatile long long sink = 0;
    const QByteArray checks = paradoxChecks();
    const QByteArray types = paradoxTypes();
    std::printf("%d checks in a Paradox table of %lld bytes\n", Checks, static_cast<long long>(checks.size()));

    // Reading: every value decoded, against touching every record byte.
    {
        const double rawMs = best(5, [&] {
            long long s = 0;
            // Leaves out the first 0x800 = 2048 bytes of the table and adds up the rest, without
            // decoding anything.
            for (qsizetype i = 0x800; i < checks.size(); ++i)
                s += static_cast<unsigned char>(checks[i]);
            sink = sink + s;
        });
        size_t rows = 0;
        const double oursMs = best(5, [&] { rows = ReadParadoxTable(checks, QStringLiteral("SCHECK.DB")).rows.size(); });
        if (rows != static_cast<size_t>(Checks)) {
            std::fprintf(stderr, "read %zu rows\n", rows);
            return 1;
        }
        report("read a Paradox table of 100000 checks", oursMs, rawMs);
    }

    // Converting: backup, both tables, checks; against filling the rows into
    // an SQLite table in one transaction.
    {
        // Larger than any real time, so the first run always replaces it.
        double oursMs = 1e300, rawMs = 1e300;
        // The conversion works on the files in its directory, so each run needs newly written
        // ones. Preparing them outside best keeps that work out of the measured time, and std::min
        // then picks the fastest of the three runs.
        for (int run = 0; run < 3; ++run) {
            QTemporaryDir dir;
            writeFile(dir.filePath(QStringLiteral("SCHECK.DB")), checks);
            writeFile(dir.filePath(QStringLiteral("SCHECKAR.DB")), types);
            oursMs = std::min(oursMs, best(1, [&] {
                const ConversionResult r =
                    ConvertCheckbook(dir.path(), dir.filePath(QStringLiteral("Paradox-Sicherung")));
                if (r.scheck.rowsWritten != Checks) {
                    std::fprintf(stderr, "converted %d rows\n", r.scheck.rowsWritten);
                    // A return here would leave only the lambda, so the program is ended directly;
                    // the temporary directories are then not removed, as std::exit skips the
                    // destructors of local objects.
                    std::exit(1);
                }
            }));
            QTemporaryDir rawDir;
            // The empty checkbook is created before the timing starts, so the raw side measures
            // only the filling.
            CreateDefaultCheckbook(rawDir.path());
            rawMs = std::min(rawMs, best(1, [&] { fill(rawDir.filePath(ScheckFileName())); }));
        }
        report("convert a Paradox checkbook of 100000 checks", oursMs, rawMs);
    }

    // The CSV export, against reading the same rows raw.
    {
        QTemporaryDir dir;
        CreateDefaultCheckbook(dir.path());
        const QString file = dir.filePath(ScheckFileName());
        fill(file);
        sqlite3 *raw = rawOpen(file);
        const double rawMs = best(5, [&] { sink = sink + rawSelect(raw, "Ausstelldatum"); });
        // The raw connection is closed before the export is timed, so it cannot hold a lock on the
        // file meanwhile.
        sqlite3_close(raw);
        const QString csv = dir.filePath(QStringLiteral("Schecks.csv"));
        int exported = 0;
        // All five runs write to the same path, so every run after the first meets an existing
        // file; exported keeps the count of the last one.
        const double oursMs = best(5, [&] { exported = ExportChecksCsv(dir.path(), QStringLiteral("Ausstelldatum"), csv); });
        if (exported != Checks) {
            std::fprintf(stderr, "exported %d checks\n", exported);
            return 1;
        }
        report("export 100000 checks as CSV", oursMs, rawMs);
    }
    return 0;
}
