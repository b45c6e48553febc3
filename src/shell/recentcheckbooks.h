// SPDX-License-Identifier: GPL-3.0-or-later
// The last checkbooks opened or created, newest first, at most four, kept
// between runs in a small file of their own beside TALVERO.CFG, which keeps
// its four lines as they are. The file is read with bounds and written
// whole: a damaged or hostile file gives an empty list, and a failed write
// leaves the old file as it was.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct AppState;

constexpr int MaxRecentCheckbooks = 4;
// The largest file the list is read from: four paths of the longest
// checkbook directory there is, in UTF-8, with their line ends.
constexpr qsizetype MaxRecentFileSize = 4096;

// The list's file: ZULETZT.CFG in the directory of the settings file (any
// letter case of an existing one).
QString RecentCheckbooksFilePath(const AppState &state);

// Whether directory may stand in the list: an absolute, cleaned path of a
// checkbook directory the settings file keeps whole, without control
// characters (nor line or paragraph separators, nor the marks that turn the
// direction of text), so that a menu item shows it as it is.
bool IsListableCheckbook(const QString &directory);

// The list in the file's bytes: one directory per line, UTF-8 (a byte order
// mark at the start is skipped), line ends LF or CR LF, empty lines skipped,
// the first four taken. Anything else (a file
// larger than MaxRecentFileSize, bytes that are not UTF-8, a line that is
// no listable directory) gives the empty list.
QStringList ParseRecentCheckbooks(const QByteArray &bytes);
// The bytes of the file for list: each directory on its line, LF.
QByteArray RecentCheckbooksText(const QStringList &list);

// directory first, once, followed by the others of list as they stood, cut
// to four; a directory that may not be listed leaves list as it is.
QStringList WithRecentCheckbook(const QStringList &list, const QString &directory);

// The list of a run: read from its file when first asked for, written
// whole at every change.
class RecentCheckbooks {
public:
    // file gives the path of the list's file; it is asked each time the
    // file is read or written, since the program directory is known only
    // once the main window is shown.
    explicit RecentCheckbooks(std::function<QString()> file);

    const QStringList &List();
    // directory becomes the first entry. Raises EInOutError when the file
    // cannot be written; the list of the run has changed all the same.
    void Add(const QString &directory);
    // directory leaves the list; raises as Add does.
    void Remove(const QString &directory);

private:
    void write();

    std::function<QString()> m_file;
    QStringList m_list;
    bool m_read = false;
};
