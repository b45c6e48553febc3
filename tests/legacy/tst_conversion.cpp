// SPDX-License-Identifier: GPL-3.0-or-later
// Converting a Paradox checkbook: the backup, both new tables row by row,
// the report, a failure at every step (also a full disk and a directory
// without write access) leaving the directory as it was, the mixed
// checkbook, and the command for scripts.
#include "legacy/commands.h"
#include "legacy/conversion.h"
#include "legacy/paradoxcheckbook.h"

#include "base/clock.h"
#include "base/errors.h"
#include "dates/regional.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "support/files.h"
#include "support/rawsqlite.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pxw;
using testsupport::rawRows;

namespace {

// The one instant on which the expected names in this test rest. backupOf spells the same instant
// out by hand as 2026-12-20-090507, so the two have to change together.
const QDateTime Moment(QDate(2026, 12, 20), QTime(9, 5, 7));

// Gives the folder name that BackupFolderFor is expected to return for Moment while that name is
// still free. It is written out as a literal instead of formatted from Moment, so a change of the
// program's format shows up as a failure.
QString backupOf(const QString &directory)
{
    return QDir(directory).filePath(QStringLiteral("Paradox-Sicherung-2026-12-20-090507"));
}

// Runs work in a child process (with its own limits or user) and returns
// its exit code; -1 when it did not end normally.
template <class Work>
int inChild(Work work)
{
    // The child works on a copy of the memory. What work writes into variables captured by
    // reference stays in the child, so the exit code is the one value that comes back from it;
    // changes on disk are seen by both.
    const pid_t pid = ::fork();
    // The child leaves through _exit in this branch. That skips the destructors, so its copy of a
    // QTemporaryDir does not delete the directory the parent is about to check, and it does not go
    // on running the remaining tests.
    if (pid == 0) {
        int code = 3;
        try {
            code = work();
        } catch (...) {
            // An exception has to end here: past this point it would unwind into the child's copy
            // of the test framework.
            code = 4;
        }
        ::_exit(code);
    }
    int status = 0;
    // The order matters: waitpid with a pid of -1 would wait for whatever child there is, so a
    // failed fork is sorted out first. WIFEXITED is false for a child killed by a signal, and the
    // exit status has a meaning only after that check.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// 0 converted, 1 refused with the conversion's message, 2 another error.
int convertCode(const QString &directory)
{
    // Turns the outcome into a number because an exit code is what inChild can carry out of a
    // child process. The words searched for are those with which ConvertCheckbook wraps a failure
    // under way; a refusal such as "nicht im Paradox-Format" lacks them and gives 2.
    try {
        ConvertCheckbook(directory, backupOf(directory));
        return 0;
    } catch (const Exception &e) {
        return e.message().contains(QStringLiteral("ist fehlgeschlagen")) ? 1 : 2;
    }
}

} // namespace

// The tests build their checkbooks in temporary directories of their own and so do not depend on
// one another; what they share is the clock and the regional settings from initTestCase. The
// failure tests take a snapshot, which maps file names to contents, let the conversion fail and
// compare with a second snapshot. Functions ending in _data supply the rows for the test of the
// same name.
class TestConversion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the other slots. Both settings hold for the whole process, and
    // children made by fork inherit them.
    void initTestCase()
    {
        // The clock stands still at Moment, so code that asks it for the time gets the same answer
        // on each run.
        SetClock([] { return Moment; });
        // The locale is given explicitly, so the settings of the machine running the tests do not
        // decide the result.
        SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
    }

    void inspectsTheDirectory()
    {
        // Goes through the states a directory can be in: both tables Paradox, one of them
        // unreadable, both SQLite. In the last case the conversion has to refuse.
        QTemporaryDir dir;
        QVERIFY(writeOldCheckbook(dir.path()));
        CheckbookFormat f = InspectCheckbook(dir.path());
        QVERIFY(f.scheckParadox && f.scheckarParadox && !f.mixed());
        QCOMPARE(BackupFolderFor(dir.path(), Moment), backupOf(dir.path()));
        // Takes the name away, so that the next call has to move on to the suffix "-2". The first
        // call above made no folder itself, or this mkdir would fail.
        QVERIFY(QDir().mkdir(backupOf(dir.path())));
        QCOMPARE(BackupFolderFor(dir.path(), Moment), backupOf(dir.path()) + QStringLiteral("-2"));
        QCOMPARE(ConversionQuestion(f, QStringLiteral("/b/S")),
                 QStringLiteral("Das Scheckbuch in '%1' liegt im alten Paradox-Format vor. Soll es jetzt umgewandelt "
                                "werden? Die alten Dateien bleiben in '/b/S' erhalten.")
                     .arg(dir.path()));

        // Beside a file that is no table at all, the question is the plain one.
        QFile broken(QDir(dir.path()).filePath(QStringLiteral("SCHECKAR.DB")));
        // The file stays in place but shrinks to the six bytes of "kaputt", which is neither a
        // Paradox nor an SQLite table.
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("kaputt");
        broken.close();
        f = InspectCheckbook(dir.path());
        // One flag is set and the other is not, yet mixed() is false. A checkbook counts as mixed
        // when the second table is in the new format, not merely when it is no Paradox table.
        QVERIFY(f.scheckParadox && !f.scheckarParadox && !f.mixed());
        QVERIFY(ConversionQuestion(f, QStringLiteral("/b/S")).startsWith(QStringLiteral("Das Scheckbuch in")));

        QTemporaryDir fresh;
        CreateDefaultCheckbook(fresh.path());
        QVERIFY(!InspectCheckbook(fresh.path()).anyParadox());
        // QFAIL leaves the test function when the call returns normally, so the lines after the
        // try block are reached by way of the exception.
        try {
            ConvertCheckbook(fresh.path(), backupOf(fresh.path()));
            QFAIL("an SQLite checkbook was converted");
        } catch (const Exception &e) {
            QVERIFY(e.message().contains(QStringLiteral("nicht im Paradox-Format")));
        }
        // The refusal has to come before the backup folder is made, or each mistaken call would
        // leave an empty folder behind.
        QVERIFY(!QFileInfo::exists(backupOf(fresh.path())));
    }

    void convertsBothTables()
    {
        QTemporaryDir dir;
        QVERIFY(writeOldCheckbook(dir.path()));
        // Taken before the leftovers below are written. The backup is compared with this snapshot,
        // so leftovers copied into it would upset the count of files further down.
        const auto before = snapshot(dir.path());
        // What a conversion cut short left goes with this one.
        for (const char *left : {".SCHECK.DB-Umwandlung-AbC123", ".SCHECK.DB-Umwandlung-AbC123-journal",
                                 ".SCHECKAR.DB-Umwandlung-XyZ789"})
            testsupport::writeFile(QDir(dir.path()).filePath(QString::fromLatin1(left)), "übrig");
        const ConversionResult r = ConvertCheckbook(dir.path(), backupOf(dir.path()));

        // The backup: every file of both tables, byte for byte, and the report.
        const auto backup = snapshot(backupOf(dir.path()));
        // value() gives an empty content for a key that is missing, so a file left out of the
        // backup shows up here as a difference in content.
        for (auto it = before.begin(); it != before.end(); ++it)
            QCOMPARE(backup.value(it.key()), it.value());
        // The one file more is the report.
        QCOMPARE(backup.size(), before.size() + 1);
        // The saved report is UTF-8 and has the same text as the one returned to the caller.
        QCOMPARE(QString::fromUtf8(backup.value(ConversionReportFileName())), r.report);
        // Beside the new tables no file of the old ones, no temporary file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("SCHECK.DB"), QStringLiteral("SCHECKAR.DB")}));

        const QString checks = QDir(dir.path()).filePath(QStringLiteral("SCHECK.DB"));
        const QString types = QDir(dir.path()).filePath(QStringLiteral("SCHECKAR.DB"));
        // Sorting by rowid compares the rows in the order of their row numbers, so the expected
        // list also fixes the order in which the old records were written.
        QCOMPARE(rawRows(checks, QStringLiteral("SELECT * FROM Scheck ORDER BY rowid")), convertedChecks());
        QCOMPARE(rawRows(types, QStringLiteral("SELECT * FROM Scheckar ORDER BY Scheck_art")), convertedTypes());
        // SQLite stores a type with each value, not just with the column. An amount written as
        // text could look the same in the row comparison above, so the storage class is asked for
        // separately.
        QCOMPARE(rawRows(checks, QStringLiteral("SELECT typeof(Betrag) FROM Scheck WHERE Betrag IS NOT NULL LIMIT 1")),
                 QStringList{QStringLiteral("real")});
        // The counter stands above the old table's own: 9 was its next number.
        QCOMPARE(rawRows(types, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Scheckar'")),
                 QStringList{QStringLiteral("8")});

        // For both tables the numbers have to add up: a record read is either written or listed as
        // skipped. Here 5 read are 4 written and 1 skipped; in SCHECKAR.DB 5 read are 3 written
        // and 2 skipped.
        QCOMPARE(r.scheck.headerRows, 5u);
        QCOMPARE(r.scheck.rowsRead, 5);
        QCOMPARE(r.scheck.rowsWritten, 4);
        QCOMPARE(r.scheck.skipped, QStringList{QStringLiteral("Satz 5: Ausstelldatum liegt außerhalb der Jahre 1 bis 9999")});
        // A column whose type cannot be converted is reported once by name and does not count as a
        // skipped record: the checks themselves are still written.
        QCOMPARE(r.scheck.notTakenOver,
                 QStringList{QStringLiteral("'Notiz' (Typ M): Inhalte dieses Typs werden nicht übernommen")});
        QCOMPARE(r.scheck.codePage, 850);
        QCOMPARE(r.scheckar.rowsRead, 5);
        QCOMPARE(r.scheckar.rowsWritten, 3);
        // Of two records with the same number the later one is dropped, here record 4, whose
        // number 2 was already taken. The reason names both the record and the number.
        QCOMPARE(r.scheckar.skipped, (QStringList{QStringLiteral("Satz 3: Scheckart ohne Nummer"),
                                                  QStringLiteral("Satz 4: die Nummer 2 kommt doppelt vor")}));
        // Number 7 is used by a converted check but has no row in the type table. The check is
        // kept; its number is listed here and in the report, and ArtText(7) below gives
        // "unbekannt" for it.
        QCOMPARE(r.missingTypes, QList<int>{7});
        // Looks for single lines, so the rest of the report may change without breaking the test.
        // On a failure the whole report is printed.
        for (const QString &line : {QStringLiteral("SCHECK.DB (Paradox 4.x):"), QStringLiteral("  Codepage: 850"),
                                    QStringLiteral("  Sätze laut Kopf: 5"), QStringLiteral("  Sätze übernommen: 4"),
                                    QStringLiteral("in SCHECKAR.DB fehlen (Anzeige \"unbekannt\"): 7")})
            QVERIFY2(r.report.contains(line), qPrintable(r.report));

        // The store binds the converted checkbook.
        Checkbook book;
        // Opens the result with the program's own class, not with raw SQL, to show that the new
        // files have the structure it expects. 4 is the number of checks written above.
        book.BindCheckbook(dir.path());
        QCOMPARE(book.Hauptfenster.Tbl_Scheck.RecordCount(), 4);
        QCOMPARE(book.ArtText(2), QStringLiteral("Überweisung"));
        QCOMPARE(book.ArtText(0), QStringLiteral("Scheck"));
        QCOMPARE(book.ArtText(7), QStringLiteral("unbekannt"));
        // Closes the tables while their directory still exists; dir removes it when the function
        // ends.
        book.CloseCheckbookDatasets();
    }

    // A failure at any step puts everything back as it was.
    void failureLeavesTheDirectoryAsItWas_data()
    {
        // The step travels as an int, a type that a QTest column takes without further
        // registration, and the callback compares it as an int again.
        QTest::addColumn<int>("step");
        QTest::newRow("after the backup") << int(ConversionStep::BackupMade);
        QTest::newRow("after building the tables") << int(ConversionStep::TablesBuilt);
        QTest::newRow("after the report") << int(ConversionStep::ReportWritten);
        QTest::newRow("between the two renames") << int(ConversionStep::FirstRenamed);
        QTest::newRow("after both renames") << int(ConversionStep::BothRenamed);
    }
    void failureLeavesTheDirectoryAsItWas()
    {
        QFETCH(int, step);
        QTemporaryDir dir;
        QVERIFY(writeOldCheckbook(dir.path()));
        const auto before = snapshot(dir.path());
        try {
            // ConvertCheckbook calls the function at each step it reaches. An exception thrown
            // from it takes the same way out as a real failure at that point, which makes the gap
            // between the two renames testable.
            ConvertCheckbook(dir.path(), backupOf(dir.path()), [step](ConversionStep at) {
                if (int(at) == step)
                    throw EInOutError(QStringLiteral("Testfehler."));
            });
            QFAIL("the conversion went through");
        } catch (const Exception &e) {
            // The text of the inner error has to stand in the middle of the message, between the
            // sentence naming the directory and the one about the old files. This checks the
            // wording; the snapshot below checks that it is true.
            QCOMPARE(e.message(), QStringLiteral("Die Umwandlung des Scheckbuchs in '%1' ist fehlgeschlagen. Testfehler. "
                                                 "Die alten Dateien sind unverändert.")
                                      .arg(dir.path()));
        }
        // Equal snapshots mean the same file names with the same contents, so a temporary file
        // left over would be noticed as well as a changed table.
        QCOMPARE(snapshot(dir.path()), before);
        // And the conversion goes through afterwards.
        ConvertCheckbook(dir.path(), backupOf(dir.path()));
    }

    // A full disk at any size: each limit either converts or leaves the
    // directory as it was; some fail after the backup is made.
    void fullDiskLeavesTheDirectoryAsItWas()
    {
        // The counters guard against a test that proves nothing: if the limits no longer hit the
        // conversion, or no longer let it through, the checks after the loop fail.
        int failures = 0;
        int failuresAfterBackup = 0;
        bool converted = false;
        // RLIMIT_FSIZE bounds the size of a single file, not the sum of them. Rising limits
        // therefore stop the conversion at different files, from the first byte written up to 1
        // MiB, where there is room for both tables.
        for (rlim_t limit : {rlim_t(0), rlim_t(20), rlim_t(3000), rlim_t(5000), rlim_t(6200), rlim_t(9000),
                             rlim_t(13000), rlim_t(17000), rlim_t(40000), rlim_t(1 << 20)}) {
            QTemporaryDir dir;
            QVERIFY(writeOldCheckbook(dir.path()));
            const auto before = snapshot(dir.path());
            // The limit is set in a child because it holds for the whole process, and an ordinary
            // user cannot raise a lowered hard limit again. The old checkbook is written before
            // that, without a limit.
            const int code = inChild([&] {
                // By default this signal ends the process. When it is ignored, the write that goes
                // too far fails with an error instead, and the conversion can clean up as it would
                // on a full disk.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit rl{limit, limit};
                if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
                    return 5;
                return convertCode(dir.path());
            });
            // Other codes are failures of the test: 2 for a wrong message, 4 for a foreign
            // exception, 5 for a limit that could not be set, -1 for a child that was killed.
            QVERIFY2(code == 0 || code == 1, qPrintable(QStringLiteral("limit %1: exit %2").arg(limit).arg(code)));
            if (code == 1) {
                ++failures;
                QCOMPARE(snapshot(dir.path()), before);
                // A limit above the size of the old SCHECK.DB lets the copy of that file through,
                // so the failure came later. The file has a header of 2048 bytes and 4 blocks of
                // 1024, in all 6144 bytes: limit 5000 does not count here, limit 6200 does.
                if (limit > rlim_t(oldChecks().size()))
                    ++failuresAfterBackup;
            } else {
                converted = true;
                // Success under a limit has to mean the full result, not a table cut short.
                QCOMPARE(rawRows(QDir(dir.path()).filePath(QStringLiteral("SCHECK.DB")),
                                 QStringLiteral("SELECT * FROM Scheck ORDER BY rowid")),
                         convertedChecks());
            }
        }
        QVERIFY(failures >= 3);
        QVERIFY(failuresAfterBackup >= 1);
        QVERIFY(converted);
    }

    void readOnlyDirectoryLeavesItAsItWas()
    {
        QTemporaryDir dir;
        QVERIFY(writeOldCheckbook(dir.path()));
        const auto before = snapshot(dir.path());
        QString message;
        int code;
        // Permission bits do not hold root back, so the two cases need different ways to make the
        // directory unwritable.
        if (::geteuid() == 0) {
            // Root writes anywhere: the conversion runs as the user nobody,
            // who may read the checkbook but not write into its directory.
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
            code = inChild([&] {
                // The group goes first: once the user is changed, the process no longer has the
                // right to change its group. In a child the change does not touch the test itself,
                // which still has to remove the directory.
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    return 5;
                return convertCode(dir.path());
            });
        } else {
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
            // Keeps the code and compares it later, so that the write permission is restored
            // first. A failing comparison leaves the function at once, and the temporary directory
            // could then not be emptied.
            code = convertCode(dir.path());
            ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        }
        // 1 and not 2: the lack of permission has to arrive as the conversion's own message, not
        // as a bare file error.
        QCOMPARE(code, 1);
        QCOMPARE(snapshot(dir.path()), before);
    }

    // One table already in SQLite, the other still Paradox: the question
    // says so, and only the Paradox one is converted.
    void mixedCheckbook()
    {
        QTemporaryDir dir;
        CreateDefaultCheckbook(dir.path());
        const QString checks = QDir(dir.path()).filePath(QStringLiteral("SCHECK.DB"));
        // The type number 9 has no row in SCHECKAR.DB and has to turn up in missingTypes at the
        // end of the test, although this check is stored in the SQLite table.
        testsupport::rawExec(checks, QStringLiteral("INSERT INTO Scheck (Schecknummer, Scheck_art) VALUES (1, 9)"));
        // Read after the insert, since the later comparisons are byte for byte.
        const QByteArray sqliteChecks = testsupport::readFile(checks);
        QFile types(QDir(dir.path()).filePath(QStringLiteral("SCHECKAR.DB")));
        // Replaces the SQLite type table just created with the bytes of a Paradox one under the
        // same name. The format is thus told by the content, not by the name.
        QVERIFY(types.open(QIODevice::WriteOnly | QIODevice::Truncate));
        types.write(oldTypes());
        types.close();

        const CheckbookFormat f = InspectCheckbook(dir.path());
        QVERIFY(f.mixed());
        QVERIFY(ConversionQuestion(f, QStringLiteral("/b")).contains(
            QStringLiteral("liegt SCHECKAR.DB noch im alten Paradox-Format vor, SCHECK.DB schon im neuen Format. Soll "
                           "SCHECKAR.DB jetzt umgewandelt werden?")));
        const ConversionResult r = ConvertCheckbook(dir.path(), backupOf(dir.path()));
        // SCHECK.DB must not even be rewritten with equal rows, hence the comparison of bytes. The
        // backup still receives a copy of it, so that it holds the checkbook complete.
        QCOMPARE(testsupport::readFile(checks), sqliteChecks);
        QCOMPARE(testsupport::readFile(QDir(backupOf(dir.path())).filePath(QStringLiteral("SCHECK.DB"))), sqliteChecks);
        QVERIFY(!r.scheck.converted);
        QVERIFY(r.report.contains(QStringLiteral("SCHECK.DB: keine Paradox-Tabelle, bleibt unverändert.")));
        QCOMPARE(rawRows(types.fileName(), QStringLiteral("SELECT * FROM Scheckar ORDER BY Scheck_art")), convertedTypes());
        QCOMPARE(r.missingTypes, QList<int>{9});
        // After converting the one table nothing is left to convert.
        QVERIFY(!InspectCheckbook(dir.path()).anyParadox());
    }

    void damagedTable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray checks = oldChecks();
        // One block of 1024 bytes is cut off the end. The header still speaks of 4 blocks, and the
        // file holds 3.
        QTest::newRow("truncated") << "SCHECK.DB" << checks.left(checks.size() - 1024)
                                   << QStringLiteral("der Kopf nennt 4 Blöcke, die Datei hält 3");
        // The blocks begin at 0x800, that is after 2048 bytes. With 4 blocks of 1024 and 100 bytes
        // of junk the message names 6144 - 2048 + 100 = 4196 bytes, which 1024 does not divide.
        QTest::newRow("trailing junk") << "SCHECK.DB" << checks + QByteArray(100, 'j')
                                       << QStringLiteral("nach dem Kopf folgen %1 Bytes, keine ganze Zahl von Blöcken zu 1024 Bytes")
                                              .arg(checks.size() - 0x800 + 100);
        // Here the length does divide evenly, so the remainder gives nothing away. The damage
        // shows in the count: 5 blocks where the header names 4.
        QTest::newRow("a block of junk") << "SCHECK.DB" << checks + QByteArray(1024, 'j')
                                         << QStringLiteral("nach den 4 Blöcken, die der Kopf nennt, folgen noch 1024 Bytes");
        // A copy of its own; writing to it leaves checks as it is.
        QByteArray header = checks;
        // Byte 5 of the header holds the block size in KiB, as the expected message shows: 7 is
        // read as 7 KiB and refused.
        header[5] = 7;
        QTest::newRow("broken header") << "SCHECK.DB" << header << QStringLiteral("die Blockgröße 7 KiB ist unbekannt");
        QTest::newRow("the type table, a text")
            << "SCHECKAR.DB" << QByteArray("kaputt") << QStringLiteral("die Datei ist mit 6 Bytes kürzer als der Kopf einer Tabelle");
    }
    // A table file that is neither SQLite nor a readable Paradox table
    // fails the whole conversion before anything is written: exit 1 with
    // the file and the reason, the directory as it was.
    void damagedTable()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(writeOldCheckbook(dir.path()));
        const QString path = QDir(dir.path()).filePath(file);
        testsupport::writeFile(path, bytes);
        // Taken after the damage is done: the damaged file too has to stay exactly as it was
        // found.
        const auto before = snapshot(dir.path());
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        // Goes through the command instead of ConvertCheckbook, so the exit code and the split
        // between the two outputs are tested along with the message.
        QCOMPARE(RunCommand({QStringLiteral("--convert"), dir.path()}, out, err), 1);
        QCOMPARE(out.data(), QByteArray());
        const QString message = QString::fromUtf8(err.data());
        // Both values are filled in by one call of arg, so a percent sign in the path is not taken
        // for a placeholder.
        QVERIFY2(message.contains(QStringLiteral("Die Datei '%1' ist beschädigt: %2.").arg(path, reason)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Die alten Dateien sind unverändert.")), qPrintable(message));
        QCOMPARE(snapshot(dir.path()), before);
    }

    void command_data()
    {
        // DIR and NEW stand for the old and the new checkbook, whose paths exist only once the
        // test runs; command() puts them in. The columns out and err hold a part of the expected
        // text, not the whole.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // The slash at the end is deliberate: a directory given that way has to work too.
        QTest::newRow("convert") << QStringList{QStringLiteral("--convert"), QStringLiteral("DIR/")} << 0
                                 << QStringLiteral("Sätze übernommen: 4") << QString();
        QTest::newRow("nothing to convert") << QStringList{QStringLiteral("--convert"), QStringLiteral("NEW")} << 1 << QString()
                                            << QStringLiteral("nichts umzuwandeln");
        QTest::newRow("no directory") << QStringList{QStringLiteral("--convert"), QStringLiteral("DIR/fehlt")} << 1
                                      << QString() << QStringLiteral("existiert nicht");
        QTest::newRow("no argument") << QStringList{QStringLiteral("--convert")} << 1 << QString() << QStringLiteral("Aufruf:");
        QTest::newRow("too many") << QStringList{QStringLiteral("--export-csv"), QStringLiteral("NEW"), QStringLiteral("a"),
                                                 QStringLiteral("b")}
                                  << 1 << QString() << QStringLiteral("Aufruf:");
        QTest::newRow("export of a Paradox checkbook")
            << QStringList{QStringLiteral("--export-csv"), QStringLiteral("DIR")} << 1 << QString()
            << QStringLiteral("talvero --convert");
        // Without a file name the CSV itself goes to the standard output, byte order mark
        // included; with one, as in the next row, a message with the count goes there instead.
        QTest::newRow("export to stdout") << QStringList{QStringLiteral("--export-csv"), QStringLiteral("NEW")} << 0
                                          << QStringLiteral("<BOM>Ausstelldatum;") << QString();
        QTest::newRow("export to a file") << QStringList{QStringLiteral("--export-csv"), QStringLiteral("NEW"),
                                                         QStringLiteral("NEW/s.csv")}
                                          << 0 << QStringLiteral("0 Schecks nach") << QString();
    }
    void command()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir old, fresh;
        QVERIFY(writeOldCheckbook(old.path()));
        CreateDefaultCheckbook(fresh.path());
        // QFETCH made a local copy of the list, so the replacement does not alter the data row.
        for (QString &a : arguments) {
            a.replace(QStringLiteral("DIR"), old.path());
            a.replace(QStringLiteral("NEW"), fresh.path());
        }
        QBuffer outBuffer, errBuffer;
        outBuffer.open(QIODevice::WriteOnly);
        errBuffer.open(QIODevice::WriteOnly);
        QCOMPARE(RunCommand(arguments, outBuffer, errBuffer), code);
        QString outText = QString::fromUtf8(outBuffer.data());
        // QString::fromUtf8 drops a byte order mark at the start, so it has to be looked for in
        // the bytes. The visible text put in its place lets the data row ask for it.
        if (outBuffer.data().startsWith("\xEF\xBB\xBF"))
            outText.prepend(QStringLiteral("<BOM>"));
        const QString errText = QString::fromUtf8(errBuffer.data());
        QVERIFY2(outText.contains(out) && (out.isEmpty() || !outText.isEmpty()), qPrintable(outText));
        // Every text contains the empty one, so contains() alone would pass for an unexpected
        // message. The second half demands that the error output is empty exactly when none is
        // expected.
        QVERIFY2(errText.contains(err) && (err.isEmpty() == errText.isEmpty()), qPrintable(errText));
    }
};

// Runs without a display, as no widget is needed. The moc file is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConversion)
#include "tst_conversion.moc"
