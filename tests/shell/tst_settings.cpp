// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: what each file content gives at start-up, the round
// trip, and a failed write that keeps the old file.
#include "base/errors.h"
#include "shell/settings.h"

#include "support/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace testsupport;

namespace {

// The state after the start-up defaults, before the file is read.
AppState startState(const QString &programDirectory)
{
    // The toolbar, navigator and colour keep the values AppState itself starts with; the tests
    // below expect true, true and -6 wherever the file does not set them.
    AppState s;
    s.programDirectory = programDirectory;
    s.checkbookDirectory = programDirectory;
    return s;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programDirectory_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nested") << "/opt/talvero/talvero" << "/opt/talvero";
        QTest::newRow("root directory keeps its slash") << "/talvero" << "/";
        QTest::newRow("umlaut") << QString::fromUtf8("/home/jörg/Schecks/talvero") << QString::fromUtf8("/home/jörg/Schecks");
    }
    void programDirectory()
    {
        QFETCH(QString, exe);
        QFETCH(QString, expected);
        QCOMPARE(ProgramDirectoryOf(exe), expected);
        // With "/" as the program directory, simply joining it to a file name with a slash would
        // give "//" at the front.
        AppState root = startState(ProgramDirectoryOf(exe));
        QVERIFY(!SettingsFilePath(root).contains(QStringLiteral("//")));
    }

    // SetProgramDirectory takes the directory from the running application and makes it the
    // checkbook directory too, which is the state ReadSettings starts from.
    void runningExecutable()
    {
        AppState s;
        SetProgramDirectory(s);
        QCOMPARE(s.programDirectory, QCoreApplication::applicationDirPath());
        QCOMPARE(s.checkbookDirectory, s.programDirectory);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("directory"); // "=" stands for the program directory
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<bool>("navigator");
        QTest::addColumn<int>("colour");

        QTest::newRow("four lines as written") << QByteArray("/home/anna/Scheck/1997\r\n1\r\n0\r\n12632256\r\n")
                                                << "/home/anna/Scheck/1997" << true << false << 12632256;
        QTest::newRow("line ends of one LF") << QByteArray("/a\n0\n1\n8421504\n") << "/a" << false << true << 8421504;
        QTest::newRow("word yes stops after line 1") << QByteArray("/a\r\nyes\r\n0\r\n8421504\r\n")
                                                      << "/a" << true << true << -6;
        // Any number other than 0 counts as on, here 2 and -1.
        QTest::newRow("2 and -1 with a leading space are on") << QByteArray("/a\r\n2\r\n -1\r\n-6\r\n")
                                                               << "/a" << true << true << -6;
        QTest::newRow("plus sign after spaces, a tab is no space")
            << QByteArray("/a\r\n  +0\r\n\t0\r\n8421504\r\n") << "/a" << false << true << -6;
        QTest::newRow("trailing space is a failure") << QByteArray("/a\r\n0 \r\n0\r\n8421504\r\n")
                                                      << "/a" << true << true << -6;
        QTest::newRow("failure on line 3 keeps line 2") << QByteArray("/a\r\n0\r\nx\r\n8421504\r\n")
                                                         << "/a" << false << true << -6;
        QTest::newRow("three lines give colour 0") << QByteArray("/a\r\n1\r\n1\r\n") << "/a" << true << true << 0;
        QTest::newRow("line 4 not a number gives 0") << QByteArray("/a\r\n1\r\n1\r\nhell\r\n") << "/a" << true << true << 0;
        QTest::newRow("line 4 after blank lines and tabs") << QByteArray("/a\r\n1\r\n1\r\n\r\n\t 8421504 rest\r\n")
                                                            << "/a" << true << true << 8421504;
        // The byte 0x1a ends the input, so the number behind it is not seen. The literal is split
        // there because the digits would otherwise join the hex escape.
        QTest::newRow("end-of-file mark before line 4") << QByteArray("/a\r\n1\r\n1\r\n\x1a" "8421504\r\n")
                                                         << "/a" << true << true << 0;
        // A dollar sign marks hexadecimal, also after a minus: -$1f is -31 and so on, $C0C0C0 is
        // 12632256.
        QTest::newRow("hexadecimal values") << QByteArray("/a\r\n$0\r\n-$1f\r\n$C0C0C0\r\n")
                                             << "/a" << false << true << 12632256;
        QTest::newRow("dollar without digits fails") << QByteArray("/a\r\n$\r\n1\r\n5\r\n") << "/a" << true << true << -6;
        QTest::newRow("sign without digits fails") << QByteArray("/a\r\n-\r\n1\r\n5\r\n") << "/a" << true << true << -6;
        QTest::newRow("beyond 32 bits fails") << QByteArray("/a\r\n2147483648\r\n0\r\n5\r\n") << "/a" << true << true << -6;
        // Written as a subtraction because the literal 2147483648 does not fit an int; the
        // expression would get a wider type than the column has.
        QTest::newRow("smallest 32-bit value") << QByteArray("/a\r\n1\r\n1\r\n-2147483648\r\n")
                                                << "/a" << true << true << -2147483647 - 1;
        // The token has 33 characters; the first 32 are 31 zeros and a 1, giving 1 where the whole
        // would give 11.
        QTest::newRow("token of line 4 is cut at 32") << QByteArray("/a\r\n1\r\n1\r\n000000000000000000000000000000011\r\n")
                                                       << "/a" << true << true << 1;
        // An empty file differs from a missing one: the directory is set to nothing, whereas
        // without a file it stays the program directory.
        QTest::newRow("empty file leaves an empty directory") << QByteArray() << "" << true << true << -6;
        QTest::newRow("a byte order mark starts no directory")
            << QByteArray("\xef\xbb\xbf/a\r\n1\r\n0\r\n-6\r\n") << "/a" << true << false << -6;
        QTest::newRow("a directory with a control character is none")
            << QByteArray("/a\tb\r\n1\r\n0\r\n-6\r\n") << "" << true << false << -6;
        QTest::newRow("UTF-8 directory") << QByteArray("/home/j\xc3\xb6rg/B\xc3\xbc" "cher\r\n1\r\n1\r\n-6\r\n")
                                          << QString::fromUtf8("/home/jörg/Bücher") << true << true << -6;
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, directory);
        QFETCH(bool, toolbar);
        QFETCH(bool, navigator);
        QFETCH(int, colour);
        QTemporaryDir dir;
        // startState sets no settings directory, so the file is looked for in the program
        // directory.
        writeFile(dir.filePath(QStringLiteral("TALVERO.CFG")), content);
        AppState s = startState(dir.path());
        ReadSettings(s);
        QCOMPARE(s.checkbookDirectory, directory == QStringLiteral("=") ? dir.path() : directory);
        QCOMPARE(s.toolbarShown, toolbar);
        QCOMPARE(s.navigatorShown, navigator);
        QCOMPARE(s.gridColour, colour);
    }

    void readEdges()
    {
        QTemporaryDir dir;
        AppState s = startState(dir.path());
        ReadSettings(s); // no file: nothing changes
        QCOMPARE(s.checkbookDirectory, dir.path());
        QCOMPARE(s.gridColour, -6);

        const QByteArray longLine(300, 'x');
        writeFile(dir.filePath(QStringLiteral("talvero.cfg")), "/" + longLine + "\r\n0\r\n0\r\n8421504\r\n");
        ReadSettings(s); // found whatever the case of its name
        QCOMPARE(s.checkbookDirectory, QString(u'/' + QString(254, u'x')));
        QCOMPARE(s.toolbarShown, false);
        QCOMPARE(s.gridColour, 8421504);
    }

    // Writes a state, checks the exact bytes, and reads them into a fresh state. The directory
    // comes from the argument of WriteSettings, not from the state, whose own checkbookDirectory
    // is still the temporary directory.
    void roundTrip()
    {
        QTemporaryDir dir;
        AppState s = startState(dir.path());
        s.toolbarShown = false;
        s.gridColour = 12632256;
        const QString directory = QString::fromUtf8("/home/jörg/Scheck 1997");
        WriteSettings(s, directory);
        QCOMPARE(readFile(dir.filePath(QStringLiteral("TALVERO.CFG"))),
                 QString(directory + QStringLiteral("\r\n0\r\n1\r\n12632256\r\n")).toUtf8());
        AppState back = startState(dir.path());
        ReadSettings(back);
        QCOMPARE(back.checkbookDirectory, directory);
        QCOMPARE(back.toolbarShown, false);
        QCOMPARE(back.navigatorShown, true);
        QCOMPARE(back.gridColour, 12632256);

        // A directory with a line break would be read as two lines: it is
        // written as none, and the lines after it stay in their places.
        WriteSettings(s, QStringLiteral("/zwei\nZeilen"));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("TALVERO.CFG"))), QByteArray("\r\n0\r\n1\r\n12632256\r\n"));

        // A directory whose name begins with the character of a byte order
        // mark keeps it, although the reader takes a mark off the file.
        const QString marked = QChar(0xfeff) + QStringLiteral("/a");
        WriteSettings(s, marked);
        // back still holds the directory of the first trip, so the comparison cannot pass unless
        // this read sets a new one.
        ReadSettings(back);
        QCOMPARE(back.checkbookDirectory, marked);
    }

    // Makes WriteSettings fail twice, first by a file size limit and then by a missing directory.
    // Both must arrive as EInOutError, and after the first the old file must be unchanged.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TALVERO.CFG"));
        const QByteArray old("/alt\r\n1\r\n1\r\n-6\r\n");
        writeFile(path, old);
        AppState s = startState(dir.path());

        // A file size limit makes the write fail as a full disk would, for
        // root as well as for a user.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // The default action of SIGXFSZ ends the process; ignored, the write past the limit
        // returns an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered, so it can be raised again without privileges. The new
        // directory alone has 24 characters, well over 8 bytes.
        small.rlim_cur = 8;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The outcome is only noted here and checked later: a failed QVERIFY returns at once and
        // would leave the limit in force for the whole process.
        bool raised = false;
        try {
            WriteSettings(s, QStringLiteral("/ein/viel/zu/langer/pfad"));
        } catch (const EInOutError &e) {
            raised = e.message().contains(path);
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(raised);
        QCOMPARE(readFile(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("TALVERO.CFG")});

        // WriteSettings does not create missing directories; it reports them with the same
        // exception type.
        s.programDirectory = dir.filePath(QStringLiteral("fehlt/nicht/da"));
        QVERIFY_THROWS_EXCEPTION(EInOutError, WriteSettings(s, QStringLiteral("/x")));
    }
};

// A QCoreApplication is enough, and runningExecutable needs one for applicationDirPath.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
