// SPDX-License-Identifier: GPL-3.0-or-later
// The libpq connection of a server checkbook: connection texts, connecting
// with a deadline of our own and a German message for each way it fails,
// the password seam, prepared statements, and the notices of other
// programs' commits.
#include "tables/pgconnection.h"

#include "tables/sqliteconnection.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

const QRegularExpression &uriScheme()
{
    static const QRegularExpression re(QStringLiteral("^postgres(?:ql)?://"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &serviceKeyword()
{
    static const QRegularExpression re(QStringLiteral("^service\\s*="), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// These live until the process ends: a connection held by a dataset that
// outlives them at exit still finds them.
TServerPasswordPrompt &passwordPrompt()
{
    static auto *prompt = new TServerPasswordPrompt;
    return *prompt;
}

// Passwords the user typed, per connection text, for this run only.
QHash<QString, QByteArray> &typedPasswords()
{
    static auto *passwords = new QHash<QString, QByteArray>;
    return *passwords;
}

// Open connections by normalized location, shared by everyone who asks ForLocation() for the same
// text. The pointers are weak: the table keeps no connection alive, and the last holder to let go
// closes it.
QHash<QString, std::weak_ptr<PgConnection>> &openConnections()
{
    static auto *connections = new QHash<QString, std::weak_ptr<PgConnection>>;
    return *connections;
}

// Installed by connect() in place of libpq's default receiver, which ends up writing the server's
// notices and warnings to stderr.
void ignoreNotice(void *, const PGresult *) {}

// How messages name a server: "host:port", a socket directory with its port.
QString serverNameOf(const char *host, const char *port)
{
    // The accessors of libpq may return null, and QString::fromUtf8() gets an empty text then.
    const QString h = QString::fromUtf8(host ? host : "");
    const QString p = QString::fromUtf8(port ? port : "");
    // An empty host, a directory or an abstract socket ("@...") has no "host:port" form. An empty
    // host with port 5432 gives "localhost (Port 5432)", and "/run/postgresql" gives
    // "/run/postgresql (Port 5432)".
    if (h.isEmpty() || h.startsWith(u'/') || h.startsWith(u'@'))
        return QStringLiteral("%1 (Port %2)").arg(h.isEmpty() ? QStringLiteral("localhost") : h, p);
    return p.isEmpty() ? h : h + u':' + p;
}

// The SQLSTATE that the server sent with its refusal of a connection; libpq
// writes it in place of the message text at PQERRORS_SQLSTATE.
QString sqlStateOfConnectError(const QString &message)
{
    // In the terse form a refusal reads "FATAL:  28P01": two blanks, five characters, end of line.
    // With several lines the first one that fits wins, and an error that libpq raised itself has
    // no such ending and yields an empty text.
    static const QRegularExpression re(QStringLiteral(":  ([0-9A-Z]{5})\\s*$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(message);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Each of the three failures in the middle gets a message of its own in connect(). Unknown and
// Reachable explain nothing, so there libpq's own text is shown.
enum class Reachability { Unknown, UnknownHost, Refused, Unreachable, Reachable };

// Why no connection came about, when the server said nothing: asks the
// resolver about the host and tries the port once, for at most a second.
Reachability probe(const QString &host, const QString &port)
{
    // For a socket directory only the socket file is looked for, without connecting:
    // "/run/postgresql" and "5432" make "/run/postgresql/.s.PGSQL.5432".
    if (host.startsWith(u'/'))
        return QFileInfo::exists(host + QStringLiteral("/.s.PGSQL.") + port) ? Reachability::Reachable
                                                                              : Reachability::Refused;
    // There is no name to resolve and no file to look for here.
    if (host.isEmpty() || host.startsWith(u'@'))
        return Reachability::Unknown;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray h = host.toUtf8();
    const QByteArray p = port.toUtf8();
    const int rc = ::getaddrinfo(h.constData(), p.constData(), &hints, &found);
    // These codes all mean that the resolver gave no address for the name. The rest, such as a
    // lack of memory, say nothing about the host and end as Unknown below.
    if (rc == EAI_NONAME || rc == EAI_FAIL || rc == EAI_AGAIN
#ifdef EAI_NODATA
        || rc == EAI_NODATA
#endif
    )
        return Reachability::UnknownHost;
    if (rc != 0 || !found)
        return Reachability::Unknown;
    Reachability result = Reachability::Unknown;
    // A name may resolve to several addresses, IPv6 and IPv4 for example. They are tried in turn
    // until one of them accepts.
    for (addrinfo *a = found; a && result != Reachability::Reachable; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int err = 0;
        // The socket is non-blocking, so connect() usually returns at once with EINPROGRESS. The
        // outcome is known when the socket becomes writable, and SO_ERROR then holds it, 0 for
        // success.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            if (err == EINPROGRESS) {
                pollfd pfd{fd, POLLOUT, 0};
                if (::poll(&pfd, 1, 1000) == 1) {
                    socklen_t len = sizeof err;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                } else {
                    err = ETIMEDOUT;
                }
            }
        }
        ::close(fd);
        // Refused is kept only while nothing else is known. One address that refuses and one that
        // times out give Unreachable in either order, and an accepting address overrides both and
        // ends the loop.
        if (err == 0)
            result = Reachability::Reachable;
        else if (err == ECONNREFUSED)
            result = result == Reachability::Unknown ? Reachability::Refused : result;
        else
            result = Reachability::Unreachable;
    }
    ::freeaddrinfo(found);
    return result;
}

QString quoted(const QString &name)
{
    return QStringLiteral("\u201E%1\u201C").arg(name);
}

// The actions that exec() and prepare() may repeat after a lost connection. lostConnectionError()
// also chooses its wording by this, since only the other actions leave open whether a change was
// stored.
bool isReadAction(PgAction action)
{
    return action == PgAction::Read || action == PgAction::Query;
}

} // namespace

// --- Connection texts -------------------------------------------------------

QString NormalizedServerLocation(const QString &text)
{
    QString t = text.trimmed();
    const QRegularExpressionMatch uri = uriScheme().match(t);
    if (uri.hasMatch())
        return uri.captured(0).toLower() + t.mid(uri.capturedLength());
    const QRegularExpressionMatch service = serviceKeyword().match(t);
    if (service.hasMatch())
        return QStringLiteral("service=") + t.mid(service.capturedLength());
    return t;
}

QString ServerLocationForDisplay(const QString &text)
{
    QString t = text;
    // The URI's user part "user:password@", up to its last "@": an "@"
    // typed into a password hides the rest of it too.
    static const QRegularExpression userInfo(QStringLiteral("^(\\s*postgres(?:ql)?://[^@/?#:]*):[^/?#]*@"),
                                             QRegularExpression::CaseInsensitiveOption);
    t.replace(userInfo, QStringLiteral("\\1:***@"));
    // password=... as a URI parameter or a keyword, quoted or not.
    static const QRegularExpression parameter(
        QStringLiteral("((?:^|[?&\\s])password\\s*=\\s*)(?:'(?:[^'\\\\]|\\\\.)*'?|[^&\\s]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // The first group keeps the keyword, the equals sign and the blanks around it. "dbname=x
    // password='a b' user=y" becomes "dbname=x password=*** user=y": inside quotes the blank
    // belongs to the password, without them a blank or "&" ends it.
    t.replace(parameter, QStringLiteral("\\1***"));
    return t;
}

QString ServerCheckbookName(const QString &text)
{
    const QString location = NormalizedServerLocation(text);
    const QByteArray utf8 = location.toUtf8();
    QString database, service;
    // PQconninfoParse() fills in only what the text itself says, no defaults, environment or
    // service file. For "service=buch" the database therefore stays empty and the name is "buch",
    // while "service=buch dbname=privat" gives "privat".
    if (PQconninfoOption *options = PQconninfoParse(utf8.constData(), nullptr)) {
        for (PQconninfoOption *o = options; o->keyword; ++o) {
            if (!o->val || !*o->val)
                continue;
            if (std::strcmp(o->keyword, "dbname") == 0)
                database = QString::fromUtf8(o->val);
            else if (std::strcmp(o->keyword, "service") == 0)
                service = QString::fromUtf8(o->val);
        }
        PQconninfoFree(options);
    }
    if (!database.isEmpty())
        return database;
    // A text that names neither, or that libpq cannot parse, is shown as it is, with its password
    // masked.
    return service.isEmpty() ? ServerLocationForDisplay(location) : service;
}

// Returns an empty string for a usable location, otherwise the German message; ForLocation() turns
// that message into an exception. The checks go from the form of the text to its syntax to a
// password in it, so each one can rely on those before.
QString ServerLocationProblem(const QString &text)
{
    const QString location = NormalizedServerLocation(text);
    const QString shown = ServerLocationForDisplay(location);
    if (!IsServerLocation(location))
        return QStringLiteral("%1 ist keine Verbindungsangabe für einen PostgreSQL-Server "
                              "(postgresql://Rechner/Datenbank oder service=Name).")
            .arg(quoted(shown));
    char *error = nullptr;
    const QByteArray utf8 = location.toUtf8();
    PQconninfoOption *options = PQconninfoParse(utf8.constData(), &error);
    if (!options) {
        // The text must be copied before PQfreemem() releases it. The pointer can be null when
        // libpq had no memory for a message.
        QString reason = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        // A syntax message of libpq can quote the piece of text it stumbled over, so it is masked
        // as well.
        reason = ServerLocationForDisplay(reason);
        return QStringLiteral("Die Verbindungsangabe %1 ist ungültig: %2").arg(quoted(shown), reason);
    }
    bool password = false;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val)
            password = true;
    }
    PQconninfoFree(options);
    // libpq reads "user:@host" as an empty password, which is no password.
    static const QRegularExpression userInfo(QStringLiteral("^postgres(?:ql)?://[^@/?#:]*:[^@/?#]+@"));
    if (password || userInfo.match(location).hasMatch())
        return QStringLiteral("Die Verbindungsangabe enthält ein Kennwort. Talvero speichert keine Kennwörter: "
                              "Tragen Sie das Kennwort in die Datei ~/.pgpass oder in die Servicedatei "
                              "(~/.pg_service.conf) ein und lassen Sie es in der Verbindungsangabe weg.");
    return QString();
}

// With an empty prompt connect() asks nobody, and a missing or wrong password becomes an error at
// once.
void SetServerPasswordPrompt(TServerPasswordPrompt prompt)
{
    passwordPrompt() = std::move(prompt);
}

// The next connect() for these locations starts without a typed password and asks again if the
// server wants one. Connections that are already open are not touched.
void ForgetServerPasswords()
{
    for (QByteArray &password : typedPasswords())
        password.fill('\0');
    typedPasswords().clear();
}

// --- Values -----------------------------------------------------------------

TValue ValueFromServerText(const char *text, int length, TFieldType type)
{
    // Text that does not parse as its type leaves the switch and is returned as a string, so an
    // unexpected value is still shown instead of being lost. SQL NULL arrives here as length 0 and
    // becomes the empty value.
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: {
        bool ok = false;
        // fromRawData() wraps the bytes of the result without copying them, which is enough
        // because the conversion ends before the result can go.
        const qint64 i = QByteArray::fromRawData(text, length).toLongLong(&ok);
        if (ok)
            return i;
        // A computed number (an average, a sum over amounts) in an integer field.
        const double d = QByteArray::fromRawData(text, length).toDouble(&ok);
        // "2.5" fails as an integer, parses as a double and is rounded to 3. From 9.0e18 on the
        // number stays a double, because llround() has no defined result beyond the range of
        // qint64, about 9.22e18.
        if (ok)
            return std::fabs(d) < 9.0e18 ? TValue(static_cast<qint64>(std::llround(d))) : TValue(d);
        break;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
        bool ok = false;
        const double d = QByteArray::fromRawData(text, length).toDouble(&ok);
        if (ok)
            return d;
        break;
    }
    case TFieldType::ftDate: {
        double day = 0;
        if (ParseIsoDate(text, length, day))
            return day;
        break;
    }
    case TFieldType::ftString:
    case TFieldType::ftUnknown:
        break;
    }
    // An empty text and no text are one and the same to the program.
    if (length == 0)
        return std::monostate();
    return QString::fromUtf8(text, length);
}

// The way back from ValueFromServerText(). False means SQL NULL and leaves text alone: that is the
// result for the empty value and for an empty string, so both are stored alike.
bool ServerTextOfValue(const TValue &value, TFieldType type, QByteArray &text)
{
    if (const auto *i = std::get_if<qint64>(&value)) {
        text = type == TFieldType::ftDate ? IsoDateText(static_cast<double>(*i)) : QByteArray::number(*i);
        return true;
    }
    // A double goes by the field's type: a date field takes it as a day number, an integer field
    // rounds it (2.6 becomes "3"), and otherwise 17 significant digits let the server read back
    // exactly the same double, so 0.1 is sent as "0.10000000000000001".
    if (const auto *d = std::get_if<double>(&value)) {
        if (type == TFieldType::ftDate)
            text = IsoDateText(*d);
        else if (IsIntegerType(type) && std::fabs(*d) < 9.0e18)
            text = QByteArray::number(static_cast<qint64>(std::llround(*d)));
        else
            text = QByteArray::number(*d, 'g', 17);
        return true;
    }
    if (const auto *s = std::get_if<QString>(&value)) {
        if (s->isEmpty())
            return false;
        text = s->toUtf8();
        return true;
    }
    return false;
}

// --- Results and parameters ---------------------------------------------------

PgResult::PgResult(pg_result *result) : m_result(result) {}

// The source gives up its pointer, so that exactly one object clears the result.
PgResult::PgResult(PgResult &&other) noexcept : m_result(other.m_result)
{
    other.m_result = nullptr;
}

PgResult &PgResult::operator=(PgResult &&other) noexcept
{
    // Without this test a move onto itself would clear the result and then keep the dangling
    // pointer.
    if (this != &other) {
        PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

PgResult::~PgResult()
{
    // PQclear() accepts null, which covers results that were moved away and those that were never
    // set.
    PQclear(m_result);
}

int PgResult::rows() const { return m_result ? PQntuples(m_result) : 0; }
int PgResult::columns() const { return m_result ? PQnfields(m_result) : 0; }
bool PgResult::isNull(int row, int column) const { return PQgetisnull(m_result, row, column) != 0; }
// The bytes belong to the result and are gone with it. A NULL field gives an empty text here, so
// isNull() is needed to tell the two apart.
const char *PgResult::text(int row, int column) const { return PQgetvalue(m_result, row, column); }
int PgResult::length(int row, int column) const { return PQgetlength(m_result, row, column); }

QString PgResult::string(int row, int column) const
{
    return QString::fromUtf8(text(row, column), length(row, column));
}

qint64 PgResult::integer(int row, int column) const
{
    return QByteArray::fromRawData(text(row, column), length(row, column)).toLongLong();
}

qint64 PgResult::affected() const
{
    // PQcmdTuples() gives the row count from the command's tag as text. For commands without a
    // count it is empty, which converts to 0.
    return QByteArray(PQcmdTuples(m_result)).toLongLong();
}

// m_values and m_null run in parallel, so a NULL takes up an empty place in m_values to keep the
// positions of $1, $2 and so on.
void PgParams::addNull()
{
    m_values.emplace_back();
    m_null.push_back(true);
}

void PgParams::addText(const QByteArray &text)
{
    m_values.push_back(text);
    m_null.push_back(false);
}

void PgParams::addInteger(qint64 value)
{
    addText(QByteArray::number(value));
}

void PgParams::addValue(const TValue &value, TFieldType type)
{
    QByteArray text;
    if (ServerTextOfValue(value, type, text))
        addText(text);
    else
        addNull();
}

// The array that PQexecPrepared() takes, with a null pointer standing for SQL NULL. The pointers
// lead into m_values: they hold only as long as this object lives and no parameter is added. An
// empty but non-null text keeps a valid pointer and stays an empty text.
std::vector<const char *> PgParams::pointers() const
{
    std::vector<const char *> p;
    p.reserve(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i)
        p.push_back(m_null[i] ? nullptr : m_values[i].constData());
    return p;
}

// --- The connection -----------------------------------------------------------

std::shared_ptr<PgConnection> PgConnection::ForLocation(const QString &location)
{
    // A text with a password in it is refused here, before it can become a key or reach the
    // server.
    const QString problem = ServerLocationProblem(location);
    if (!problem.isEmpty())
        throw EDBEngineError(problem, SQLITE_CANTOPEN);
    const QString key = NormalizedServerLocation(location);
    // The connection in the table may have been lost while idle. ensureConnected() renews it in
    // place, so the other holders of the same object get the new connection too.
    if (std::shared_ptr<PgConnection> open = openConnections().value(key).lock()) {
        open->ensureConnected();
        return open;
    }
    std::shared_ptr<PgConnection> db(new PgConnection(key));
    db->connect();
    // Entered only after connect() succeeded. If it throws, db is destroyed and the next call
    // starts afresh.
    openConnections().insert(key, db);
    return db;
}

PgConnection::PgConnection(QString location) : m_location(std::move(location))
{
    // Only the text itself is looked at. If it names connect_timeout, connect() leaves its own
    // default out.
    const QByteArray utf8 = m_location.toUtf8();
    if (PQconninfoOption *options = PQconninfoParse(utf8.constData(), nullptr)) {
        for (PQconninfoOption *o = options; o->keyword; ++o) {
            if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val && *o->val)
                m_textSetsTimeout = true;
        }
        PQconninfoFree(options);
    }
    // Until connect() has learned host and port from libpq, messages name the server by its masked
    // location.
    m_server = ServerLocationForDisplay(m_location);
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
    const auto it = openConnections().constFind(m_location);
    // When the last holder lets go, the weak pointer has expired before this destructor runs. An
    // entry that is still alive belongs to a newer connection under the same key and must stay.
    if (it != openConnections().cend() && it->expired())
        openConnections().erase(it);
}

QString PgConnection::displayLocation() const
{
    return ServerLocationForDisplay(m_location);
}

bool PgConnection::connectionLost() const
{
    return !m_conn || PQstatus(m_conn) != CONNECTION_OK;
}

// Replaces whatever connection there was and returns only with a working one; every failure ends
// in an exception. Each round of the loop is one full attempt, and only an entered password leads
// to another round. Callers must not be inside a transaction, since its work would be lost with
// the old session.
void PgConnection::connect()
{
    // Marks the time in which m_conn is missing or half built, and resets the mark on exceptions
    // too. The password prompt runs within it: if it lets other code run, pollChanges() does
    // nothing and ensureConnected() reports that the connection is being set up.
    struct Busy {
        bool &flag;
        explicit Busy(bool &f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(m_busy);

    // Prepared statements and an open transaction belong to the server session and end with it.
    // Names left in m_statements would point to statements that the new session does not know.
    PQfinish(m_conn);
    m_conn = nullptr;
    m_statements.clear();
    m_inTransaction = false;

    const QByteArray text = m_location.toUtf8();
    const QByteArray timeout = QByteArray::number(DefaultConnectTimeoutSeconds);
    // A password typed earlier in this run is tried first, so a reconnect normally asks nothing.
    QByteArray password = typedPasswords().value(m_location);
    bool typed = !password.isEmpty();
    bool again = false;
    for (;;) {
        // Our defaults come before the text, so that the text's own
        // connect_timeout wins; the encoding comes after it: we read UTF-8.
        std::vector<const char *> keys, values;
        if (!m_textSetsTimeout) {
            keys.push_back("connect_timeout");
            values.push_back(timeout.constData());
        }
        keys.push_back("fallback_application_name");
        values.push_back("talvero");
        keys.push_back("dbname");
        values.push_back(text.constData());
        keys.push_back("client_encoding");
        values.push_back("UTF8");
        if (typed) {
            keys.push_back("password");
            values.push_back(password.constData());
        }
        // libpq reads both arrays up to the first null keyword. The pointers lead into text,
        // timeout and password, which must outlive the call below.
        keys.push_back(nullptr);
        values.push_back(nullptr);

        QElapsedTimer clock;
        clock.start();
        // The last argument makes libpq expand dbname as a whole connection text, URI or keywords.
        PGconn *conn = PQconnectStartParams(keys.data(), values.data(), 1);
        if (!conn)
            throw EDBEngineError(QStringLiteral("Für die Verbindung zu %1 fehlt der Speicher.").arg(m_server),
                                 SQLITE_NOMEM);
        PQsetNoticeReceiver(conn, ignoreNotice, nullptr);
        // The server's refusals then carry their SQLSTATE, whatever the language.
        PQsetErrorVerbosity(conn, PQERRORS_SQLSTATE);
        // libpq keeps connect_timeout only in its blocking calls: the
        // deadline is ours, as libpq would reckon it (two seconds at least).
        int seconds = DefaultConnectTimeoutSeconds;
        // Asks libpq for the value it settled on after merging all sources. A connect_timeout of 1
        // is raised to 2 here.
        if (PQconninfoOption *effective = PQconninfo(conn)) {
            for (PQconninfoOption *o = effective; o->keyword; ++o) {
                if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val && *o->val)
                    seconds = std::max(2, QByteArray(o->val).toInt());
            }
            PQconninfoFree(effective);
        }
        bool timedOut = false;
        // libpq's protocol for PQconnectPoll(): before the first call, wait as if it had asked for
        // writing.
        PostgresPollingStatusType state = PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
        while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
            const qint64 left = qint64(seconds) * 1000 - clock.elapsed();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            // The socket is fetched anew in each round because libpq may open another one along
            // the way, for the next address of a host for instance.
            pollfd pfd{PQsocket(conn), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
            // Waits in slices of at most a second, after which the loop looks at the deadline
            // again. Without a socket there is nothing to wait for, and libpq is asked directly.
            const int ready = pfd.fd < 0 ? 1 : ::poll(&pfd, 1, static_cast<int>(std::min<qint64>(left, 1000)));
            if (ready < 0 && errno != EINTR)
                break;
            if (ready > 0)
                state = PQconnectPoll(conn);
        }
        if (state == PGRES_POLLING_OK && PQstatus(conn) == CONNECTION_OK) {
            m_conn = conn;
            break;
        }

        // The connection failed: say why, in German, without the password.
        const QString host = QString::fromUtf8(PQhost(conn) ? PQhost(conn) : "");
        const QString port = QString::fromUtf8(PQport(conn) ? PQport(conn) : "");
        const QString server = serverNameOf(PQhost(conn), PQport(conn));
        const QString database = QString::fromUtf8(PQdb(conn) ? PQdb(conn) : "");
        const QString user = QString::fromUtf8(PQuser(conn) ? PQuser(conn) : "");
        const QString libpqMessage = ServerLocationForDisplay(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        const QString state5 = sqlStateOfConnectError(libpqMessage);
        // True only if the server wanted a password and libpq had none to send. A password that
        // was sent and rejected shows up as 28P01 instead, so both have to be checked.
        const bool needsPassword = PQconnectionNeedsPassword(conn) != 0;
        PQfinish(conn);
        m_server = server;
        m_database = database;
        m_user = user;

        const bool badPassword = state5 == QLatin1String("28P01");
        if ((needsPassword || badPassword) && passwordPrompt()) {
            QString answer;
            // The last field tells the prompt that a password has already failed. That can be so
            // on the first question too, when one from ~/.pgpass was rejected.
            const TServerPasswordRequest request{server, database, user, again || badPassword};
            if (!passwordPrompt()(request, answer) || answer.isEmpty()) {
                throw EDBEngineError(QStringLiteral("Der Server %1 verlangt für den Benutzer %2 ein Kennwort; es "
                                                    "wurde keines eingegeben. Die Datenbank %3 bleibt geschlossen.")
                                         .arg(server, quoted(user), quoted(database)),
                                     SQLITE_AUTH);
            }
            password.fill('\0');
            password = answer.toUtf8();
            typed = true;
            again = true;
            continue;
        }
        // From here on each case throws, the more specific ones before the general. The timeout
        // comes first because neither the server nor libpq has given a reason for it.
        if (timedOut)
            throw EDBEngineError(QStringLiteral("Der Server %1 antwortet nicht: nach %2 Sekunden wurde der "
                                                "Verbindungsversuch abgebrochen.")
                                     .arg(server)
                                     .arg(seconds),
                                 SQLITE_CANTOPEN);
        if (needsPassword)
            throw EDBEngineError(QStringLiteral("Der Server %1 verlangt für den Benutzer %2 ein Kennwort. Tragen "
                                                "Sie es in die Datei ~/.pgpass oder in die Servicedatei ein.")
                                     .arg(server, quoted(user)),
                                 SQLITE_AUTH);
        if (badPassword)
            throw EDBEngineError(QStringLiteral("Die Anmeldung als %1 am Server %2 ist fehlgeschlagen: das Kennwort "
                                                "ist falsch.")
                                     .arg(quoted(user), server),
                                 SQLITE_AUTH);
        if (state5 == QLatin1String("3D000"))
            throw EDBEngineError(QStringLiteral("Die Datenbank %1 gibt es auf dem Server %2 nicht.")
                                     .arg(quoted(database), server),
                                 SQLITE_CANTOPEN);
        // The rest of class 28; 28P01, a wrong password, has been dealt with above and would
        // otherwise get this less exact message.
        if (state5.startsWith(QLatin1String("28")))
            throw EDBEngineError(QStringLiteral("Der Server %1 lässt die Anmeldung als %2 an der Datenbank %3 nicht zu.")
                                     .arg(server, quoted(user), quoted(database)),
                                 SQLITE_AUTH);
        if (state5 == QLatin1String("57P03"))
            throw EDBEngineError(QStringLiteral("Der Server %1 startet gerade oder fährt herunter. Bitte versuchen Sie "
                                                "es gleich noch einmal.")
                                     .arg(server),
                                 SQLITE_BUSY);
        if (state5 == QLatin1String("53300"))
            throw EDBEngineError(QStringLiteral("Der Server %1 nimmt keine weiteren Verbindungen an (zu viele "
                                                "Verbindungen). Bitte versuchen Sie es später noch einmal.")
                                     .arg(server),
                                 SQLITE_BUSY);
        // Without an SQLSTATE the server itself has not spoken, so the network is asked. probe()
        // gets host and port as libpq resolved them, not as the text spells them.
        if (state5.isEmpty()) {
            switch (probe(host, port)) {
            case Reachability::UnknownHost:
                throw EDBEngineError(QStringLiteral("Der Rechner %1 ist unbekannt: sein Name lässt sich nicht "
                                                    "auflösen.")
                                         .arg(quoted(host)),
                                     SQLITE_CANTOPEN);
            case Reachability::Refused:
                if (host.startsWith(u'/'))
                    throw EDBEngineError(QStringLiteral("Auf diesem Rechner läuft kein PostgreSQL-Server am Socket %1 "
                                                        "(Port %2).")
                                             .arg(quoted(host), port),
                                         SQLITE_CANTOPEN);
                throw EDBEngineError(QStringLiteral("Der Rechner %1 nimmt am Port %2 keine Verbindungen an: dort läuft "
                                                    "kein PostgreSQL-Server.")
                                         .arg(quoted(host), port),
                                     SQLITE_CANTOPEN);
            case Reachability::Unreachable:
                throw EDBEngineError(QStringLiteral("Der Rechner %1 ist nicht erreichbar (Port %2).").arg(quoted(host), port),
                                     SQLITE_CANTOPEN);
            case Reachability::Reachable:
            case Reachability::Unknown:
                break;
            }
        }
        throw EDBEngineError(QStringLiteral("Die Verbindung zur Datenbank %1 auf dem Server %2 ist fehlgeschlagen: %3")
                                 .arg(quoted(database), server, libpqMessage),
                             SQLITE_CANTOPEN);
    }

    // Kept only now that the server has accepted it, so a mistyped password does not get into the
    // table.
    if (typed)
        typedPasswords().insert(m_location, password);
    // Errors on the open connection carry their full text again, which serverError() shows as the
    // detail.
    PQsetErrorVerbosity(m_conn, PQERRORS_DEFAULT);
    m_server = serverNameOf(PQhost(m_conn), PQport(m_conn));
    m_database = QString::fromUtf8(PQdb(m_conn));
    m_user = QString::fromUtf8(PQuser(m_conn));
    m_backendPid = PQbackendPID(m_conn);
    setUp();
    // Notices may have been missed while there was no connection.
    if (m_everConnected)
        ++m_connections;
    m_everConnected = true;
}

// These settings and the LISTEN belong to the session, so connect() calls this for each new one.
// The date style matters to ValueFromServerText(), which reads dates in ISO form only.
void PgConnection::setUp()
{
    // Dates as 'YYYY-MM-DD'; a lock held elsewhere never freezes the
    // window; the notices of commits to any checkbook table.
    const QByteArray sql = "SET DateStyle = ISO; SET lock_timeout = " + QByteArray::number(ServerLockTimeoutMilliseconds)
        + "; SET extra_float_digits = 3; LISTEN talvero";
    // The statements go out in one PQexec(), which stops at the first failure and returns the last
    // result. One status check therefore covers them all.
    PgResult result(PQexec(m_conn, sql.constData()));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        if (connectionLost())
            throw lostConnectionError(PgAction::Read);
        throw serverError(result.get(), PgAction::Read);
    }
}

// Must run before each action that uses m_conn. It connects again if the connection has gone, but
// not within a transaction, and it may throw in place of the action.
void PgConnection::ensureConnected()
{
    if (m_busy)
        throw EDBEngineError(QStringLiteral("Die Verbindung zum Server %1 wird gerade aufgebaut.").arg(m_server),
                             SQLITE_BUSY);
    // A server that went away while we were idle has said so on the socket
    // by now (its farewell, then the end of the stream): read it, so that
    // this action starts on a fresh connection. Mostly nothing is waiting,
    // which one look tells.
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK && !m_inTransaction) {
        // Two looks, since the farewell and the end of the stream can need one read each; only the
        // second turns the status bad. The poll has a timeout of 0, so an idle connection costs no
        // waiting.
        for (int i = 0; i < 2 && PQstatus(m_conn) == CONNECTION_OK; ++i) {
            pollfd pfd{PQsocket(m_conn), POLLIN, 0};
            if (::poll(&pfd, 1, 0) != 1 || !PQconsumeInput(m_conn))
                break;
        }
        drainNotifications();
    }
    if (connectionLost()) {
        // The statements sent so far are lost with the old session. Going on silently on a new
        // connection would run the rest of the transaction without them.
        if (m_inTransaction)
            throw lostConnectionError(PgAction::Write);
        connect();
    }
}

void PgConnection::drainNotifications()
{
    if (!m_conn)
        return;
    // PQnotifies() only hands out what has already been read from the socket, so callers must have
    // consumed input before. The payload is the table's name and serves as the key of m_changes.
    while (PGnotify *notice = PQnotifies(m_conn)) {
        // Our own commits are counted when we make them.
        if (notice->be_pid != m_backendPid)
            ++m_changes[QString::fromUtf8(notice->extra)];
        PQfreemem(notice);
    }
}

void PgConnection::pollChanges()
{
    // Does not connect on its own and reports no error: a loss just changes the connection's
    // status.
    if (m_busy || connectionLost())
        return;
    // A lost connection is found here, and the next action connects again.
    if (PQconsumeInput(m_conn))
        drainNotifications();
}

int PgConnection::socket() const
{
    // A lost connection's socket stays readable for ever: none then.
    return connectionLost() ? -1 : PQsocket(m_conn);
}

// Reads waiting notices first, while knownChangeCount() answers from what has been counted so far.
qint64 PgConnection::changeCount(const QString &table)
{
    pollChanges();
    return knownChangeCount(table);
}

qint64 PgConnection::knownChangeCount(const QString &table) const
{
    // Two notices for scheck and one reconnect give 3 for scheck and 1 for a table without
    // notices. Only a difference between two calls means something; the value is not a number of
    // commits.
    return m_connections + m_changes.value(table);
}

void PgConnection::noteCommit(const QString &table)
{
    // To be called once per own commit, since drainNotifications() skips notices from our own
    // backend. The name must be spelled as in the NOTIFY payload, or the counts fall under two
    // keys.
    ++m_changes[table];
}

// Prepares each SQL text once per session and returns the statement's name. The text alone is the
// key. Values must therefore travel as parameters: written into the text they would leave a new
// statement on the server each time.
QByteArray PgConnection::prepared(const QByteArray &sql, int parameters, PgAction action)
{
    const auto it = m_statements.constFind(sql);
    if (it != m_statements.cend())
        return *it;
    // The counter is not set back on a reconnect or after a failure, so no name is used twice. The
    // null for the types leaves it to the server to infer them from the statement.
    const QByteArray name = "talvero_" + QByteArray::number(++m_statementCount);
    PgResult result(PQprepare(m_conn, name.constData(), sql.constData(), parameters, nullptr));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        if (connectionLost())
            throw lostConnectionError(action);
        throw serverError(result.get(), action);
    }
    m_statements.insert(sql, name);
    return name;
}

// Runs one statement with parameters and returns its result, or throws. There are at most two
// attempts, as each path back to the top requires attempt to be 0.
PgResult PgConnection::exec(const QByteArray &sql, const PgParams &params, PgAction action)
{
    ensureConnected();
    const std::vector<const char *> values = params.pointers();
    for (int attempt = 0;; ++attempt) {
        PgResult result;
        try {
            // Looked up inside the loop: connect() empties m_statements, and the second attempt
            // must prepare the statement in the new session.
            const QByteArray name = prepared(sql, params.count(), action);
            result = PgResult(PQexecPrepared(m_conn, name.constData(), params.count(), values.data(), nullptr,
                                             nullptr, 0));
        } catch (const EDBEngineError &) {
            // prepared() reports a loss as an exception, the execution below as a status. Both are
            // handled by the same rule.
            if (attempt == 0 && isReadAction(action) && !m_inTransaction && connectionLost()) {
                connect();
                continue;
            }
            throw;
        }
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            drainNotifications();
            return result;
        }
        if (connectionLost()) {
            // A read is safe to repeat on a new connection; a write may have
            // been committed before the connection went.
            if (attempt == 0 && isReadAction(action) && !m_inTransaction) {
                // If this fails too, its exception, which says why the server cannot be reached,
                // goes to the caller.
                connect();
                continue;
            }
            throw lostConnectionError(action);
        }
        const char *state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
        // A statement prepared before the table was made anew.
        if (attempt == 0 && !m_inTransaction && state
            && (std::strcmp(state, "0A000") == 0 || std::strcmp(state, "26000") == 0)) {
            // The server rejected the statement before doing any of it, so a write may be repeated
            // here as well. Taking it out of the table makes the next round prepare it under a new
            // name. The result of DEALLOCATE does not matter, as the server may not know the old
            // name any more. Within a transaction the error has already aborted everything, and a
            // repeat would fail.
            const QByteArray name = m_statements.take(sql);
            PgResult(PQexec(m_conn, ("DEALLOCATE " + name).constData()));
            continue;
        }
        throw serverError(result.get(), action);
    }
}

// Lets the server check a statement without running it, and saves the first exec() the work. A
// lost connection is retried once under the same rule as in exec().
void PgConnection::prepare(const QByteArray &sql, int parameters, PgAction action)
{
    ensureConnected();
    try {
        prepared(sql, parameters, action);
    } catch (const EDBEngineError &) {
        if (!isReadAction(action) || m_inTransaction || !connectionLost())
            throw;
        connect();
        prepared(sql, parameters, action);
    }
}

// For commands without parameters, sent as plain text and not kept as prepared statements. It does
// not repeat anything after a loss, whatever the action.
void PgConnection::run(const QByteArray &sql, PgAction action)
{
    ensureConnected();
    PgResult result(PQexec(m_conn, sql.constData()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        drainNotifications();
        return;
    }
    if (connectionLost())
        throw lostConnectionError(action);
    throw serverError(result.get(), action);
}

// Feeds data, which must already be in the format that copySql names, to a COPY ... FROM STDIN and
// returns the number of rows the server says it took. The caller can compare that with what it
// meant to send.
qint64 PgConnection::copyIn(const QByteArray &copySql, const QByteArray &data, PgAction action)
{
    ensureConnected();
    PgResult start(PQexec(m_conn, copySql.constData()));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
        if (connectionLost())
            throw lostConnectionError(action);
        throw serverError(start.get(), action);
    }
    // PQputCopyData() takes its length as an int, so the data goes in pieces of 65536 bytes:
    // 150000 bytes are sent as 65536, 65536 and 18928. Pieces may end in the middle of a row.
    // Empty data sends nothing and copies 0 rows.
    constexpr qsizetype chunk = 1 << 16;
    bool sent = true;
    for (qsizetype at = 0; sent && at < data.size(); at += chunk) {
        const int n = static_cast<int>(std::min(chunk, data.size() - at));
        sent = PQputCopyData(m_conn, data.constData() + at, n) == 1;
    }
    // An error text instead of null makes the server fail the COPY, so a transfer that broke off
    // is not taken for a complete one.
    if (PQputCopyEnd(m_conn, sent ? nullptr : "abgebrochen") != 1)
        throw lostConnectionError(action);
    PgResult end(PQgetResult(m_conn));
    // All results must be fetched until null comes. Before that libpq regards the command as still
    // running and accepts no other.
    while (PGresult *more = PQgetResult(m_conn))
        PQclear(more);
    if (PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
        if (connectionLost())
            throw lostConnectionError(action);
        throw serverError(end.get(), action);
    }
    return end.affected();
}

// BEGIN goes out before the flag is set: run() may still reconnect at this point, and after it
// ensureConnected() refuses to. If BEGIN throws, the flag stays unset.
PgConnection::Transaction::Transaction(PgConnection &db) : m_db(db)
{
    m_db.run("BEGIN", PgAction::Write);
    m_db.m_inTransaction = true;
}

PgConnection::Transaction::~Transaction()
{
    if (m_done)
        return;
    // Cleared first and in any case, so that the next action may connect again. On a lost
    // connection no ROLLBACK is needed, because the server undoes an open transaction when its
    // session ends.
    m_db.m_inTransaction = false;
    if (!m_db.connectionLost())
        PgResult(PQexec(m_db.m_conn, "ROLLBACK"));
}

// If COMMIT throws, m_done stays false and the destructor cleans up. Own commits are not counted
// here; that is noteCommit()'s part.
void PgConnection::Transaction::commit()
{
    m_db.run("COMMIT", PgAction::Write);
    m_db.m_inTransaction = false;
    m_done = true;
}

EDBEngineError PgConnection::lostConnectionError(PgAction action) const
{
    if (isReadAction(action))
        return EDBEngineError(QStringLiteral("Die Verbindung zum Server %1 ist abgebrochen. Bei der nächsten Aktion "
                                             "wird sie neu aufgebaut.")
                                  .arg(m_server),
                              SQLITE_IOERR);
    return EDBEngineError(QStringLiteral("Die Verbindung zum Server %1 ist abgebrochen, bevor er die Änderung "
                                         "bestätigt hat. Bei der nächsten Aktion wird sie neu aufgebaut; die Liste "
                                         "zeigt dann den gespeicherten Stand.")
                              .arg(m_server),
                          SQLITE_IOERR);
}

// Builds the German exception for a failed result from its SQLSTATE, which does not depend on the
// server's language. result may be null; then the state is empty and the connection's last message
// serves as the detail.
EDBEngineError PgConnection::serverError(pg_result *result, PgAction action) const
{
    const char *rawState = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray state(rawState ? rawState : "");
    const QString table = QString::fromUtf8(result ? PQresultErrorField(result, PG_DIAG_TABLE_NAME) : nullptr);
    const QString column = QString::fromUtf8(result ? PQresultErrorField(result, PG_DIAG_COLUMN_NAME) : nullptr);
    QString detail = QString::fromUtf8(result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
    if (detail.isEmpty())
        detail = QString::fromUtf8(m_conn ? PQerrorMessage(m_conn) : "").trimmed();
    const QString where = QStringLiteral("der Datenbank %1 auf dem Server %2").arg(quoted(m_database), m_server);

    // The lock_timeout from setUp() ends a wait with 55P03. Deadlocks and serialization failures
    // get the same message, since trying again is the remedy for all three.
    if (state == "55P03" || state == "40P01" || state == "40001")
        return EDBEngineError(DbMessages::CheckbookLocked(), SQLITE_BUSY);
    // Missing rights: for a change the message says that it was not stored, for a read it adds the
    // server's own text.
    if (state == "42501")
        return EDBEngineError(action == PgAction::Write || action == PgAction::Create
                                  ? QStringLiteral("Der Benutzer %1 darf in %2 nur lesen: die Änderung wurde nicht "
                                                   "gespeichert.")
                                        .arg(quoted(m_user), where)
                                  : QStringLiteral("Der Benutzer %1 darf in %2 nicht lesen: %3")
                                        .arg(quoted(m_user), where, detail),
                              SQLITE_READONLY);
    if (state == "25006")
        return EDBEngineError(QStringLiteral("Die Datenbank %1 auf dem Server %2 kann nur gelesen werden; die Änderung "
                                             "wurde nicht gespeichert.")
                                  .arg(quoted(m_database), m_server),
                              SQLITE_READONLY);
    if (state == "22001")
        return EDBEngineError(QStringLiteral("Ein Text ist für das Feld %1 zu lang; die Änderung wurde nicht gespeichert.")
                                  .arg(quoted(column.isEmpty() ? QStringLiteral("?") : column)),
                              SQLITE_TOOBIG);
    if (state == "22003")
        return EDBEngineError(QStringLiteral("Ein Wert ist für sein Feld zu groß; die Änderung wurde nicht gespeichert "
                                             "(%1).")
                                  .arg(detail),
                              SQLITE_RANGE);
    if (state == "23505")
        return EDBEngineError(QStringLiteral("Der Schlüssel ist in der Tabelle %1 schon vergeben; die Änderung wurde "
                                             "nicht gespeichert.")
                                  .arg(quoted(table)),
                              SQLITE_CONSTRAINT_PRIMARYKEY);
    if (state == "23502")
        return EDBEngineError(DbMessages::FieldRequired().arg(column), SQLITE_CONSTRAINT_NOTNULL);
    if (state == "53100")
        return EDBEngineError(QStringLiteral("Auf dem Server %1 ist kein Speicherplatz mehr frei; die Änderung wurde "
                                             "nicht gespeichert.")
                                  .arg(m_server),
                              SQLITE_FULL);
    if (state == "42P01")
        return EDBEngineError(QStringLiteral("In %1 fehlt eine Tabelle: %2").arg(where, detail), SQLITE_ERROR);
    // Codes with which the server announces the end of the session. They can arrive while libpq
    // still takes the connection for good, so connectionLost() alone would not catch them.
    if (state.startsWith("08") || state.startsWith("57P"))
        return lostConnectionError(action);
    // Where in a copy or a definition it went wrong.
    const QString context = QString::fromUtf8(result ? PQresultErrorField(result, PG_DIAG_CONTEXT) : nullptr);
    // While tables are created and filled the context can name the line and column of a COPY that
    // failed. simplified() turns its line breaks into blanks so that it fits into the parentheses.
    if (action == PgAction::Create && !context.isEmpty())
        detail += QStringLiteral(" (%1)").arg(context.simplified());
    return EDBEngineError(QStringLiteral("Der Server %1 meldet einen Fehler in der Datenbank %2: %3")
                              .arg(m_server, quoted(m_database), detail),
                          SQLITE_ERROR);
}
