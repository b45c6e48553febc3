// SPDX-License-Identifier: GPL-3.0-or-later
// The list designer's commands: every change of the project as one step
// of the undo stack (the whole project before and after), and the column
// operations and the printer setup that the buttons and menus run.
#include "reportui/designer.h"

#include "reportui/designer_model.h"
#include "reportui/designer_widgets.h"
#include "reportui/reportdialogs.h"

#include <QLineEdit>

#include <QDialog>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>

namespace reportlib {

namespace {

// One change of the project: the whole project before and after, so that
// undo restores it exactly whatever the change was.
class TProjectCommand : public QUndoCommand {
public:
    // Takes both projects by value and moves them into the members, so the command holds its own
    // states and does not depend on what the designer's project becomes later.
    TProjectCommand(TListDesigner *designer, TListProject before, TListProject after, const QString &text,
                    QString mergeKey)
        : QUndoCommand(text), m_designer(designer), m_before(std::move(before)), m_after(std::move(after)),
          m_key(std::move(mergeKey))
    {
    }
    void undo() override { m_designer->ApplyProject(m_before); }
    // QUndoStack::push calls redo at once, so this is also what first brings a new change into the
    // designer.
    void redo() override { m_designer->ApplyProject(m_after); }
    // Id -1 tells the stack not to merge. Commands with a key share id 1, so the stack asks
    // mergeWith, which then compares the keys.
    int id() const override { return m_key.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const TProjectCommand *>(other);
        if (next->m_key != m_key)
            return false;
        // The older start is kept and the newer end taken over: a width going from 20 to 21 and
        // then to 22 becomes one step from 20 to 22. If the end equals the start again, the step
        // is marked obsolete and the stack drops it.
        m_after = next->m_after;
        setObsolete(m_after == m_before);
        return true;
    }

private:
    TListDesigner *m_designer;
    TListProject m_before;
    TListProject m_after;
    QString m_key;
};

// Change compares this list beside the column edges: swapping two columns of equal width can leave
// the edges alone, but the order of the expressions still shows that the sums have to follow.
QStringList Expressions(const TListProject &project)
{
    QStringList result;
    for (const TListColumn &column : project.columns)
        result.append(column.expression);
    return result;
}

} // namespace

// --- changes ----------------------------------------------------------------

void TListDesigner::Change(const QString &text, const QString &mergeKey,
                           const std::function<void(TListProject &)> &edit)
{
    // Widgets that are being filled from the project may send their change signals; without this
    // guard a refresh would put steps on the undo stack.
    if (m_refreshing)
        return;
    // The edit works on a copy, so m_project is still the state before the change when the two are
    // compared and handed to the command.
    TListProject after = m_project;
    edit(after);
    // Sums stay below their columns when the columns change.
    if (ColumnEdges(after) != ColumnEdges(m_project) || Expressions(after) != Expressions(m_project))
        AlignSumsToColumns(after);
    // An edit that found nothing to do, or set the value that was already there, leaves no step
    // behind.
    if (after == m_project)
        return;
    // The key includes what is selected, so that typing into the same field
    // of two columns is two steps.
    const QString key = mergeKey.isEmpty() ? QString()
                                           : QStringLiteral("%1/%2/%3/%4").arg(mergeKey).arg(m_section).arg(m_column).arg(m_bandText);
    // The stack takes ownership and runs redo within push, so m_project already holds the result
    // when Change returns. The column operations below rely on that when they select a column
    // afterwards.
    m_undo->push(new TProjectCommand(this, m_project, after, text, key));
}

void TListDesigner::ChangeColumn(const QString &text, const QString &key,
                                 const std::function<void(TListColumn &)> &edit)
{
    const int index = m_column;
    if (index < 0 || index >= m_project.columns.size())
        return;
    // The index was checked against m_project, and the edit gets a copy of it, so it fits there
    // too.
    Change(text, key, [&](TListProject &p) { edit(p.columns[index]); });
}

void TListDesigner::ChangeBandText(const QString &text, const QString &key,
                                   const std::function<void(TBandText &)> &edit)
{
    const int index = m_bandText;
    // The band and the index are looked up inside the edit. If either is missing, the copy stays
    // equal to the project and Change records nothing.
    Change(text, key, [&](TListProject &p) {
        TBand *band = CurrentBand(p);
        if (band && index >= 0 && index < band->texts.size())
            edit(band->texts[index]);
    });
}

void TListDesigner::ApplyProject(const TListProject &project)
{
    m_project = project;
    // Undo and redo can shrink the column list under the selection: with column 3 selected and
    // three columns left, 2 is selected, and with none left, -1. The column section then gives way
    // to the page.
    if (m_column >= m_project.columns.size())
        m_column = int(m_project.columns.size()) - 1;
    if (m_section == Column && m_column < 0)
        m_section = Page;
    Refresh();
}

// The result points into the project passed in and lives no longer than that. Sections without a
// band, such as the page or a single column, give null.
TBand *TListDesigner::CurrentBand(TListProject &project) const
{
    switch (m_section) {
    case Title:
        return &project.title;
    case PageHeader:
        return &project.pageHeader;
    case ColumnHeader:
        return &project.columnHeader;
    case PageFooter:
        return &project.pageFooter;
    case Summary:
        return &project.summary;
    default:
        return nullptr;
    }
}

void TListDesigner::AddFieldColumn(const QString &fieldName)
{
    QString value;
    for (const TReportField &field : std::as_const(m_fields))
        if (field.name == fieldName)
            value = field.contents;
    // The new column goes right after the selected one, or to the end if none is selected: with
    // column 1 selected it gets index 2.
    const int index = m_column >= 0 ? m_column + 1 : int(m_project.columns.size());
    const int neighbour = m_column;
    Change(QStringLiteral("Spalte %1 hinzufügen").arg(fieldName), QString(), [&](TListProject &p) {
        TListColumn column = ColumnForField(fieldName, KindOfField(fieldName, value));
        FitNewColumn(p, neighbour, column);
        p.columns.insert(std::min<qsizetype>(index, p.columns.size()), column);
    });
    selectColumn(std::min(index, int(m_project.columns.size()) - 1));
}

void TListDesigner::AddExpressionColumn()
{
    const int index = m_column >= 0 ? m_column + 1 : int(m_project.columns.size());
    const int neighbour = m_column;
    Change(QStringLiteral("Spalte hinzufügen"), QString(), [&](TListProject &p) {
        TListColumn column;
        column.title = QStringLiteral("Neue Spalte");
        column.expression = QStringLiteral("\"\"");
        FitNewColumn(p, neighbour, column);
        p.columns.insert(std::min<qsizetype>(index, p.columns.size()), column);
    });
    selectColumn(std::min(index, int(m_project.columns.size()) - 1));
    m_columnExpression->lineEdit()->setFocus();
    m_columnExpression->lineEdit()->selectAll();
}

void TListDesigner::RemoveColumn()
{
    const int index = m_column;
    if (index < 0 || index >= m_project.columns.size())
        return;
    Change(QStringLiteral("Spalte %1 entfernen").arg(m_project.columns.at(index).title), QString(),
           [&](TListProject &p) { p.columns.removeAt(index); });
    // Removing the last of four columns (index 3) selects index 2. When no column is left there is
    // nothing to select, and ApplyProject has already left the column section.
    if (!m_project.columns.isEmpty())
        selectColumn(std::min(index, int(m_project.columns.size()) - 1));
}

void TListDesigner::MoveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_project.columns.size() || to >= m_project.columns.size() || from == to)
        return;
    Change(QStringLiteral("Spalte %1 verschieben").arg(m_project.columns.at(from).title), QString(),
           [&](TListProject &p) { p.columns.move(from, to); });
    // QList::move puts the column at its final index, so moving A from 0 to 2 in A B C D gives B C
    // A D, and selecting 2 follows A.
    selectColumn(to);
}

void TListDesigner::FitToPageWidth()
{
    Change(QStringLiteral("An Seitenbreite anpassen"), QString(), [](TListProject &p) { FitColumnsToPageWidth(p); });
}

void TListDesigner::AddSumOfColumn(int index)
{
    if (index < 0 || index >= m_project.columns.size())
        return;
    Change(QStringLiteral("Summe von %1").arg(m_project.columns.at(index).title), QString(),
           [&](TListProject &p) { AddColumnSum(p, index); });
    selectSection(Summary);
}

void TListDesigner::EditPrinterSettings()
{
    // The library's own setup dialog, on the project as it stands in the
    // designer: the choice becomes one undoable step, not a write.
    TPrinterSetupDialog dialog(this, m_project, m_project.printer.printerName);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TListProject chosen = dialog.result();
    // Just the page and the printer are taken from the dialog's project; the bands and columns
    // stay as the designer has them.
    Change(QStringLiteral("Druckereinrichtung"), QString(), [&](TListProject &p) {
        p.page = chosen.page;
        p.printer = chosen.printer;
    });
}

} // namespace reportlib
