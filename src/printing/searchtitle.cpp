// SPDX-License-Identifier: GPL-3.0-or-later
// The title line of a search's check list.
#include "printing/searchtitle.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace reportlib;

namespace {

// A text constant of the expression language: in quotes, quotes doubled.
QString textConstant(const QString &text)
{
    QString quoted = text;
    // A quote in the search text would otherwise end the constant early: a "b" becomes "a ""b""".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

void AddSearchToTitle(TListProject &project, const QString &searchText)
{
    TBand &title = project.title;
    // A hidden band is treated like an empty one: texts it holds are replaced, so they do not
    // appear along with the search.
    if (!title.visible || title.texts.isEmpty()) {
        title.visible = true;
        TBandText text;
        text.expression = textConstant(QStringLiteral("Suche: ") + searchText);
        text.widthMm = project.printableWidthMm();
        text.font = TFontSpec{QStringLiteral("Arial"), 12, true};
        title.texts = {text};
        title.heightMm = std::max(title.heightMm, 10.0);
        return;
    }
    TBandText &first = title.texts.first();
    // The parentheses keep the designed expression whole as the left operand of the added +,
    // whatever operators it contains.
    first.expression =
        u'(' + first.expression + QStringLiteral(") + ") + textConstant(QStringLiteral(" – Suche: ") + searchText);
}

TSearchProject::TSearchProject(const QString &projectFile, const QStringList &fieldNames, const QString &searchText)
    : m_path(projectFile)
{
    if (searchText.isEmpty())
        return;
    TLoadResult loaded = LoadListProject(projectFile, fieldNames);
    // Only a damaged project or a missing temporary directory stops here, with m_path still naming
    // the original file.
    if (loaded.status == TLoadStatus::Damaged || !m_dir.isValid())
        return;
    AddSearchToTitle(loaded.project, searchText);
    const QString copy = QDir(m_dir.path()).filePath(QFileInfo(projectFile).fileName());
    // The path changes only after a successful save; otherwise the original prints, without the
    // search in its title.
    if (SaveListProject(loaded.project, copy))
        m_path = copy;
}
