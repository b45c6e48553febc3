// SPDX-License-Identifier: GPL-3.0-or-later
// A private CUPS scheduler for a test: cupsd runs as a child process with
// every file in a temporary directory, serving one queue whose device is a
// file and whose filter passes the PDF through unchanged. Printing through
// it takes the real path (QPrinter, Qt's CUPS plugin, a scheduler, a queue)
// without touching the machine's own printing.
//
// CUPS_SERVER is set for the whole process: start the scheduler before the
// first QPrinter or QPrinterInfo, since libcups keeps the first server it
// found.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

namespace testsupport {

class PrivateCups {
public:
    ~PrivateCups() { stop(); }

    // Why the scheduler cannot run here, or empty when it can: it needs the
    // cupsd and lpadmin programs and, for its file device, root.
    static QString unavailableReason()
    {
        if (tool("cupsd").isEmpty())
            return QStringLiteral("cupsd is not installed (package cups-daemon)");
        if (tool("lpadmin").isEmpty() || tool("lpstat").isEmpty())
            return QStringLiteral("lpadmin or lpstat is not installed (package cups-client)");
        if (geteuid() != 0)
            return QStringLiteral("the private scheduler needs root for its file device");
        return QString();
    }

    // Starts the scheduler and adds queue as the default printer. False
    // with the reason in why.
    bool start(const QString &queue, QString *why)
    {
        m_queue = queue;
        if (!m_dir.isValid())
            return fail(why, QStringLiteral("no temporary directory"));
        const QString t = m_dir.path();
        // Filters run as the user lp: the directory must be readable by it.
        QFile::setPermissions(t, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                     | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                     | QFileDevice::ExeOther);
        for (const char *sub : {"etc", "spool/tmp", "cache", "state", "log", "out", "filter"})
            QDir(t).mkpath(QLatin1String(sub));
        write(t + QStringLiteral("/etc/cups-files.conf"),
              QStringLiteral("ServerRoot %1/etc\nStateDir %1/state\nCacheDir %1/cache\nRequestRoot %1/spool\n"
                             "TempDir %1/spool/tmp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                             "PageLog %1/log/page_log\nPrintcap %1/state/printcap\nFileDevice Yes\nSystemGroup root\n")
                  .arg(t));
        write(t + QStringLiteral("/etc/cupsd.conf"),
              QStringLiteral("Listen %1/cups.sock\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                             "ErrorPolicy abort-job\n<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                             "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n")
                  .arg(t));
        const QString filter = t + QStringLiteral("/filter/passthru");
        write(filter, QStringLiteral("#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n"));
        QFile::setPermissions(filter, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther);
        QString ppd = QStringLiteral(
            "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
            "*LanguageEncoding: ISOLatin1\n*PCFileName: \"PDFFILE.PPD\"\n*Manufacturer: \"Test\"\n"
            "*Product: \"(PDF file)\"\n*ModelName: \"PDF to file\"\n*ShortNickName: \"PDF to file\"\n"
            "*NickName: \"PDF to file\"\n*PSVersion: \"(3010.000) 0\"\n*ColorDevice: True\n");
        ppd += QStringLiteral("*cupsFilter: \"application/pdf 0 %1\"\n").arg(filter);
        for (const QString &k : {QStringLiteral("PageSize"), QStringLiteral("PageRegion")}) {
            ppd += QStringLiteral("*OpenUI *%1: PickOne\n*OrderDependency: 10 AnySetup *%1\n*Default%1: A4\n"
                                  "*%1 A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                                  "*%1 A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n"
                                  "*%1 Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *%1\n")
                       .arg(k);
        }
        ppd += QStringLiteral("*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
                              "*ImageableArea A5/A5: \"0 0 420 595\"\n*ImageableArea Letter/Letter: \"0 0 612 792\"\n"
                              "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n"
                              "*PaperDimension A5/A5: \"420 595\"\n*PaperDimension Letter/Letter: \"612 792\"\n");
        write(t + QStringLiteral("/pdffile.ppd"), ppd);

        m_socket = t + QStringLiteral("/cups.sock");
        qputenv("CUPS_SERVER", QFile::encodeName(m_socket));
        m_cupsd.setProgram(tool("cupsd"));
        m_cupsd.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), t + QStringLiteral("/etc/cupsd.conf"),
                              QStringLiteral("-s"), t + QStringLiteral("/etc/cups-files.conf")});
        m_cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_cupsd.setStandardInputFile(QProcess::nullDevice());
        m_cupsd.start();
        if (!m_cupsd.waitForStarted(5000))
            return fail(why, QStringLiteral("cupsd does not start: ") + m_cupsd.errorString());
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(m_socket) && timer.elapsed() < 10000)
            QThread::msleep(20);
        if (!QFileInfo::exists(m_socket))
            return fail(why, QStringLiteral("cupsd opened no socket"));
        QString out;
        if (!run(tool("lpadmin"),
                 {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                  QStringLiteral("file://") + output(), QStringLiteral("-P"), t + QStringLiteral("/pdffile.ppd")},
                 &out)
            || !run(tool("lpadmin"), {QStringLiteral("-d"), queue}, &out))
            return fail(why, QStringLiteral("lpadmin: ") + out);
        return true;
    }

    // The file the queue's device writes (each job replaces it).
    QString output() const { return m_dir.path() + QStringLiteral("/out/") + m_queue + QStringLiteral(".pdf"); }

    // Waits until the queue holds no job and the device file is not empty.
    bool waitForJob(int timeoutMs, QString *why)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            QString jobs;
            if (run(tool("lpstat"), {QStringLiteral("-o"), m_queue}, &jobs) && jobs.trimmed().isEmpty()
                && QFileInfo(output()).size() > 0)
                return true;
            QThread::msleep(50);
        }
        QFile log(m_dir.path() + QStringLiteral("/log/error_log"));
        const QString tail = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000)) : QString();
        return fail(why, QStringLiteral("the job did not finish; error_log: ") + tail);
    }

    void stop()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(5000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(2000);
            }
        }
    }

private:
    // The CUPS programs live in sbin, which a user's PATH may not hold.
    static QString tool(const char *name)
    {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        return found.isEmpty() ? QStandardPaths::findExecutable(QLatin1String(name),
                                                                {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                                 QStringLiteral("/usr/bin")})
                               : found;
    }

    static bool fail(QString *why, const QString &text)
    {
        if (why)
            *why = text;
        return false;
    }

    static void write(const QString &path, const QString &text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }

    static bool run(const QString &program, const QStringList &args, QString *output)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(program, args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(1000);
            return false;
        }
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_queue;
    QString m_socket;
};

} // namespace testsupport
