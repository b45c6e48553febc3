// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the program writes, on a full disk, and every file it reads,
// when the name is taken by something that is no file: each write reports
// the full disk in German and leaves the old file and no temporary behind;
// each read of a FIFO or of a link to /dev/zero ends at once, with
// "... ist keine gewöhnliche Datei." where the reader reports anything.
#include "base/errors.h"
#include "dates/regional.h"
#include "legacy/conversion.h"
#include "legacy/csvexport.h"
#include "legacy/paradoxcheckbook.h"
#include "reportlib/listproject.h"
#include "reportlib/pagelist.h"
#include "reportui/previewwindow.h"
#include "shell/installation.h"
#include "shell/settings.h"
#include "store/checkbookfiles.h"
#include "tables/table.h"

#include "support/files.h"
#include "support/fulldisk.h"
#include "support/rawsqlite.h"
#include "support/wholeprogram.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace testsupport;

// Checks how the program's file code behaves when a write runs out of room and when a name to be
// read belongs to something other than a regular file. initTestCase fills two tables of cases,
// each entry holding closures that take a directory and return a text. The _data slots pass on
// just an index and the kind of fault; the test slots look the entry up, give it a fresh temporary
// directory and run it through runOnFullDisk or runInChild. The verdict rests on the returned text
// and, for writes, also on the directory's state before and after. A last test puts the whole
// program in front of a FIFO.
Q_DECLARE_METATYPE(FullDisk)

namespace {

// A list project that differs from the default one.
reportlib::TListProject changedProject()
{
    // Serves as the old content in the "list project" case, which then saves DefaultFor({}) over
    // it. The two must differ, or a save that replaced the file would leave the same bytes and
    // pass unnoticed.
    reportlib::TListProject project = reportlib::TListProject::DefaultFor({QStringLiteral("Nummer")});
    project.page.marginLeftMm = 31;
    return project;
}

// Gives three pages of 40 lines, 120 texts in all, so that the PDF and the recorded pages have a
// body to write.
reportlib::TPageList somePages()
{
    reportlib::TPageList pages;
    // The pages have to exist before the loop addresses them by index 0 to 2.
    pages.pages.resize(3);
    const int font = pages.fontIndex(reportlib::TFontSpec());
    for (int page = 0; page < 3; ++page) {
        for (int line = 0; line < 40; ++line)
            pages.addText(page, font, 20, 20 + 6 * line, QStringLiteral("Zeile %1 der Seite %2").arg(line).arg(page));
    }
    return pages;
}

QString fileIn(const QString &directory, const char *name)
{
    return QDir(directory).filePath(QString::fromUtf8(name));
}

// One writer of the program: what the directory holds before (setup), the
// write (work, returning its message, or "geschrieben"), the file it names.
struct Writer {
    // Labels the test row, together with the kind of full disk.
    const char *name;
    // A bare name without a directory: the test looks for it in the reported message.
    const char *file;
    std::function<void(const QString &)> setup;
    // Where the call inside hands back no message, "geschrieben" follows whenever that call
    // returns. Such a case can pass only if the failure leaves the closure as an exception and
    // reaches the run's result that way.
    std::function<QString(const QString &)> work;
};

// What a reader made of an odd file, or what it reported.
struct Reader {
    const char *name;
    // The name under which the test places the FIFO or the link, after setup has run.
    const char *file;
    // May be empty, and must leave the name in file free, because mkfifo and symlink both fail on
    // a name that exists.
    std::function<void(const QString &)> setup; // the other files
    std::function<QString(const QString &)> read;
    QString expected; // a part of what read returns
};

} // namespace

class TestFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_outside;
    // Paths inside m_outside, set by initTestCase. The closures that capture this read them when
    // they run, not when the tables are built.
    QString m_checkbook, m_pdf, m_pages, m_seed;
    // Test rows refer to entries by index, so both tables must stay as they are once the rows have
    // been made.
    std::vector<Writer> m_writers;
    std::vector<Reader> m_readers;

private Q_SLOTS:
    // Qt Test runs this before any _data slot, which is why those can already loop over the two
    // tables. A failed check in here ends the run before the first case.
    void initTestCase()
    {
        // The locale is named instead of taken from the machine, so the outcome does not depend on
        // where the tests run.
        SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
        // What the writers read lies outside the full disk.
        m_checkbook = m_outside.filePath(QStringLiteral("buch"));
        // One check type and one check give the CSV export something to write.
        makeCheckbook(m_checkbook, {QStringLiteral("Scheck")}, {QStringLiteral("'2026-01-05', 1, 'Miete', 'Nein', 500, 1")});
        m_pdf = m_outside.filePath(QStringLiteral("vorschau.pdf"));
        m_pages = m_outside.filePath(QStringLiteral("vorschau.seiten"));
        const reportlib::TPageList pages = somePages();
        // The PDF and the recorded pages come from the same list, since the preview window is
        // later given both as one document.
        QVERIFY(reportlib::WritePdf(pages, m_pdf));
        QVERIFY(pages.writeFile(m_pages));
        m_seed = m_outside.filePath(QStringLiteral("share"));
        QVERIFY(QDir().mkpath(m_seed));
        // The single file in the seed directory is the one the last writer names, so its copy is
        // what has to run out of room.
        writeFile(QDir(m_seed).filePath(QStringLiteral("SCHECK.lst")), QByteArray(20000, 'p'));

        // Makes a setup that writes one old file. The bytes are captured by value and name points
        // to a string literal, so the closure stays valid after initTestCase has returned.
        const auto old = [](const char *name, const QByteArray &bytes) {
            return [name, bytes](const QString &dir) { writeFile(fileIn(dir, name), bytes); };
        };
        m_writers = {
            {"list project", "SCHECK.lst", old("SCHECK.lst", reportlib::SerializeListProject(changedProject())),
             [](const QString &dir) {
                 QString message;
                 const bool saved = reportlib::SaveListProject(reportlib::TListProject::DefaultFor({}),
                                                               fileIn(dir, "SCHECK.lst"), &message);
                 return saved ? QStringLiteral("geschrieben") : message;
             }},
            {"preview PDF", "SCHECK.pdf", old("SCHECK.pdf", "%PDF-1.4 alt"),
             [](const QString &dir) {
                 QString message;
                 return reportlib::WritePdf(somePages(), fileIn(dir, "SCHECK.pdf"), &message) ? QStringLiteral("geschrieben")
                                                                                               : message;
             }},
            {"recorded pages", "SCHECK.seiten", old("SCHECK.seiten", "alt"),
             [](const QString &dir) {
                 QString message;
                 return somePages().writeFile(fileIn(dir, "SCHECK.seiten"), &message) ? QStringLiteral("geschrieben")
                                                                                       : message;
             }},
            {"preview saved as", "Kopie.pdf", old("Kopie.pdf", "%PDF-1.4 alt"),
             [this](const QString &dir) {
                 // The window's sources lie outside the full disk, so the copy made by saveAs is
                 // the write under test.
                 reportlib::TPreviewWindow preview(nullptr, m_pdf, m_pages, QStringLiteral("SCHECK.lst"));
                 QString message;
                 return preview.saveAs(fileIn(dir, "Kopie.pdf"), &message) ? QStringLiteral("geschrieben") : message;
             }},
            {"CSV export", "Schecks.csv", old("Schecks.csv", "alt"),
             [this](const QString &dir) {
                 ExportChecksCsv(m_checkbook, QStringLiteral("Ausstelldatum"), fileIn(dir, "Schecks.csv"));
                 return QStringLiteral("geschrieben");
             }},
            {"settings file", "TALVERO.CFG", old("TALVERO.CFG", "/alt\r\n1\r\n1\r\n-6\r\n"),
             [](const QString &dir) {
                 AppState state;
                 state.programDirectory = dir;
                 // The new directory differs from the "/alt" in the old file, so a rewritten file
                 // would show in the comparison.
                 WriteSettings(state, QStringLiteral("/ein/neues/Verzeichnis"));
                 return QStringLiteral("geschrieben");
             }},
            {"new table", "SCHECK.DB", [](const QString &dir) { CreateDefaultCheckbook(dir); },
             [](const QString &dir) {
                 // Setup has already created a SCHECK.DB here, so CreateTable works on a name that
                 // is taken, and the earlier table must survive its failure.
                 TTable table(QStringLiteral("Neu"));
                 table.SetDatabaseName(dir);
                 table.SetTableName(ScheckFileName());
                 table.FieldDefs = ScheckFieldDefs();
                 table.IndexDefs = ScheckIndexDefs();
                 table.CreateTable();
                 return QStringLiteral("geschrieben");
             }},
            {"conversion", "SCHECK.DB", [](const QString &dir) { QVERIFY(pxw::writeOldCheckbook(dir)); },
             [](const QString &dir) {
                 // The backup directory lies inside the full one, so backup and converted tables
                 // compete for the same room.
                 ConvertCheckbook(dir, fileIn(dir, "Sicherung"));
                 return QStringLiteral("geschrieben");
             }},
            {"user's program directory", "SCHECK.lst", [](const QString &) {},
             [this](const QString &dir) {
                 ProgramLayout layout;
                 layout.mode = ProgramMode::Installed;
                 layout.programDirectory = dir;
                 layout.settingsDirectory = dir;
                 layout.filesDirectory = m_seed;
                 // Setup leaves the directory empty, so after the failed copy it must be empty
                 // again. The failures come back as a list and are joined to give one text to
                 // search.
                 const QStringList failures = PrepareProgramDirectory(layout);
                 return failures.isEmpty() ? QStringLiteral("geschrieben") : failures.join(u'\n');
             }},
        };

        // Makes a read that opens the named table. "geöffnet" is returned only if Open comes back
        // normally, and it contains neither expected message, so an opened table fails the case.
        const auto openTable = [](const char *name) {
            return [name](const QString &dir) {
                TTable table(QStringLiteral("T"));
                table.SetDatabaseName(dir);
                table.SetTableName(QString::fromUtf8(name));
                table.Open();
                return QStringLiteral("geöffnet");
            };
        };
        m_readers = {
            {"settings file", "TALVERO.CFG", {},
             [](const QString &dir) {
                 AppState state;
                 state.programDirectory = dir;
                 // ReadSettings hands back no message here, so a value set beforehand serves as
                 // the probe: it must still be there after the odd file was met.
                 state.checkbookDirectory = QStringLiteral("/vorher");
                 ReadSettings(state);
                 return state.checkbookDirectory;
             },
             QStringLiteral("/vorher")},
            {"list project", "SCHECK.lst", {},
             [](const QString &dir) { return reportlib::LoadListProject(fileIn(dir, "SCHECK.lst")).message; },
             QStringLiteral("SCHECK.lst' ist keine gewöhnliche Datei.")},
            {"list project saved over it", "SCHECK.lst", {},
             [](const QString &dir) {
                 QString message;
                 reportlib::SaveListProject(changedProject(), fileIn(dir, "SCHECK.lst"), &message);
                 return message + (QFileInfo(fileIn(dir, "SCHECK.lst")).isFile() ? QStringLiteral(" ersetzt") : QString());
             },
             QStringLiteral("an ihrer Stelle steht keine gewöhnliche Datei")},
            {"check type table", "SCHECKAR.DB", {}, openTable("SCHECKAR.DB"),
             QStringLiteral("SCHECKAR.DB' ist keine gewöhnliche Datei.")},
            {"check table", "SCHECK.DB", {}, openTable("SCHECK.DB"), QStringLiteral("SCHECK.DB' ist keine gewöhnliche Datei.")},
            {"Paradox table beside a good one", "SCHECK.DB",
             [](const QString &dir) { writeFile(fileIn(dir, "SCHECKAR.DB"), pxw::oldTypes()); },
             [](const QString &dir) {
                 // Setup supplies a good SCHECKAR.DB and the odd file takes the place of
                 // SCHECK.DB, so the conversion meets one readable table and one that is not.
                 ConvertCheckbook(dir, fileIn(dir, "Sicherung"));
                 return QStringLiteral("umgewandelt");
             },
             QStringLiteral("SCHECK.DB' ist keine gewöhnliche Datei.")},
            {"table file of a Paradox table", "SCHECK.PX",
             [](const QString &dir) { QVERIFY(pxw::writeOldCheckbook(dir)); },
             [](const QString &dir) {
                 ConvertCheckbook(dir, fileIn(dir, "Sicherung"));
                 return QStringLiteral("umgewandelt");
             },
             QStringLiteral("SCHECK.PX' ist keine gewöhnliche Datei.")},
            {"write test of a new checkbook's directory", "DIRTST.TST", {},
             [](const QString &dir) {
                 const bool writable = MakeCheckbookDirectory(dir);
                 return QStringLiteral("%1, %2").arg(writable ? QStringLiteral("beschreibbar") : QStringLiteral("nicht beschreibbar"),
                                                     QFileInfo::exists(fileIn(dir, "DIRTST.TST")) ? QStringLiteral("übrig")
                                                                                                   : QStringLiteral("fort"));
             },
             QStringLiteral("beschreibbar, fort")},
            {"regional settings", "intl.ini", {},
             [](const QString &dir) {
                 // No message is looked at here; the case asks that the call ends and still yields
                 // the German date format.
                 return ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), fileIn(dir, "intl.ini"))
                     .shortDateFormat;
             },
             QStringLiteral("dd.MM.yyyy")},
            {"recorded pages", "SCHECK.seiten", {},
             [](const QString &dir) {
                 reportlib::TPageList recorded;
                 QString message;
                 recorded.readFile(fileIn(dir, "SCHECK.seiten"), &message);
                 return message;
             },
             QStringLiteral("keine gewöhnliche Datei")},
        };
    }

    void writeOnAFullDisk_data()
    {
        // The row carries an index because the closures are no type that Qt's test data can hold
        // without being registered.
        QTest::addColumn<int>("writer");
        QTest::addColumn<FullDisk>("how");
        for (int i = 0; i < int(m_writers.size()); ++i) {
            // Two rows for each writer: nine writers give 18 rows.
            QTest::addRow("%s, small file system", m_writers[i].name) << i << FullDisk::SmallFileSystem;
            QTest::addRow("%s, file size limit", m_writers[i].name) << i << FullDisk::FileSizeLimit;
        }
    }
    // The write fails with the full disk named, and the directory holds
    // what it held: the old file whole, no temporary, no half copy.
    void writeOnAFullDisk()
    {
        QFETCH(int, writer);
        QFETCH(FullDisk, how);
        const Writer &w = m_writers[size_t(writer)];
        QTemporaryDir dir;
        const FullDiskRun run = runOnFullDisk(how, dir.path(), w.setup, w.work);
        // Asked first, so that a machine which cannot provide this kind of full disk skips the row
        // instead of failing it.
        if (!run.skipped.isEmpty())
            QSKIP(qPrintable(run.skipped));
        // Trouble with the run itself is kept apart from the writer's own message, which is
        // checked next.
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        // Both parts are needed: the reason alone would not tell the user which file was not
        // written.
        QVERIFY2(run.result.contains(QStringLiteral("Datenträger ist voll")) && run.result.contains(QString::fromUtf8(w.file)),
                 qPrintable(run.result));
        QCOMPARE(run.changed, QStringList());
        QCOMPARE(run.after, run.before);
    }

    void oddFileRead_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("odd");
        for (int i = 0; i < int(m_readers.size()); ++i) {
            // Ten readers with two kinds of odd file give 20 rows.
            QTest::addRow("%s, FIFO", m_readers[i].name) << i << QStringLiteral("FIFO");
            QTest::addRow("%s, link to /dev/zero", m_readers[i].name) << i << QStringLiteral("/dev/zero");
        }
    }
    // A FIFO would block the open (no writer ever comes), /dev/zero would
    // be read until memory runs out; in a child process, so that a reader
    // that does either is stopped after a few seconds.
    void oddFileRead()
    {
        QFETCH(int, reader);
        QFETCH(QString, odd);
        const Reader &r = m_readers[size_t(reader)];
        QTemporaryDir dir;
        // Calling an empty std::function throws, and several readers have no setup.
        if (r.setup)
            r.setup(dir.path());
        const QByteArray path = QFile::encodeName(fileIn(dir.path(), r.file));
        if (odd == QStringLiteral("FIFO"))
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else
            QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        // The closure may capture by reference because the child's outcome is back before r and
        // dir go out of scope. The text crosses as UTF-8 bytes; the limit is 5000 ms.
        const ChildRun run = runInChild([&] { return r.read(dir.path()).toUtf8(); }, 5000);
        // Checked before the output, which means nothing if the reader was stopped.
        QVERIFY2(run.ended, "the reader did not end within 5 s");
        const QString result = QString::fromUtf8(run.output);
        QVERIFY2(result.contains(r.expected), qPrintable(result));
    }

    // The whole program on a checkbook whose type table is a FIFO: the
    // start ends with the message, the program stays usable.
    void programStartsOnAFifo()
    {
        WholeProgram p;
        const QString types = QDir(p.programDirectory).filePath(QStringLiteral("SCHECKAR.DB"));
        // mkfifo fails on an existing name, so the real table has to go first. The result of
        // remove needs no check, as the next line fails if the file is still there.
        QFile::remove(types);
        QCOMPARE(::mkfifo(QFile::encodeName(types).constData(), 0600), 0);
        p.start();
        // The texts of all boxes are joined, so the message is found whichever box shows it, and a
        // failure prints every text.
        QVERIFY2(p.boxTexts().join(u'\n').contains(QStringLiteral("SCHECKAR.DB' ist keine gewöhnliche Datei.")),
                 qPrintable(p.boxTexts().join(u'\n')));
    }
};

// Supplies main with the application object that the preview window and the whole program need
// before they can be built.
QTEST_MAIN(TestFiles)
#include "tst_files.moc"
