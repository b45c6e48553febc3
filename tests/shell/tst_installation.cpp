// SPDX-License-Identifier: GPL-3.0-or-later
// The mode rule, the per-user directories of an installed program and the
// copies a user's directory receives; the settings file in its own
// directory.
#include "shell/installation.h"
#include "shell/settings.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>

using namespace testsupport;

namespace {

// Missing parents are made too and an existing directory counts as success, so "prefix/bin" and
// "prefix/share" can be listed together. QVERIFY2 returns only from this helper: a failure is
// recorded, but the calling test runs on.
void makeDir(const QString &path)
{
    QVERIFY2(QDir().mkpath(path), qPrintable(path));
}

QStringList names(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *name : list)
        result << QString::fromUtf8(name);
    return result;
}

// Turns the mode into text, so that the data rows can hold it as a QString and a failed QCOMPARE
// prints a readable name. Any value other than Installed comes out as "program directory".
QString modeName(ProgramMode mode)
{
    return mode == ProgramMode::Installed ? QStringLiteral("installed") : QStringLiteral("program directory");
}

} // namespace

class TestInstallation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Layouts under a temporary root; the compiled-in binary directory is
    // root/compiled/bin (a symbolic link to root/prefix/bin in one case).
    void mode_data()
    {
        QTest::addColumn<QStringList>("dirs");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("exeDir");
        QTest::addColumn<bool>("compiledBinIsLink");
        QTest::addColumn<QString>("expectedMode");
        QTest::addColumn<QString>("expectedFiles");

        const QString installed = QStringLiteral("installed");
        const QString portable = QStringLiteral("program directory");
        // The directories in each row are relative to the temporary root. Here compiled/bin does
        // not exist at all; the program counts as installed because ../share/talvero, seen from
        // prefix/bin, is a directory.
        QTest::newRow("share/talvero beside bin") << names({"prefix/bin", "prefix/share/talvero"}) << QStringList{}
                                                  << "prefix/bin" << false << installed << "prefix/share/talvero";
        QTest::newRow("in the compiled-in bin, files there")
            << names({"compiled/bin", "compiled/share/talvero"}) << QStringList{} << "compiled/bin" << false
            << installed << "compiled/share/talvero";
        // Running from the compiled-in binary directory is enough for the installed mode, even
        // with no share directory on disk. The expected files directory is then the compiled-in
        // one, although it does not exist.
        QTest::newRow("in the compiled-in bin without files beside")
            << names({"compiled/bin"}) << QStringList{} << "compiled/bin" << false << installed
            << "compiled/share/talvero";
        // The program's path is prefix/bin and the compiled-in one is compiled/bin, so comparing
        // the two as text would not match; the link has to be resolved. No prefix/share/talvero
        // exists, so the files are expected at the compiled-in place.
        QTest::newRow("compiled-in bin reached through a link")
            << names({"prefix/bin"}) << QStringList{} << "prefix/bin" << true << installed
            << "compiled/share/talvero";
        QTest::newRow("portable copy with its files") << names({"portable"})
                                                      << names({"portable/SCHECK.DB", "portable/TALVERO.HLP"})
                                                      << "portable" << false << portable << "portable";
        // The path ../share/talvero exists here but is a plain file. A mere test for existence
        // would wrongly choose the installed mode.
        QTest::newRow("a file named share/talvero is no install")
            << names({"prefix/bin", "prefix/share"}) << names({"prefix/share/talvero"}) << "prefix/bin"
            << false << portable << "prefix/bin";
        QTest::newRow("build tree") << names({"build/talvero", "build/installed-checkbook"}) << QStringList{}
                                    << "build/talvero" << false << portable << "build/talvero";
    }
    void mode()
    {
        QFETCH(QStringList, dirs);
        QFETCH(QStringList, files);
        QFETCH(QString, exeDir);
        QFETCH(bool, compiledBinIsLink);
        QFETCH(QString, expectedMode);
        QFETCH(QString, expectedFiles);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir r(root.path());
        for (const QString &d : dirs)
            makeDir(r.filePath(d));
        for (const QString &f : files)
            writeFile(r.filePath(f), "x");
        if (compiledBinIsLink) {
            // Only the parent is made, because the link itself becomes compiled/bin and
            // QFile::link fails when that name is already taken. Its first argument is the target,
            // the second the name of the link.
            makeDir(r.filePath(QStringLiteral("compiled")));
            QVERIFY(QFile::link(r.filePath(exeDir), r.filePath(QStringLiteral("compiled/bin"))));
        }
        // The third path is relative to the directory of the program: from prefix/bin it leads to
        // prefix/share/talvero. The first two are absolute and lie under the temporary root, so a
        // real installation on the machine plays no part.
        const InstallPaths paths{r.filePath(QStringLiteral("compiled/bin")),
                                 r.filePath(QStringLiteral("compiled/share/talvero")),
                                 QStringLiteral("../share/talvero")};
        // The two empty strings stand for unset XDG directories, which gives the defaults below
        // home that the installed rows are checked against.
        const UserEnvironment env{r.filePath(QStringLiteral("home")), QString(), QString()};

        const ProgramLayout layout = LayoutFor(r.filePath(exeDir), paths, env);
        QCOMPARE(modeName(layout.mode), expectedMode);
        // The files directory may still hold the ".." of the relative path, as in
        // prefix/bin/../share/talvero, so it is cleaned before the comparison.
        QCOMPARE(QDir::cleanPath(layout.filesDirectory), r.filePath(expectedFiles));
        // An installed program keeps data and settings in two separate directories of the user;
        // otherwise both stay beside the program, whatever home is.
        if (layout.mode == ProgramMode::Installed) {
            QCOMPARE(layout.programDirectory, r.filePath(QStringLiteral("home/.local/share/talvero")));
            QCOMPARE(layout.settingsDirectory, r.filePath(QStringLiteral("home/.config/talvero")));
        } else {
            QCOMPARE(layout.programDirectory, r.filePath(exeDir));
            QCOMPARE(layout.settingsDirectory, r.filePath(exeDir));
        }
    }

    void xdgDirectories_data()
    {
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("expectedData");
        QTest::addColumn<QString>("expectedConfig");
        // The test passes the home directory with a slash at its end, "/home/jörg/", and expects
        // no double slash in the result. In the next row "/konfig/" likewise loses its last slash.
        QTest::newRow("unset") << "" << "" << "/home/jörg/.local/share" << "/home/jörg/.config";
        QTest::newRow("absolute") << "/daten" << "/konfig/" << "/daten" << "/konfig";
        // A relative path is invalid by the XDG rules and ignored.
        QTest::newRow("relative ignored") << "daten" << "./konfig" << "/home/jörg/.local/share"
                                          << "/home/jörg/.config";
    }
    void xdgDirectories()
    {
        QFETCH(QString, dataHome);
        QFETCH(QString, configHome);
        QFETCH(QString, expectedData);
        QFETCH(QString, expectedConfig);
        const UserEnvironment env{QString::fromUtf8("/home/jörg/"), dataHome, configHome};
        // The expected path is brought to composed form, with ö as a single code point, while the
        // result is compared just as it is returned.
        QCOMPARE(XdgDataHome(env), expectedData.normalized(QString::NormalizationForm_C));
        QCOMPARE(XdgConfigHome(env), expectedConfig.normalized(QString::NormalizationForm_C));
    }

    // Only what the user lacks is copied, in any case of its name, never
    // over a file; the copies are the user's to write; a second start adds
    // nothing and keeps the user's changes.
    void seeding()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir r(root.path());
        ProgramLayout layout;
        layout.mode = ProgramMode::Installed;
        layout.filesDirectory = r.filePath(QStringLiteral("share/talvero"));
        layout.programDirectory = r.filePath(QStringLiteral("home/.local/share/talvero"));
        layout.settingsDirectory = r.filePath(QStringLiteral("home/.config/talvero"));
        makeDir(layout.filesDirectory);
        makeDir(layout.programDirectory);
        const QDir share(layout.filesDirectory);
        const QDir user(layout.programDirectory);
        writeFile(share.filePath(QStringLiteral("SCHECK.DB")), "leeres Scheckbuch");
        writeFile(share.filePath(QStringLiteral("SCHECKAR.DB")), "Scheckarten");
        writeFile(share.filePath(QStringLiteral("SCHECK.lst")), "Berichtsprojekt");
        writeFile(share.filePath(QStringLiteral("TALVERO.HLP")), "Hilfe");
        // A plain copy takes over the permissions of its source. With this file read-only for
        // everyone, the check for WriteOwner below fails unless the copy is made writable
        // afterwards.
        QVERIFY(QFile::setPermissions(share.filePath(QStringLiteral("SCHECKAR.DB")),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // The name differs from SCHECK.DB only in case. On a file system that tells case apart
        // both could exist side by side, so an exact lookup would add an empty checkbook next to
        // the user's own.
        writeFile(user.filePath(QStringLiteral("scheck.db")), "Schecks des Benutzers");

        // The returned list holds the failures; an empty one means that everything needed is in
        // place.
        QCOMPARE(PrepareProgramDirectory(layout), QStringList());
        QCOMPARE(readFile(user.filePath(QStringLiteral("scheck.db"))), QByteArray("Schecks des Benutzers"));
        QCOMPARE(readFile(user.filePath(QStringLiteral("SCHECKAR.DB"))), QByteArray("Scheckarten"));
        QCOMPARE(readFile(user.filePath(QStringLiteral("SCHECK.lst"))), QByteArray("Berichtsprojekt"));
        QVERIFY(QFileInfo(user.filePath(QStringLiteral("SCHECKAR.DB"))).permissions() & QFile::WriteOwner);
        // The help is read in place, nothing else is left behind.
        QStringList present = user.entryList(QDir::Files | QDir::Hidden);
        // Sorting by code units gives a fixed order: '.' comes before 'A', so SCHECK.lst precedes
        // SCHECKAR.DB, and capitals come before small letters, so scheck.db is last.
        present.sort();
        QCOMPARE(present,
                 (QStringList{QStringLiteral("SCHECK.lst"), QStringLiteral("SCHECKAR.DB"), QStringLiteral("scheck.db")}));
        QVERIFY(QFileInfo(layout.settingsDirectory).isDir());

        // The user's version now differs from the shared one, so a second run that copied again
        // would show up in the content, and one that added a file in the count of three.
        writeFile(user.filePath(QStringLiteral("SCHECK.lst")), "eigenes Projekt");
        QCOMPARE(PrepareProgramDirectory(layout), QStringList());
        QCOMPARE(readFile(user.filePath(QStringLiteral("SCHECK.lst"))), QByteArray("eigenes Projekt"));
        QCOMPARE(user.entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void newDirectoriesArePrivate()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir r(root.path());
        ProgramLayout layout;
        layout.mode = ProgramMode::Installed;
        layout.filesDirectory = r.filePath(QStringLiteral("share/talvero"));
        layout.programDirectory = r.filePath(QStringLiteral("home/.local/share/talvero"));
        layout.settingsDirectory = r.filePath(QStringLiteral("home/.config/talvero"));
        // Home is made beforehand with ordinary permissions and is not checked below. The rule
        // covers directories which the call itself creates, including .local, a mere parent on the
        // way.
        makeDir(r.filePath(QStringLiteral("home")));
        // No files to copy (a share directory without them) is no failure.
        QCOMPARE(PrepareProgramDirectory(layout), QStringList());
        // On Unix, Qt reports the rights of the owner and, separately, those of the current user.
        // The test owns the directories, so both sets appear, and the exact comparison also rules
        // out any right for group or others.
        const auto privateOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
            | QFile::WriteUser | QFile::ExeUser;
        for (const QString &d : {QStringLiteral("home/.local"), QStringLiteral("home/.local/share/talvero"),
                                 QStringLiteral("home/.config/talvero")})
            QCOMPARE(QFileInfo(r.filePath(d)).permissions(), privateOnly);
    }

    void failuresAreReportedAndNothingIsReplaced()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir r(root.path());
        ProgramLayout layout;
        layout.mode = ProgramMode::Installed;
        layout.filesDirectory = r.filePath(QStringLiteral("share"));
        makeDir(layout.filesDirectory);
        writeFile(r.filePath(QStringLiteral("share/SCHECK.DB")), "leer");
        // A file where the user's directory should be.
        writeFile(r.filePath(QStringLiteral("blockiert")), "Datei des Benutzers");
        layout.programDirectory = r.filePath(QStringLiteral("blockiert"));
        // This path lies below a plain file, so it cannot be created either. Each of the two
        // directories fails for its own reason.
        layout.settingsDirectory = r.filePath(QStringLiteral("blockiert/einstellungen"));
        const QStringList failures = PrepareProgramDirectory(layout);
        // Exactly two messages are expected, so the file that could not be copied adds no third. A
        // wrong size ends the test here, before at(1) is reached. The order counts: the message on
        // the personal program directory must come second.
        QCOMPARE(failures.size(), 2);
        QVERIFY2(failures.at(1).contains(QStringLiteral("persönliche Programmverzeichnis")), qPrintable(failures.at(1)));
        QCOMPARE(readFile(r.filePath(QStringLiteral("blockiert"))), QByteArray("Datei des Benutzers"));
    }

    void programDirectoryModeWritesNothing()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        ProgramLayout layout;
        // The mode is left at the default of ProgramLayout, on which this test rests. SCHECK.DB
        // lies ready in the files directory, so an installed layout would have something to copy.
        layout.programDirectory = layout.settingsDirectory = root.filePath(QStringLiteral("fehlt"));
        layout.filesDirectory = root.path();
        writeFile(root.filePath(QStringLiteral("SCHECK.DB")), "leer");
        QCOMPARE(PrepareProgramDirectory(layout), QStringList());
        QVERIFY(!QFileInfo::exists(layout.programDirectory));
    }

    // TALVERO.CFG is read from and written to the settings directory; the
    // program directory is left alone.
    void settingsInTheirOwnDirectory()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        AppState s;
        s.programDirectory = s.checkbookDirectory = root.filePath(QStringLiteral("daten"));
        s.settingsDirectory = root.filePath(QStringLiteral("konfig"));
        makeDir(s.programDirectory);
        makeDir(s.settingsDirectory);
        // The two files disagree in the path and in the third line, so reading the wrong one shows
        // at once. The second line holds the toolbar and the third the navigator, with 0 for
        // hidden.
        writeFile(root.filePath(QStringLiteral("daten/TALVERO.CFG")), "/falsch\r\n0\r\n0\r\n0\r\n");
        writeFile(root.filePath(QStringLiteral("konfig/talvero.cfg")), "/richtig\r\n0\r\n1\r\n-6\r\n");
        ReadSettings(s);
        QCOMPARE(s.checkbookDirectory, QStringLiteral("/richtig"));
        QCOMPARE(s.toolbarShown, false);
        QCOMPARE(s.navigatorShown, true);
        s.toolbarShown = true;
        // The path written is the argument, not s.checkbookDirectory, which is still "/richtig".
        // Only the first two lines change, the toolbar from 0 to 1; -6 passes through unchanged.
        // The existing lower-case file must be the one rewritten.
        WriteSettings(s, QStringLiteral("/neu"));
        QCOMPARE(readFile(root.filePath(QStringLiteral("konfig/talvero.cfg"))), QByteArray("/neu\r\n1\r\n1\r\n-6\r\n"));
        QCOMPARE(readFile(root.filePath(QStringLiteral("daten/TALVERO.CFG"))), QByteArray("/falsch\r\n0\r\n0\r\n0\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
