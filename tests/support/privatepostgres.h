// SPDX-License-Identifier: GPL-3.0-or-later
// A private PostgreSQL 15 server for a test: initdb into a short temporary
// directory, the server as a child process listening on a unix socket in
// that directory only (and on 127.0.0.1 at a free port when a test asks for
// TCP), a database "scheckbuch" owned by the superuser "checkbook", and a
// fast shutdown at the end. The machine's own cluster is never touched.
//
// initdb and postgres refuse to run as root: a test run by root runs them as
// the system user "postgres" (setpriv, which execs, so the child is the
// postmaster itself) and gives that user the directory.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

// What a private server is like.
struct PrivatePostgresOptions {
    // Also listen on 127.0.0.1 at a free port.
    bool tcp = false;
    // The superuser "checkbook" still enters without a password, every
    // other role needs its password (scram-sha-256), on the socket and
    // over TCP alike.
    bool scram = false;
    // fsync and synchronous commits as a real server has them (for
    // benchmarks); tests go without, which changes nothing they check.
    bool durable = false;
};

class PrivatePostgres {
public:
    using Options = PrivatePostgresOptions;

    PrivatePostgres() : m_dir(QDir::tempPath() + QStringLiteral("/pgt-XXXXXX")) {}
    ~PrivatePostgres() { stop(); }
    PrivatePostgres(const PrivatePostgres &) = delete;
    PrivatePostgres &operator=(const PrivatePostgres &) = delete;

    static QString binDir() { return QStringLiteral("/usr/lib/postgresql/15/bin"); }

    // Why no private server can run here, or empty when it can.
    static QString unavailableReason()
    {
        for (const char *tool : {"initdb", "postgres", "pg_isready", "psql"}) {
            if (!QFileInfo(binDir() + u'/' + QLatin1String(tool)).isExecutable())
                return QStringLiteral("%1 is not installed (packages postgresql-15, postgresql-client-15)")
                    .arg(QLatin1String(tool));
        }
        if (geteuid() == 0 && !getpwnam("postgres"))
            return QStringLiteral("running as root, but there is no system user 'postgres' to run the server as");
        return QString();
    }

    // initdb, start, CREATE DATABASE scheckbuch. False with the reason in why.
    bool start(QString *why) { return start(why, Options()); }
    bool start(QString *why, Options options)
    {
        m_options = options;
        const QString reason = unavailableReason();
        if (!reason.isEmpty())
            return fail(why, reason);
        if (!m_dir.isValid())
            return fail(why, QStringLiteral("no temporary directory"));
        stopLeftovers();
        // Whose server this is, for stopLeftovers of a later run should this
        // process end without stopping it (a crash, an abort).
        QFile owner(m_dir.path() + QStringLiteral("/owner.pid"));
        if (owner.open(QIODevice::WriteOnly))
            owner.write(QByteArray::number(::getpid()));
        owner.close();
        // The socket's path DIR/.s.PGSQL.PORT must stay within 107 bytes.
        if (m_dir.path().toUtf8().size() > 90)
            return fail(why, QStringLiteral("temporary directory path too long for a socket: ") + m_dir.path());
        if (geteuid() == 0) {
            const passwd *pw = getpwnam("postgres");
            if (::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
                return fail(why, QStringLiteral("cannot give the directory to the user postgres"));
        }
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_port = options.tcp ? freePort() : 5432;
        if (m_port <= 0)
            return fail(why, QStringLiteral("no free TCP port on 127.0.0.1"));

        QString out;
        if (!runAsServerUser(binDir() + QStringLiteral("/initdb"),
                             {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), superuser(), QStringLiteral("-A"),
                              QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                              QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--locale-provider=icu"),
                              QStringLiteral("--icu-locale=de-DE"), QStringLiteral("--no-sync"),
                              QStringLiteral("--no-instructions")},
                             60000, &out))
            return fail(why, QStringLiteral("initdb failed: ") + out);
        if (options.scram && !writeScramHba(why))
            return false;
        if (!startServer(why))
            return false;
        if (!sql(QStringLiteral("CREATE DATABASE scheckbuch"), &out, QStringLiteral("postgres")))
            return fail(why, QStringLiteral("CREATE DATABASE failed: ") + out);
        return true;
    }

    // Fast shutdown (SIGINT): open transactions are rolled back, clients
    // are cut off. Escalates to an immediate shutdown, then SIGKILL, when
    // the server does not end within its bounds.
    bool stop(QString *why = nullptr)
    {
        if (m_server.state() == QProcess::NotRunning)
            return true;
        ::kill(static_cast<pid_t>(m_server.processId()), SIGINT);
        if (m_server.waitForFinished(15000))
            return true;
        ::kill(static_cast<pid_t>(m_server.processId()), SIGQUIT);
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
        return fail(why, QStringLiteral("the server did not end on SIGINT within 15 s; log: ") + logTail());
    }

    // The same server again, on the same data, socket and port.
    bool restart(QString *why)
    {
        if (!stop(why))
            return false;
        return startServer(why);
    }

    bool running() const { return m_server.state() != QProcess::NotRunning; }
    // The postmaster's process id (for a test that signals it from another thread).
    qint64 serverPid() const { return m_server.processId(); }
    QString socketDir() const { return m_dir.path(); }
    int port() const { return m_port; }
    static QString superuser() { return QStringLiteral("checkbook"); }

    // A connection URI over the unix socket; parameters ("a=b&c=d") are appended.
    QString uri(const QString &database = QStringLiteral("scheckbuch"), const QString &user = superuser(),
                const QString &parameters = QString()) const
    {
        // Built piecewise: the encoded directory holds "%2F", which arg() would fill.
        QString text = QStringLiteral("postgresql://") + user + QStringLiteral("@/") + database
            + QStringLiteral("?host=") + QString::fromUtf8(QUrl::toPercentEncoding(socketDir()))
            + QStringLiteral("&port=") + QString::number(m_port);
        if (!parameters.isEmpty())
            text += u'&' + parameters;
        return text;
    }
    // The same over TCP on 127.0.0.1 (Options::tcp).
    QString tcpUri(const QString &database = QStringLiteral("scheckbuch"), const QString &user = superuser(),
                   const QString &parameters = QString()) const
    {
        QString text = QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user).arg(m_port).arg(database);
        if (!parameters.isEmpty())
            text += u'?' + parameters;
        return text;
    }

    // Runs SQL as the superuser through psql (stopping at the first error).
    // False with psql's output; output gets the rows, unaligned, '|' between
    // the columns.
    bool sql(const QString &statements, QString *output = nullptr, const QString &database = QStringLiteral("scheckbuch"))
    {
        QProcess p;
        QProcessEnvironment env = cleanEnvironment();
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(binDir() + QStringLiteral("/psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                 QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socketDir(),
                 QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"), superuser(),
                 QStringLiteral("-d"), database, QStringLiteral("-f"), QStringLiteral("-")});
        if (!p.waitForStarted(10000))
            return fail(output, QStringLiteral("psql does not start"));
        p.write(statements.toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(2000);
            return fail(output, QStringLiteral("psql did not finish within 30 s"));
        }
        const QString text = QString::fromUtf8(p.readAll()).trimmed();
        if (output)
            *output = text;
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // One value of a query; empty on failure (the error goes to the log).
    QString value(const QString &query, const QString &database = QStringLiteral("scheckbuch"))
    {
        QString out;
        if (!sql(query, &out, database)) {
            qWarning("psql: %s", qPrintable(out));
            return QString();
        }
        return out;
    }

    // Cuts off every client but the superuser's psql (a lost connection
    // without stopping the server). Returns how many were cut off.
    int terminateClients()
    {
        return value(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                    "WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()"))
            .toInt();
    }

    // An environment without the caller's PG* variables, so that neither the
    // fixture nor a child program finds another server, service or password.
    static QProcessEnvironment cleanEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : env.keys()) {
            if (key.startsWith(QStringLiteral("PG")))
                env.remove(key);
        }
        return env;
    }

    QString logTail() const
    {
        QFile log(m_dir.path() + QStringLiteral("/server.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(3000)) : QString();
    }

private:
    QString dataDir() const { return m_dir.path() + QStringLiteral("/data"); }

    // Stops the private servers that test processes left running when they
    // ended without stopping them, and removes their directories: only
    // directories of this fixture (pgt-*, with the owner.pid it writes)
    // whose owner is gone, and only a postmaster that runs on that very
    // data directory.
    static void stopLeftovers()
    {
        const QDir temp(QDir::tempPath());
        for (const QString &name : temp.entryList({QStringLiteral("pgt-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString dir = temp.filePath(name);
            QFile owner(dir + QStringLiteral("/owner.pid"));
            if (!owner.open(QIODevice::ReadOnly))
                continue;
            const pid_t ownerPid = static_cast<pid_t>(owner.readAll().trimmed().toLongLong());
            if (ownerPid <= 0 || ::kill(ownerPid, 0) == 0 || errno != ESRCH)
                continue;
            QFile postmaster(dir + QStringLiteral("/data/postmaster.pid"));
            if (postmaster.open(QIODevice::ReadOnly)) {
                const pid_t server = static_cast<pid_t>(postmaster.readLine().trimmed().toLongLong());
                QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(server));
                if (server > 0 && cmdline.open(QIODevice::ReadOnly)
                    && cmdline.readAll().contains(QFile::encodeName(dir + QStringLiteral("/data")))) {
                    ::kill(server, SIGINT);
                    for (int i = 0; i < 100 && ::kill(server, 0) == 0; ++i)
                        QThread::msleep(50);
                }
            }
            QDir(dir).removeRecursively();
        }
    }

    bool startServer(QString *why)
    {
        const QString listen = m_options.tcp ? QStringLiteral("127.0.0.1") : QString();
        QStringList args{QStringLiteral("-D"),
                         dataDir(),
                         QStringLiteral("-k"),
                         socketDir(),
                         QStringLiteral("-p"),
                         QString::number(m_port),
                         QStringLiteral("-c"),
                         QStringLiteral("listen_addresses=") + listen,
                         QStringLiteral("-c"),
                         QStringLiteral("unix_socket_permissions=0700")};
        if (!m_options.durable) {
            for (const char *setting : {"fsync=off", "synchronous_commit=off", "full_page_writes=off"})
                args << QStringLiteral("-c") << QLatin1String(setting);
        }
        m_server.setProcessEnvironment(cleanEnvironment());
        m_server.setStandardInputFile(QProcess::nullDevice());
        m_server.setStandardOutputFile(m_dir.path() + QStringLiteral("/server.log"), QIODevice::Append);
        m_server.setStandardErrorFile(m_dir.path() + QStringLiteral("/server.log"), QIODevice::Append);
        setProgram(m_server, binDir() + QStringLiteral("/postgres"), args);
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return fail(why, QStringLiteral("postgres does not start: ") + m_server.errorString());
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            if (m_server.state() == QProcess::NotRunning)
                return fail(why, QStringLiteral("postgres ended at its start; log: ") + logTail());
            QProcess ready;
            ready.setProcessEnvironment(cleanEnvironment());
            ready.start(binDir() + QStringLiteral("/pg_isready"),
                        {QStringLiteral("-q"), QStringLiteral("-h"), socketDir(), QStringLiteral("-p"),
                         QString::number(m_port), QStringLiteral("-U"), superuser(), QStringLiteral("-d"),
                         QStringLiteral("postgres")});
            if (ready.waitForFinished(5000) && ready.exitStatus() == QProcess::NormalExit && ready.exitCode() == 0)
                return true;
            QThread::msleep(10);
        }
        stop();
        return fail(why, QStringLiteral("postgres was not ready within 20 s; log: ") + logTail());
    }

    bool writeScramHba(QString *why)
    {
        QFile hba(dataDir() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(why, QStringLiteral("cannot write pg_hba.conf"));
        hba.write("local all checkbook trust\n"
                  "host all checkbook 127.0.0.1/32 trust\n"
                  "local all all scram-sha-256\n"
                  "host all all 127.0.0.1/32 scram-sha-256\n");
        return true;
    }

    // initdb and postgres as the user postgres when we are root.
    static void setProgram(QProcess &p, const QString &program, const QStringList &args)
    {
        if (geteuid() == 0) {
            p.setProgram(QStringLiteral("setpriv"));
            p.setArguments(QStringList{QStringLiteral("--reuid=postgres"), QStringLiteral("--regid=postgres"),
                                       QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
                           + args);
        } else {
            p.setProgram(program);
            p.setArguments(args);
        }
    }

    static bool runAsServerUser(const QString &program, const QStringList &args, int timeoutMs, QString *output)
    {
        QProcess p;
        p.setProcessEnvironment(cleanEnvironment());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardInputFile(QProcess::nullDevice());
        // initdb looks at its working directory; root's may be closed to postgres.
        p.setWorkingDirectory(QStringLiteral("/"));
        setProgram(p, program, args);
        p.start();
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(2000);
            return fail(output, QStringLiteral("did not finish within %1 ms").arg(timeoutMs));
        }
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A port on 127.0.0.1 that nothing listens on at this moment.
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t length = sizeof addr;
        int port = -1;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
            port = ntohs(addr.sin_port);
        ::close(fd);
        return port;
    }

    static bool fail(QString *why, const QString &text)
    {
        if (why)
            *why = text;
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    Options m_options;
    int m_port = 5432;
};

} // namespace testsupport
