// SPDX-License-Identifier: GPL-3.0-or-later
// The list designer's project tree: the bands and the column list on the
// left, with the buttons that add, remove and move columns, and what is
// selected there deciding what the rest of the window shows.
#include "reportui/designer.h"

#include "reportui/designer_parts.h"
#include "reportui/designer_preview.h"

#include <QAction>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace reportlib {

namespace {

// Builds the designer's left pane and keeps it in step with the project and the selection. A click
// in either list ends in selectSection or selectColumn, which store m_section and m_column and
// then call Refresh. Refresh rewrites the lists, the editor stack, the buttons and the page view
// from m_project, with m_refreshing set so that the widgets it fills cannot start it again.
// Dragging a column does not move list items; it emits the old and new index, and the list is
// filled again from the project. The names below stand in the order of the TSection values,
// because a row number is cast to TSection.
const char16_t *const SectionNames[] = {u"Seite",     u"Titel",    u"Seitenkopf",      u"Spaltenkopf",
                                        u"Detailzeile", u"Seitenfuß", u"Zusammenfassung"};

} // namespace

// --- the column list ------------------------------------------------------

TColumnList::TColumnList(QWidget *parent) : QListWidget(parent)
{
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// A current row is required because dropEvent takes it as the row being dragged. The format
// compared is the first one the list's own model offers.
bool TColumnList::acceptsDrag(const QDropEvent *event) const
{
    // Only rows of this list: a drag from elsewhere has another source.
    return (!event->source() || event->source() == this) && currentRow() >= 0 &&
           event->mimeData()->hasFormat(model()->mimeTypes().value(0));
}

// The base class runs first to keep its own drag state. The move action and the acceptance are set
// after it, so that they replace whatever it decided.
void TColumnList::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptsDrag(event))
        return event->ignore();
    QListWidget::dragEnterEvent(event);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// Accepting after the base class keeps the drop possible where the view itself would refuse it,
// such as the empty space below the last row, which dropEvent treats as the end of the list.
void TColumnList::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsDrag(event))
        return event->ignore();
    QListWidget::dragMoveEvent(event);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TColumnList::dropEvent(QDropEvent *event)
{
    const int from = currentRow();
    if (from < 0 || !acceptsDrag(event)) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex target = indexAt(pos);
    // Without an item under the mouse the column goes to the end. Over an item, the lower half
    // means the gap after it and the upper half the gap before it.
    int row = int(count());
    if (target.isValid())
        row = pos.y() > visualRect(target).center().y() ? target.row() + 1 : target.row();
    // row counts gaps with the dragged column still in place, so a move to the right is one less
    // once it is taken out. Dragging column 1 to the lower half of column 2 gives row 3 and to 2;
    // dropping it on the lower half of column 0 gives row 1, which is where it already is, and
    // nothing is emitted.
    const int to = row > from ? row - 1 : row;
    // Not a move for the view: the list is rebuilt from the project, and a
    // move action would make the drag remove the dragged row again.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (to != from)
        emit columnMoved(from, to);
}

// m_addMenu and the four actions must exist before this runs, as the buttons take their menu, tool
// tips and behaviour from them. The widgets belong to the pane through their Qt parents.
QWidget *TListDesigner::BuildProjectTree(QWidget *splitter, QAction *removeAction, QAction *upAction,
                                         QAction *downAction, QAction *fitAction)
{
    // Left: the bands and the column list.
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(8, 8, 4, 8);
    m_bands = new QListWidget(left);
    m_bands->setObjectName(QStringLiteral("bereiche"));
    m_bands->setToolTip(QStringLiteral("Die Seite und die Bereiche der Liste: wählen Sie einen, um ihn einzustellen"));
    for (const char16_t *name : SectionNames)
        m_bands->addItem(QString::fromUtf16(name));
    // Caps the list at its seven rows, so the column list gets the remaining height. With rows of
    // 18 pixels and a frame of 1 this is 126 + 2 + 4 = 132. The items must be added first, since
    // the row height is read from row 0.
    m_bands->setMaximumHeight(m_bands->sizeHintForRow(0) * int(std::size(SectionNames)) + 2 * m_bands->frameWidth() + 4);
    leftLayout->addWidget(BuddyLabel(QStringLiteral("Be&reiche:"), m_bands, left));
    leftLayout->addWidget(m_bands);
    m_columns = new TColumnList(left);
    m_columns->setObjectName(QStringLiteral("spalten"));
    m_columns->setToolTip(QStringLiteral("Die Spalten der Detailzeile von links nach rechts; ziehen Sie eine Spalte, "
                                         "um sie zu verschieben"));
    leftLayout->addSpacing(6);
    leftLayout->addWidget(BuddyLabel(QStringLiteral("Spa&lten:"), m_columns, left));
    leftLayout->addWidget(m_columns, 1);
    auto *columnButtons = new QHBoxLayout;
    m_addButton = new QPushButton(QStringLiteral("&Hinzufügen"), left);
    m_addButton->setObjectName(QStringLiteral("hinzufuegen"));
    m_addButton->setToolTip(QStringLiteral("Eine Spalte für ein Feld oder einen Ausdruck anfügen"));
    // The button does not own the menu. RebuildAddMenu refills the same object, so it need not be
    // set again.
    m_addButton->setMenu(m_addMenu);
    m_removeButton = new QPushButton(QStringLiteral("E&ntfernen"), left);
    m_removeButton->setObjectName(QStringLiteral("entfernen"));
    m_removeButton->setToolTip(removeAction->toolTip());
    connect(m_removeButton, &QPushButton::clicked, this, &TListDesigner::RemoveColumn);
    m_upButton = new QToolButton(left);
    m_upButton->setObjectName(QStringLiteral("nachVorn"));
    // The default action supplies the icon, the tool tip and the trigger, so no clicked connection
    // is needed as for the remove button.
    m_upButton->setDefaultAction(upAction);
    m_upButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_upButton->setFocusPolicy(Qt::StrongFocus);
    m_downButton = new QToolButton(left);
    m_downButton->setObjectName(QStringLiteral("nachHinten"));
    m_downButton->setDefaultAction(downAction);
    m_downButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_downButton->setFocusPolicy(Qt::StrongFocus);
    columnButtons->addWidget(m_addButton);
    columnButtons->addWidget(m_removeButton);
    columnButtons->addStretch();
    columnButtons->addWidget(m_upButton);
    columnButtons->addWidget(m_downButton);
    leftLayout->addLayout(columnButtons);
    m_fitButton = new QPushButton(QStringLiteral("&An Seitenbreite anpassen"), left);
    m_fitButton->setObjectName(QStringLiteral("anpassen"));
    m_fitButton->setToolTip(fitAction->toolTip());
    connect(m_fitButton, &QPushButton::clicked, this, &TListDesigner::FitToPageWidth);
    leftLayout->addWidget(m_fitButton);

    // A list follows its selection, not its current item: the focus gives a
    // list a current item of its own, which must not switch the editor.
    connect(m_bands, &QListWidget::itemSelectionChanged, this, [this] {
        // The selection is empty when it has just been cleared; that must not count as a choice.
        const QList<QListWidgetItem *> items = m_bands->selectedItems();
        if (!m_refreshing && !items.isEmpty())
            selectSection(TSection(m_bands->row(items.constFirst())));
    });
    connect(m_columns, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> items = m_columns->selectedItems();
        if (!m_refreshing && !items.isEmpty())
            selectColumn(m_columns->row(items.constFirst()));
    });
    connect(m_columns, &TColumnList::columnMoved, this, &TListDesigner::MoveColumn);
    return left;
}

// --- selection and refresh --------------------------------------------------

void TListDesigner::selectSection(TSection section)
{
    // Column has no row among the bands. It goes back to the last column, or to the first when
    // m_column is -1; in a project without columns selectColumn returns and the old selection
    // stays.
    if (section == Column) {
        selectColumn(std::max(0, m_column));
        return;
    }
    m_section = section;
    // -1 means that no text of the band is chosen. The four bands that hold texts start with their
    // first one, if there is one. m_section is set before, as CurrentBand is not told the section.
    m_bandText = -1;
    if (section == Title || section == PageHeader || section == PageFooter || section == Summary) {
        TListProject probe = m_project;
        if (!CurrentBand(probe)->texts.isEmpty())
            m_bandText = 0;
    }
    Refresh();
}

void TListDesigner::selectColumn(int index)
{
    // An index outside the columns changes nothing, so m_column is only set here to a column that
    // exists. With three columns, 0 to 2 pass.
    if (index < 0 || index >= m_project.columns.size())
        return;
    m_section = Column;
    m_column = index;
    Refresh();
}

void TListDesigner::Refresh()
{
    // A call during a running refresh, or before the editor stack exists, is dropped and not made
    // up for later.
    if (m_refreshing || !m_editors)
        return;
    m_refreshing = true;
    {
        const QSignalBlocker bandBlock(m_bands);
        const QSignalBlocker bandSelectionBlock(m_bands->selectionModel());
        m_bands->clearSelection();
        if (m_section == Column) {
            // No band is selected while a column is edited. The row of the detail line becomes
            // current without being selected, so the keyboard has a place to start from.
            if (!m_bands->currentIndex().isValid())
                m_bands->selectionModel()->setCurrentIndex(m_bands->model()->index(int(Detail), 0), QItemSelectionModel::NoUpdate);
        } else {
            m_bands->setCurrentRow(int(m_section), QItemSelectionModel::ClearAndSelect);
        }
    }
    RefreshColumnList();
    // Indexed by the TSection value; the empty last entry serves Column while no column is chosen.
    static const char16_t *const captions[] = {u"Seite einrichten", u"Bereich: Titel (nur erste Seite)",
                                               u"Bereich: Seitenkopf", u"Bereich: Spaltenkopf",
                                               u"Bereich: Detailzeile", u"Bereich: Seitenfuß",
                                               u"Bereich: Zusammenfassung (nach der letzten Zeile)", u""};
    // The page numbers must match the order in which the editors were put into m_editors.
    switch (m_section) {
    case Page:
        m_editors->setCurrentIndex(0);
        RefreshPageEditor();
        break;
    case ColumnHeader:
        m_editors->setCurrentIndex(2);
        RefreshColumnHeaderEditor();
        break;
    case Detail:
        m_editors->setCurrentIndex(3);
        RefreshDetailEditor();
        break;
    case Column:
        m_editors->setCurrentIndex(4);
        RefreshColumnEditor();
        break;
    // Title, page header, page footer and summary share one editor, which is filled for the
    // current band.
    default:
        m_editors->setCurrentIndex(1);
        RefreshBandEditor();
        break;
    }
    // Index 2 with the title Betrag gives "Spalte 3: Betrag". Code that removes columns must
    // correct m_column before it refreshes, or at() is called out of range.
    m_editorCaption->setText(m_section == Column && m_column >= 0
                                 ? QStringLiteral("Spalte %1: %2").arg(m_column + 1).arg(m_project.columns.at(m_column).title)
                                 : QString::fromUtf16(captions[m_section]));
    m_removeButton->setEnabled(m_section == Column && m_column >= 0);
    m_upButton->setEnabled(m_section == Column && m_column > 0);
    // With three columns, the last one (index 2) cannot move down, as 2 + 1 is not less than 3.
    m_downButton->setEnabled(m_section == Column && m_column >= 0 && m_column + 1 < m_project.columns.size());
    m_fitButton->setEnabled(!m_project.columns.isEmpty());
    // The actions get the state of their buttons, so other places that offer them follow too.
    m_upButton->defaultAction()->setEnabled(m_upButton->isEnabled());
    m_downButton->defaultAction()->setEnabled(m_downButton->isEnabled());
    RebuildSumMenu();

    m_preview->setProject(m_project, m_sampleFields, m_sampled);
    UpdatePreviewSize();
    m_preview->setSelectedColumn(m_section == Column ? m_column : -1);
    // errors() holds the messages of the last drawing, and the widget repaints only later. Drawing
    // the page once onto a throwaway pixmap at a tiny scale brings them up to date now.
    QPixmap probe(1, 1);
    {
        // The messages of the failed expressions, shown under the page.
        QPainter painter(&probe);
        m_preview->renderPage(painter, 0.01);
    }
    const QStringList errors = m_preview->errors();
    m_previewErrors->setText(errors.join(u'\n'));
    m_previewErrors->setVisible(!errors.isEmpty());
    RefreshStatus();
    // Cleared last. A return added further up would leave it set and block later refreshes.
    m_refreshing = false;
}

void TListDesigner::RefreshColumnList()
{
    // Rows are reused, and added or removed only at the end, instead of clearing the list.
    // takeItem hands the item over to the caller, hence the delete.
    const QSignalBlocker block(m_columns);
    while (m_columns->count() > m_project.columns.size())
        delete m_columns->takeItem(m_columns->count() - 1);
    while (m_columns->count() < m_project.columns.size())
        m_columns->addItem(QString());
    for (int i = 0; i < m_project.columns.size(); ++i) {
        const TListColumn &column = m_project.columns.at(i);
        QListWidgetItem *item = m_columns->item(i);
        const QString text = QStringLiteral("%1    %2").arg(column.title.isEmpty() ? QStringLiteral("(ohne Titel)") : column.title,
                                                              Millimetres(column.widthMm));
        if (item->text() != text)
            item->setText(text);
        item->setToolTip(QStringLiteral("Ausdruck: %1").arg(column.expression));
    }
    const QSignalBlocker selectionBlock(m_columns->selectionModel());
    m_columns->clearSelection();
    // When a band is being edited, a column is only made current, not selected. The index is
    // clamped: -1 becomes 0, and 4 with three columns becomes 2. An empty project is left out
    // because clamp needs an upper bound not below the lower one.
    if (m_section == Column && m_column >= 0)
        m_columns->setCurrentRow(m_column, QItemSelectionModel::ClearAndSelect);
    else if (!m_project.columns.isEmpty())
        m_columns->selectionModel()->setCurrentIndex(
            m_columns->model()->index(std::clamp(m_column, 0, int(m_project.columns.size()) - 1), 0),
            QItemSelectionModel::NoUpdate);
}

void TListDesigner::RebuildAddMenu()
{
    // Needs to run again after m_fields changes, as the entries are made from it.
    m_addMenu->clear();
    for (const TReportField &field : std::as_const(m_fields)) {
        // Copied into the handler, which may run after the field list has been replaced.
        const QString name = field.name;
        m_addMenu->addAction(name, this, [this, name] { AddFieldColumn(name); });
    }
    if (!m_fields.isEmpty())
        m_addMenu->addSeparator();
    m_addMenu->addAction(QStringLiteral("&Ausdruck..."), this, &TListDesigner::AddExpressionColumn)
        ->setObjectName(QStringLiteral("ausdruckSpalte"));
}

} // namespace reportlib
