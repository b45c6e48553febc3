// SPDX-License-Identifier: GPL-3.0-or-later
// The check list of a search: the list prints the checks the register shows,
// and its title line says what was searched for. The project the user
// designed stays as it is; the run prints a copy whose title line carries
// the search text.
#pragma once

#include "reportlib/listproject.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The title line of project with the search text added: the first text of
// the title band goes on with " – Suche: " and the text (the title band is
// shown, and given such a text when it has none).
void AddSearchToTitle(reportlib::TListProject &project, const QString &searchText);

// The project a run prints. Without a search text, or when the project
// does not read as one (the library then reports why itself), the project
// file as it is; otherwise a copy of it with the search in its title line,
// under the same file name in a directory of its own that lives as long as
// this object, so that the run's preview files get their usual names.
class TSearchProject {
public:
    TSearchProject(const QString &projectFile, const QStringList &fieldNames, const QString &searchText);
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
