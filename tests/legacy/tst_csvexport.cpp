// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV export: a table of tricky checks written and read back with a
// CSV parser of the test's own, the order of the register, the regional
// decimal separator, and the atomic write.
#include "legacy/commands.h"
#include "legacy/csvexport.h"
#include "legacy/paradoxcheckbook.h"

#include "base/errors.h"
#include "dates/regional.h"
#include "store/checkbookfiles.h"
#include "support/files.h"
#include "support/rawsqlite.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// RFC 4180 with ";" and CR LF: records of fields; a field in quotes may hold
// anything, a doubled quote is one quote. Fails the test on a bare line
// feed or a stray quote.
QList<QStringList> parseCsv(const QString &text, bool *wellFormed)
{
    *wellFormed = true;
    // Fields are gathered in field, moved to record at a semicolon, and record is moved here at a
    // CR LF. Damage does not stop the loop; it clears wellFormed, and the caller has to look at
    // that before trusting the records.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // quoted says that the position is inside the quotes; wasQuoted stays set after the closing
    // quote until the field ends. The second one is needed to notice text between a closing quote
    // and the next separator.
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // Looks one character ahead: two quotes in a row are one quote of the value, a
                // single one closes the field. The input "a""b" gives a"b. The extra step of i
                // keeps the second quote from being read again.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            // Quotes may open a field but not begin in its middle, so a"b without outer quotes is
            // malformed.
            if (!field.isEmpty() || wasQuoted)
                *wellFormed = false;
            quoted = wasQuoted = true;
        } else if (c == u';') {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // Reached only outside quotes; a CR LF inside them was already added to the field
            // above. The line end closes the last field, which has no semicolon after it, and then
            // the record.
            record << field;
            records << record;
            record.clear();
            field.clear();
            wasQuoted = false;
            // Skips the line feed, which would otherwise be taken for a bare one on the next
            // round.
            ++i;
        } else if (c == u'\r' || c == u'\n' || wasQuoted) {
            *wellFormed = false;
        } else {
            field += c;
        }
    }
    if (quoted || !field.isEmpty() || !record.isEmpty())
        *wellFormed = false; // the last line lacks its CR LF
    return records;
}

// Fills a new checkbook with eight checks and returns its path. The directory belongs to the
// caller, and the checkbook lasts as long as dir does.
QString checkbookWithTrickyChecks(QTemporaryDir &dir)
{
    CreateDefaultCheckbook(dir.path());
    const QString file = QDir(dir.path()).filePath(QStringLiteral("SCHECK.DB"));
    // Each row carries a difficulty: quotes, semicolon, line break, umlauts, formula signs, NULL
    // in several columns, odd type numbers. Check 8 has the second earliest date, so that the
    // order by date and the order by number differ. char() supplies control characters inside the
    // SQL text.
    testsupport::rawExec(file, QStringLiteral(
        "INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, Scheck_art, Buchdatum) VALUES"
        " ('2026-01-05', 1, 'Er sagte \"hallo\"', 'Ja', 10.5, 1, '2026-01-06'),"
        " ('2026-01-06', 8, 'Miete; Mai', 'Nein', -12.3, 2, NULL),"
        " ('2026-01-07', 3, 'Zeile 1' || char(13, 10) || 'Zeile 2', 'Nein', 1234567.891, 3, NULL),"
        " ('2026-01-08', 4, 'Müßiggang Ärger', 'nein', 0, 0, NULL),"
        " ('2026-01-09', 5, '=1+1', 'Ja', NULL, 99, '2026-01-09'),"
        " (NULL, 6, '-5 Euro', '+Ja', 1, -3, NULL),"
        " ('2026-01-10', 7, '@SUMME(A1)', char(9) || 'Tab', 2, 65538, NULL),"
        " ('2026-01-11', NULL, char(13) || 'CR', '', 0.005, NULL, NULL)"));
    return dir.path();
}

} // namespace

// Tests the export from the inside out: first single fields and amounts, then whole checkbooks in
// memory, last the file on disk. All of it relies on the German settings from initTestCase; a test
// that changes them has to put them back.
class TestCsvExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sets the decimal comma for the whole process, which the expected amounts below are written
    // with.
    void initTestCase()
    {
        SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
    }

    // guard switches on the apostrophe put before a value that a spreadsheet would take for a
    // formula. The rows test this guard, the quoting, and both together.
    void fields_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("guard");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << QStringLiteral("Miete") << true << QStringLiteral("Miete");
        QTest::newRow("empty") << QString() << true << QString();
        QTest::newRow("quote") << QStringLiteral("a\"b") << true << QStringLiteral("\"a\"\"b\"");
        QTest::newRow("semicolon") << QStringLiteral("a;b") << true << QStringLiteral("\"a;b\"");
        QTest::newRow("line feed") << QStringLiteral("a\nb") << true << QStringLiteral("\"a\nb\"");
        // The separator is the semicolon, so a comma needs no quotes. This is what lets amounts
        // like 10,50 stand bare.
        QTest::newRow("comma stays") << QStringLiteral("a,b") << true << QStringLiteral("a,b");
        QTest::newRow("formula") << QStringLiteral("=1+1") << true << QStringLiteral("'=1+1");
        QTest::newRow("plus") << QStringLiteral("+49") << true << QStringLiteral("'+49");
        QTest::newRow("minus") << QStringLiteral("-5") << true << QStringLiteral("'-5");
        QTest::newRow("at") << QStringLiteral("@A1") << true << QStringLiteral("'@A1");
        QTest::newRow("tab") << QStringLiteral("\tx") << true << QStringLiteral("'\tx");
        // The apostrophe comes first and the quotes go around the result, so it stands inside
        // them. In the other order the spreadsheet would not find it at the start of the value.
        QTest::newRow("carriage return") << QStringLiteral("\rx") << true << QStringLiteral("\"'\rx\"");
        QTest::newRow("formula with semicolon") << QStringLiteral("=A1;B1") << true << QStringLiteral("\"'=A1;B1\"");
        // The guard looks at the first character; a sign further in starts no formula.
        QTest::newRow("inside is no formula") << QStringLiteral("a=b") << true << QStringLiteral("a=b");
        // Without the guard a minus stays in front. An apostrophe would turn a negative amount
        // into text that a spreadsheet cannot add up.
        QTest::newRow("amount unguarded") << QStringLiteral("-12,30") << false << QStringLiteral("-12,30");
    }
    void fields()
    {
        QFETCH(QString, value);
        QFETCH(bool, guard);
        QFETCH(QString, field);
        QCOMPARE(CsvField(value, guard), field);
    }

    // One number is expected in two notations, with the decimal comma and with the point; the
    // digits have to agree.
    void amounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("c");
        QTest::newRow("whole") << 750.0 << QStringLiteral("750,00") << QStringLiteral("750.00");
        QTest::newRow("negative") << -12.3 << QStringLiteral("-12,30") << QStringLiteral("-12.30");
        QTest::newRow("no thousands separator") << 1234567.891 << QStringLiteral("1234567,89") << QStringLiteral("1234567.89");
        // 0.125 can be held exactly in binary, so this is a true tie. It goes up to 0.13, whereas
        // rounding to the even digit would give 0.12.
        QTest::newRow("rounded up") << 0.125 << QStringLiteral("0,13") << QStringLiteral("0.13");
        // Rounding to two places leaves nothing but the sign, and -0,00 would look like a debt.
        QTest::newRow("no negative zero") << -0.001 << QStringLiteral("0,00") << QStringLiteral("0.00");
        // At this size a double no longer resolves cents, so the amount goes out in the short form
        // with an exponent instead of hundreds of digits that mean nothing.
        QTest::newRow("beyond exact cents") << 1e308 << QStringLiteral("1e+308") << QStringLiteral("1e+308");
        QTest::newRow("beyond exact cents, a fraction") << -1.5e20 << QStringLiteral("-1,5e+20") << QStringLiteral("-1.5e+20");
    }
    void amounts()
    {
        QFETCH(double, value);
        QFETCH(QString, german);
        QFETCH(QString, c);
        QCOMPARE(CsvAmount(value), german);
        // Settings built without a locale use the decimal point.
        SetRegionalSettings(RegionalSettings());
        const QString inC = CsvAmount(value);
        // Put back before the comparison, because a failing QCOMPARE leaves the function and the
        // tests after it would run with the point.
        SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
        QCOMPARE(inC, c);
    }

    void trickyChecksReadBack()
    {
        QTemporaryDir dir;
        checkbookWithTrickyChecks(dir);
        int checks = 0;
        const QByteArray bytes = ChecksAsCsv(dir.path(), QStringLiteral("Ausstelldatum"), &checks);
        QCOMPARE(checks, 8);
        // The literal is split after the mark on purpose: the A of Ausstelldatum is a hexadecimal
        // digit and would otherwise be read as part of the last escape.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "Ausstelldatum;Schecknummer;"));
        bool wellFormed = false;
        // The byte order mark is three bytes long and belongs to no field.
        const QList<QStringList> records = parseCsv(QString::fromUtf8(bytes.mid(3)), &wellFormed);
        QVERIFY(wellFormed);
        // The order is by date, with the check without a date first. Type 99 has no text and gives
        // "unbekannt"; 0, -3 and NULL give "Scheck"; 65538 is 65536 + 2 and shows the text of type
        // 2. A missing amount stays an empty field, while 0 becomes 0,00.
        const QList<QStringList> expected = {
            CsvColumns(),
            {QString(), QStringLiteral("6"), QStringLiteral("'-5 Euro"), QStringLiteral("'+Ja"), QStringLiteral("1,00"),
             QStringLiteral("Scheck"), QString()},
            {QStringLiteral("2026-01-05"), QStringLiteral("1"), QStringLiteral("Er sagte \"hallo\""), QStringLiteral("Ja"),
             QStringLiteral("10,50"), QStringLiteral("Scheck"), QStringLiteral("2026-01-06")},
            {QStringLiteral("2026-01-06"), QStringLiteral("8"), QStringLiteral("Miete; Mai"), QStringLiteral("Nein"),
             QStringLiteral("-12,30"), QStringLiteral("Barscheck"), QString()},
            {QStringLiteral("2026-01-07"), QStringLiteral("3"), QStringLiteral("Zeile 1\r\nZeile 2"), QStringLiteral("Nein"),
             QStringLiteral("1234567,89"), QStringLiteral("Verrechnungsscheck"), QString()},
            {QStringLiteral("2026-01-08"), QStringLiteral("4"), QStringLiteral("Müßiggang Ärger"), QStringLiteral("nein"),
             QStringLiteral("0,00"), QStringLiteral("Scheck"), QString()},
            {QStringLiteral("2026-01-09"), QStringLiteral("5"), QStringLiteral("'=1+1"), QStringLiteral("Ja"), QString(),
             QStringLiteral("unbekannt"), QStringLiteral("2026-01-09")},
            {QStringLiteral("2026-01-10"), QStringLiteral("7"), QStringLiteral("'@SUMME(A1)"), QStringLiteral("'\tTab"),
             QStringLiteral("2,00"), QStringLiteral("Barscheck"), QString()},
            {QStringLiteral("2026-01-11"), QString(), QStringLiteral("'\rCR"), QString(), QStringLiteral("0,01"),
             QStringLiteral("Scheck"), QString()},
        };
        // The number of records is settled first, so that the loop cannot reach past the end of
        // records.
        QCOMPARE(records.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(records[i], expected[i]);

        // By check number, the other order of the register.
        const QList<QStringList> byNumber =
            parseCsv(QString::fromUtf8(ChecksAsCsv(dir.path(), QStringLiteral("Schecknummer")).mid(3)), &wellFormed);
        // Collects the second column without the heading line. The check without a number comes
        // first, as the one without a date did above.
        QStringList numbers;
        for (const QStringList &r : byNumber.mid(1))
            numbers << r[1];
        QCOMPARE(numbers, (QStringList{QString(), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"),
                                       QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}));
    }

    // What another program stored that is no number goes out as stored:
    // the export never fails for one check, and lists what is no number.
    void foreignValues()
    {
        QTemporaryDir dir;
        CreateDefaultCheckbook(dir.path());
        // SQLite keeps text in a numeric column when it cannot be read as a number, which is how
        // 'abc' and '12,50' get in; -1e999 overflows to minus infinity. 9007199254740993 is 2^53 +
        // 1, which a double cannot hold, so a detour through one would change the last digit.
        testsupport::rawExec(QDir(dir.path()).filePath(QStringLiteral("SCHECK.DB")), QStringLiteral(
            "INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, Scheck_art) VALUES"
            " ('2026-01-01', 1e20, 'groß', 'Nein', 1, 1),"
            " ('2026-01-02', 2, 'Text', 'Nein', 'abc', 1),"
            " ('2026-01-03', 3, 'NaN', 'Nein', 'NaN', 1),"
            " ('2026-01-04', 4, 'riesig', 'Nein', 1e308, 1),"
            " ('2026-01-05', 5, 'unendlich', 'Nein', -1e999, 1),"
            " ('2026-01-06', 9007199254740993, 'Art als Text', 'Nein', 12.5, 'Bar'),"
            " ('garbage', 7, 'deutsch', 'Nein', '12,50', 2)"));
        int checks = 0;
        QStringList notNumbers;
        const QByteArray bytes = ChecksAsCsv(dir.path(), QStringLiteral("Ausstelldatum"), &checks, &notNumbers);
        QCOMPARE(checks, 7);
        bool wellFormed = false;
        const QList<QStringList> records = parseCsv(QString::fromUtf8(bytes.mid(3)), &wellFormed);
        QVERIFY(wellFormed);
        QStringList shown;
        // Picks date, number, amount and type, the columns where the foreign values stand.
        for (const QStringList &r : records.mid(1))
            shown << QStringList{r[0], r[1], r[4], r[5]}.join(u'|');
        QCOMPARE(shown, (QStringList{
                            QStringLiteral("2026-01-01|1e+20|1,00|Scheck"),
                            QStringLiteral("2026-01-02|2|abc|Scheck"),
                            QStringLiteral("2026-01-03|3|NaN|Scheck"),
                            QStringLiteral("2026-01-04|4|1e+308|Scheck"),
                            QStringLiteral("2026-01-05|5|-Inf|Scheck"),
                            QStringLiteral("2026-01-06|9007199254740993|12,50|unbekannt"),
                            QStringLiteral("garbage|7|12,50|Barscheck"),
                        }));
        // The amount '12,50' of record 7 is missing from this list: with the German settings it
        // reads as a number. 1e308 is huge but finite and is not listed either. The record numbers
        // follow the order of the export.
        QCOMPARE(notNumbers, (QStringList{
                                 QStringLiteral("Satz 2: Betrag „abc“ ist keine Zahl"),
                                 QStringLiteral("Satz 3: Betrag „NaN“ ist keine Zahl"),
                                 QStringLiteral("Satz 5: Betrag „-Inf“ ist keine Zahl"),
                                 QStringLiteral("Satz 6: Scheck_art „Bar“ ist keine Zahl"),
                             }));

        // The command lists them after its count.
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        const QString file = QDir(dir.path()).filePath(QStringLiteral("s.csv"));
        // Values that are no numbers do not make the export fail: the exit code stays 0, and the
        // notice goes to the standard output, not to the error output.
        QCOMPARE(RunCommand({QStringLiteral("--export-csv"), dir.path(), file}, out, err), 0);
        QCOMPARE(QString::fromUtf8(out.data()),
                 QStringLiteral("7 Schecks nach '%1' geschrieben.\nDiese Werte sind keine Zahlen; sie stehen so in der Datei, "
                                "wie sie gespeichert sind:\n%2.\n")
                     .arg(file, notNumbers.join(QStringLiteral(".\n"))));
        QCOMPARE(err.data(), QByteArray());
    }

    void paradoxCheckbookIsNamed()
    {
        QTemporaryDir dir;
        QVERIFY(pxw::writeOldCheckbook(dir.path()));
        // The export has to refuse with a message that names the old format, not with whatever
        // error SQLite gives for a file it cannot read.
        try {
            ChecksAsCsv(dir.path(), QStringLiteral("Ausstelldatum"));
            QFAIL("a Paradox checkbook was exported");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(QStringLiteral("alten Paradox-Format")), qPrintable(e.message()));
        }
    }

    void writesAtomically()
    {
        QTemporaryDir dir;
        checkbookWithTrickyChecks(dir);
        const QString file = QDir(dir.path()).filePath(QStringLiteral("Schecks.csv"));
        // The return value is the number of checks, without the heading line.
        QCOMPARE(ExportChecksCsv(dir.path(), QStringLiteral("Ausstelldatum"), file), 8);
        // The file and the text made in memory agree byte for byte, so what the tests above show
        // for ChecksAsCsv holds for the file too.
        QCOMPARE(testsupport::readFile(file), ChecksAsCsv(dir.path(), QStringLiteral("Ausstelldatum")));

        // What an export cut short left goes with the next one.
        testsupport::writeFile(QDir(dir.path()).filePath(QStringLiteral(".Schecks.csv.AbC123")), "halb");
        ExportChecksCsv(dir.path(), QStringLiteral("Ausstelldatum"), file);
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral(".Schecks.csv.AbC123"))));

        // A full disk leaves the old file whole and no temporary file behind.
        testsupport::writeFile(file, "alt");
        // Hidden files are listed as well, because the temporary file of an export begins with a
        // dot.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // A child process again, so that the size limit does not bind the test itself, which still
        // writes and compares files.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Ignored, the signal gives way to a failed write that the export can report;
            // otherwise it would end the child.
            std::signal(SIGXFSZ, SIG_IGN);
            // 100 bytes are less than the heading and eight checks need, so the write breaks off
            // in the middle of the text.
            const rlimit rl{100, 100};
            ::setrlimit(RLIMIT_FSIZE, &rl);
            // The outcome leaves as an exit code: 0 written, 1 the expected message, 2 another
            // one. The child ends by _exit in these cases, so its copy of dir does not remove the
            // directory.
            try {
                ExportChecksCsv(dir.path(), QStringLiteral("Ausstelldatum"), file);
            } catch (const Exception &e) {
                ::_exit(e.message() == QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: der Datenträger ist voll.")
                                           .arg(file)
                            ? 1
                            : 2);
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        // A child ended by a signal has no exit code, so this comes before the next line reads it.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
        // The old content is whole because the new text goes to a temporary file first and takes
        // over the name only when complete.
        QCOMPARE(testsupport::readFile(file), QByteArray("alt"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);

        // The directory "fehlt" does not exist. The export does not create it but says so in a
        // message of its own, distinct from the one for a full disk.
        const QString nowhere = QDir(dir.path()).filePath(QStringLiteral("fehlt/Schecks.csv"));
        try {
            ExportChecksCsv(dir.path(), QStringLiteral("Ausstelldatum"), nowhere);
            QFAIL("written into a missing directory");
        } catch (const Exception &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: das Verzeichnis existiert nicht.").arg(nowhere));
        }
    }
};

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
