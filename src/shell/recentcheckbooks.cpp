// SPDX-License-Identifier: GPL-3.0-or-later
// Reading, changing and writing the list of the last checkbooks.
#include "shell/recentcheckbooks.h"

#include "base/filenames.h"
#include "base/fileio.h"
#include "shell/settings.h"
#include "store/checkbookfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Turns the file's bytes into a list of directories and back, and keeps that list for the run.
// RecentCheckbooks::List loads it once through ParseRecentCheckbooks; Add and Remove go through
// List first, so the entries on disk are in m_list before write replaces the file.
// IsListableCheckbook guards both ways in, the lines read and the directory added.
const QString RecentFileName = QStringLiteral("ZULETZT.CFG");

// Characters that change how the text around them is shown rather than
// standing for themselves.
bool isControl(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    // The marks that embed, override or isolate a direction of writing.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
        || c == 0x061C;
}

} // namespace

QString RecentCheckbooksFilePath(const AppState &state)
{
    const QString directory = QFileInfo(SettingsFilePath(state)).absolutePath();
    const QString found = FindFileNoCase(directory, RecentFileName);
    return found.isEmpty() ? JoinPath(directory, RecentFileName) : found;
}

bool IsListableCheckbook(const QString &directory)
{
    // Only the cleaned spelling passes: "/a/b/" cleans to "/a/b" and is refused. Entries can
    // therefore be compared as plain strings.
    if (directory.isEmpty() || directory.size() > MaxCheckbookDirectoryLength || !QDir::isAbsolutePath(directory)
        || QDir::cleanPath(directory) != directory)
        return false;
    for (const char32_t c : directory.toUcs4()) {
        if (isControl(c))
            return false;
    }
    return true;
}

QStringList ParseRecentCheckbooks(const QByteArray &bytes)
{
    if (bytes.size() > MaxRecentFileSize)
        return {};
    // Stateless makes a sequence cut off at the end of the bytes an error instead of a state kept
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    QStringList list;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Tested before the count, so a bad fifth line still discards the whole list.
        if (!IsListableCheckbook(line))
            return {};
        if (list.size() < MaxRecentCheckbooks && !list.contains(line))
            list.append(line);
    }
    return list;
}

QByteArray RecentCheckbooksText(const QStringList &list)
{
    QByteArray bytes;
    for (const QString &directory : list)
        bytes += directory.toUtf8() + '\n';
    return bytes;
}

QStringList WithRecentCheckbook(const QStringList &list, const QString &directory)
{
    if (!IsListableCheckbook(directory))
        return list;
    QStringList result{directory};
    for (const QString &entry : list) {
        // With a, b, c, d listed, adding c gives c, a, b, d; adding e gives e, a, b, c, and d
        // drops out.
        if (result.size() == MaxRecentCheckbooks)
            break;
        if (entry != directory)
            result.append(entry);
    }
    return result;
}

RecentCheckbooks::RecentCheckbooks(std::function<QString()> file) : m_file(std::move(file))
{
}

const QStringList &RecentCheckbooks::List()
{
    if (!m_read) {
        // Set before the attempt, so a file that cannot be opened counts as an empty list and is
        // not tried again.
        m_read = true;
        QFile file(m_file());
        // One byte more than the bound tells a file that is too large.
        if (file.open(QIODevice::ReadOnly))
            m_list = ParseRecentCheckbooks(file.read(MaxRecentFileSize + 1));
    }
    return m_list;
}

void RecentCheckbooks::Add(const QString &directory)
{
    const QStringList changed = WithRecentCheckbook(List(), directory);
    // Equal when directory already heads the list or may not be listed; the file is then left
    // untouched.
    if (changed == m_list)
        return;
    m_list = changed;
    write();
}

void RecentCheckbooks::Remove(const QString &directory)
{
    if (!List().contains(directory))
        return;
    // List() above has filled m_list, so it can be changed directly here.
    m_list.removeAll(directory);
    write();
}

void RecentCheckbooks::write()
{
    WriteFileAtomically(m_file(), RecentCheckbooksText(m_list));
}
