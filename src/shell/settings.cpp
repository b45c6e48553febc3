// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing TALVERO.CFG, and where the program directory is.
#include "shell/settings.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/filenames.h"
#include "shell/installation.h"
#include "tables/serverlocation.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

const QString SettingsFileName = QStringLiteral("TALVERO.CFG");

// The most that is read of the file: a directory of 255 characters of up to
// four bytes each, three short lines, line ends and a byte order mark.
constexpr qint64 MaxSettingsBytes = 4096;

// The file's text as lines, in the way the original text-file reader saw
// it: character 26 ends the file, CR LF, LF or CR alone end a line.
class LineReader {
public:
    explicit LineReader(QString text) : m_text(std::move(text))
    {
        const qsizetype eof = m_text.indexOf(QChar(26));
        if (eof >= 0)
            m_text.truncate(eof);
    }

    QString readLine()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text.at(m_pos) != u'\r' && m_text.at(m_pos) != u'\n')
            ++m_pos;
        const QString line = m_text.mid(start, m_pos - start);
        skipLineEnd();
        return line;
    }

    // A token of at most maxLength characters after every space or control
    // character (line ends included); empty at the end of the file.
    QString readToken(int maxLength)
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).unicode() <= 32)
            ++m_pos;
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text.at(m_pos).unicode() > 32 && m_pos - start < maxLength)
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

private:
    void skipLineEnd()
    {
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'\r')
            ++m_pos;
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'\n')
            ++m_pos;
    }

    QString m_text;
    qsizetype m_pos = 0;
};

// The first n characters, never splitting a surrogate pair.
QString leftCharacters(const QString &text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

} // namespace

QString ProgramDirectoryOf(const QString &executablePath)
{
    const qsizetype slash = executablePath.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : executablePath.left(slash);
}

QString ExecutablePath()
{
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return target.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() : target;
}

void SetProgramDirectory(AppState &state)
{
    const ProgramLayout layout = CurrentProgramLayout();
    state.programDirectory = layout.programDirectory;
    state.settingsDirectory = layout.settingsDirectory;
    state.filesDirectory = layout.filesDirectory;
    state.checkbookDirectory = state.programDirectory;
}

QString SettingsFilePath(const AppState &state)
{
    const QString directory = state.settingsDirectory.isEmpty() ? state.programDirectory : state.settingsDirectory;
    const QString found = FindFileNoCase(directory, SettingsFileName);
    return found.isEmpty() ? JoinPath(directory, SettingsFileName) : found;
}

bool ParseSettingsInteger(const QString &text, qint32 &value)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    int base = 10;
    if (i < text.size() && text.at(i) == u'$') {
        base = 16;
        ++i;
    }
    if (i == text.size())
        return false;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > qint64(1) << 31)
            return false;
    }
    const qint64 signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<qint32>::max())
        return false;
    value = static_cast<qint32>(signedValue);
    return true;
}

void ReadSettings(AppState &state)
{
    QByteArray bytes;
    try {
        // The four lines need little room; what follows them is never read.
        bytes = ReadRegularFile(SettingsFilePath(state), MaxSettingsBytes, OverLimit::Truncate);
    } catch (const EInOutError &) {
        return;
    }
    ParseSettings(bytes, state);
}

void ParseSettings(const QByteArray &bytes, AppState &state)
{
    LineReader in(QString::fromUtf8(bytes));
    // A directory with a control character names none: no checkbook lies
    // in a directory a person could type or see.
    state.checkbookDirectory = leftCharacters(in.readLine(), 255);
    if (ContainsControlCharacters(state.checkbookDirectory))
        state.checkbookDirectory.clear();
    qint32 value = 0;
    if (!ParseSettingsInteger(in.readLine(), value))
        return;
    state.toolbarShown = value != 0;
    if (!ParseSettingsInteger(in.readLine(), value))
        return;
    state.navigatorShown = value != 0;
    const QString token = in.readToken(32);
    state.gridColour = 0;
    if (!token.isEmpty() && ParseSettingsInteger(token, value))
        state.gridColour = value;
}

QByteArray SettingsText(const AppState &state, const QString &given)
{
    // A control character, a line break above all, would make the first
    // line name another directory; such a directory is written as none.
    const QString directory = ContainsControlCharacters(given) ? QString() : given;
    const QString text = directory + QStringLiteral("\r\n") + (state.toolbarShown ? u'1' : u'0')
        + QStringLiteral("\r\n") + (state.navigatorShown ? u'1' : u'0') + QStringLiteral("\r\n")
        + QString::number(state.gridColour) + QStringLiteral("\r\n");
    // The reader takes a byte order mark off the file; a directory that
    // begins with that character gets one more, so that it keeps its own.
    const QByteArray mark = directory.startsWith(QChar(0xfeff)) ? QByteArray("\xef\xbb\xbf") : QByteArray();
    return mark + text.toUtf8();
}

void WriteSettings(const AppState &state, const QString &directory)
{
    const QString path = SettingsFilePath(state);
    try {
        WriteFileAtomically(path, SettingsText(state, directory));
    } catch (const EFileWriteError &error) {
        QString reason = error.reason();
        if (!reason.isEmpty())
            reason[0] = reason[0].toUpper();
        throw EInOutError(QStringLiteral("Die Einstellungsdatei '%1' kann nicht geschrieben werden. %2.").arg(path, reason));
    }
}

QString StartCheckbook(const AppState &state, const QString &fallback)
{
    const QString checks = state.checkbookDirectory.isEmpty()
        ? QString()
        : FindFileNoCase(state.checkbookDirectory, QStringLiteral("Scheck.DB"));
    if (checks.isEmpty() || !QFileInfo(checks).isFile())
        return fallback;
    return state.checkbookDirectory;
}

QString GuessStartCheckbook(const std::function<void(AppState &)> &setProgramDirectory)
{
    try {
        AppState state;
        setProgramDirectory(state);
        const QString fallback = state.checkbookDirectory;
        ReadSettings(state);
        if (IsServerLocation(state.checkbookDirectory))
            return {};
        return StartCheckbook(state, fallback);
    } catch (const std::exception &) {
        return {};
    }
}
