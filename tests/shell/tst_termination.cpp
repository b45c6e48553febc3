// SPDX-License-Identifier: GPL-3.0-or-later
// The end on SIGTERM, SIGINT and SIGHUP, in a child process of the test's
// own executable: in the message loop and in a dialog's loop the end runs
// and the process exits with 0; busy without an event loop, or blocked in
// the open of a FIFO, the watchdog ends it after its grace time with 128
// plus the signal's number and says so.
#include "shell/termination.h"

#include "support/windows.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The child: the watcher, then the state asked for; "bereit" once it is
// there, "Ende" when the end ran.
int child(const QString &state, const QString &fifo)
{
    TerminationWatcher watcher;
    watcher.Watch([] {
        say("Ende");
        QApplication::exit(0);
    });
    QDialog dialog;
    QTimer::singleShot(0, [&] {
        if (state == QStringLiteral("dialog")) {
            QTimer::singleShot(0, [] { say("bereit"); });
            dialog.exec();
        } else if (state == QStringLiteral("busy")) {
            say("bereit");
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < 60000) {
            }
        } else if (state == QStringLiteral("fifo")) {
            say("bereit");
            // No writer ever comes: the open waits for ever.
            ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
        } else {
            say("bereit");
        }
    });
    return QApplication::exec();
}

} // namespace

class TestTermination : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endsOnASignal_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("ends");   // the end ran, exit status 0
        const QList<std::pair<int, const char *>> endings = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
        for (const auto &[signal, name] : endings) {
            QTest::addRow("message loop, %s", name) << QStringLiteral("loop") << signal << true;
            QTest::addRow("dialog open, %s", name) << QStringLiteral("dialog") << signal << true;
            QTest::addRow("busy, %s", name) << QStringLiteral("busy") << signal << false;
            QTest::addRow("blocked in open, %s", name) << QStringLiteral("fifo") << signal << false;
        }
    }
    void endsOnASignal()
    {
        QFETCH(QString, state);
        QFETCH(int, signal);
        QFETCH(bool, ends);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), state, fifo});
        QVERIFY2(process.waitForStarted(WaitMs), "the child did not start");
        QElapsedTimer waited;
        waited.start();
        while (!process.readAllStandardOutput().contains("bereit")) {
            QVERIFY2(waited.elapsed() < WaitMs && process.state() == QProcess::Running, "the child did not get ready");
            process.waitForReadyRead(100);
        }
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        // A busy child would run for a minute: ended within the wait, the
        // watchdog ended it.
        const bool finished = process.waitForFinished(WaitMs);
        if (!finished)
            process.kill();
        QVERIFY2(finished, "the child did not end");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QByteArray out = process.readAllStandardOutput();
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        if (ends) {
            QCOMPARE(process.exitCode(), 0);
            QVERIFY(out.contains("Ende"));
            QVERIFY2(!err.contains(QStringLiteral("beendet durch")), qPrintable(err));
        } else {
            QCOMPARE(process.exitCode(), 128 + signal);
            QVERIFY(!out.contains("Ende"));
            QVERIFY2(err.contains(QStringLiteral("talvero: beendet durch das Signal %1").arg(signal)), qPrintable(err));
        }
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0)
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestTermination test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_termination.moc"
