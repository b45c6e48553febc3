// SPDX-License-Identifier: GPL-3.0-or-later
// File names are matched without regard to case, as the checkbooks and the
// settings file have always been named in capitals by some and in small
// letters by others.
#pragma once

#include <QDir>
#include <QString>
#include <QStringView>

#include <algorithm>

// The path of the entry of directory that is called name in any mix of
// case; the exact spelling wins when it exists. Empty when there is none.
inline QString FindFileNoCase(const QString &directory, const QString &name)
{
    const QDir dir(directory);
    if (dir.exists(name))
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
}

// directory + "/" + name, without doubling the separator of a root directory.
inline QString JoinPath(const QString &directory, const QString &name)
{
    return directory.endsWith(u'/') ? directory + name : directory + u'/' + name;
}

// Whether text holds a control character (C0 and C1 controls and DEL: a line
// feed, a carriage return, a tab, ...). A path with one is refused: it would
// break the lines of the settings file, and nobody can see or type it.
inline bool ContainsControlCharacters(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
