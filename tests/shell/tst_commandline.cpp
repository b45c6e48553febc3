// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as a script or a user in a terminal meets it: the built
// program run without any display, its exit status and what it writes, and
// the manual page that lists every option the usage lists.
#include "shell/commandline.h"
#include "store/checkbookfiles.h"

#include "support/rawsqlite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// The program with arguments, in an environment without a display of any
// kind: a QApplication there would abort.
Run runProgram(const QStringList &arguments, const QString &home)
{
    QProcess process;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TALVERO_EXECUTABLE), arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The options the usage lists ("--convert", "-h", ...).
QStringList usageOptions()
{
    QStringList options;
    static const QRegularExpression line(QStringLiteral("^  (-[^ ,\\n]+)(?:, (--[^ \\n]+))?"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(CommandLineUsage()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        options << m.captured(1);
        if (m.hasCaptured(2))
            options << m.captured(2);
    }
    return options;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // the beginning of standard output
        QTest::addColumn<QString>("err"); // the beginning of standard error
        const QString usage = QStringLiteral("Aufruf: talvero");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << usage << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << usage << QString();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                                   << QStringLiteral("Talvero " TALVERO_VERSION "\n") << QString();
        QTest::newRow("after the options Qt takes")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--style=Fusion"),
                           QStringLiteral("--version")}
            << 0 << QStringLiteral("Talvero ") << QString();
        QTest::newRow("an unknown option") << QStringList{QStringLiteral("--hilfe")} << 2 << QString()
                                           << QStringLiteral("talvero: unbekannte Option '--hilfe'\n\nAufruf: talvero");
        QTest::newRow("a single dash unknown") << QStringList{QStringLiteral("-x")} << 2 << QString()
                                               << QStringLiteral("talvero: unbekannte Option '-x'");
        QTest::newRow("a word") << QStringList{QStringLiteral("Scheckbuch")} << 2 << QString()
                                << QStringLiteral("talvero: unbekannte Option 'Scheckbuch'");
        QTest::newRow("a command for scripts") << QStringList{QStringLiteral("--export-csv"), QStringLiteral("BOOK")}
                                               << 0 << QStringLiteral("Ausstelldatum;") << QString();
    }
    void withoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        const QString book = home.filePath(QStringLiteral("Buch"));
        QVERIFY(QDir().mkpath(book));
        CreateDefaultCheckbook(book);
        arguments.replaceInStrings(QStringLiteral("BOOK"), book);
        const Run run = runProgram(arguments, home.path());
        QCOMPARE(run.status, status);
        QVERIFY2(run.out.startsWith(out), qPrintable(run.out));
        QVERIFY2(run.err.startsWith(err), qPrintable(run.err));
        if (out.isEmpty())
            QCOMPARE(run.out, QString());
        if (err.isEmpty())
            QCOMPARE(run.err, QString());
        // The usage, on whichever stream, names every option.
        const QString usage = status == 0 ? run.out : run.err;
        if (usage.contains(QStringLiteral("Aufruf:"))) {
            for (const QString &option : usageOptions())
                QVERIFY2(usage.contains(option), qPrintable(option));
        }
    }

    // The manual page lists every option of the usage, and the usage the
    // commands the program has.
    void manualPageListsEveryOption()
    {
        const QStringList options = usageOptions();
        for (const char *expected : {"--help", "-h", "--version", "--convert", "--export-csv", "--print-pdf",
                                     "--copy-to-server"})
            QVERIFY2(options.contains(QString::fromLatin1(expected)), expected);
        QFile page(QStringLiteral(TALVERO_MANUAL_PAGE));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        const qsizetype start = text.indexOf(QStringLiteral(".SH OPTIONEN"));
        QVERIFY(start >= 0);
        const QString section = text.mid(start, text.indexOf(QStringLiteral("\n.SH "), start + 1) - start);
        for (QString option : options) {
            // groff writes a dash as \-; each option has an entry of its own.
            option.replace(u'-', QStringLiteral("\\-"));
            const QRegularExpression entry(QStringLiteral("^\\.TP\n\\.B[IR]? [^\n]*") + QRegularExpression::escape(option)
                                               + QStringLiteral("(?![\\w\\\\])"),
                                           QRegularExpression::MultilineOption);
            QVERIFY2(entry.match(section).hasMatch(), qPrintable(option));
        }
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
