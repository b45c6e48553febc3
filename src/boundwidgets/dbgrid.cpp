// SPDX-License-Identifier: GPL-3.0-or-later
// The register grid's model and view.
#include "boundwidgets/dbgrid.h"

#include "ui/fonts.h"
#include "boundwidgets/boundhooks.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

// ---------------------------------------------------------------------------
// The model's link: every change of the dataset becomes a change of the rows.

class TDBGridModel::Link : public TDataLink {
public:
    explicit Link(TDBGridModel *model) : m_model(model) {}

protected:
    void ActiveChanged() override
    {
        m_model->resolveColumns();
        m_model->resetRows();
    }
    void EditingChanged() override { m_model->stateChanged(); }
    void DataSetChanged() override { m_model->resetRows(); }
    void DataSetScrolled() override { emit m_model->currentRowChanged(); }
    void RecordChanged(TField *) override { m_model->recordChanged(); }
    void UpdateData() override
    {
        if (m_model->OnUpdateData)
            m_model->OnUpdateData();
    }

private:
    TDBGridModel *m_model;
};

TDBGridModel::TDBGridModel(QObject *parent)
    : QAbstractTableModel(parent), m_link(std::make_unique<Link>(this))
{
}

TDBGridModel::~TDBGridModel() = default;

TDataSource *TDBGridModel::DataSource() const
{
    return m_link->DataSource();
}

void TDBGridModel::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    // A link that gets a source on a closed dataset hears nothing.
    resolveColumns();
    resetRows();
}

TDataSet *TDBGridModel::DataSet() const
{
    return m_link->DataSet();
}

void TDBGridModel::SetColumns(const QStringList &fieldNames)
{
    m_columnNames = fieldNames;
    resolveColumns();
    resetRows();
}

TField *TDBGridModel::Field(int column) const
{
    return column >= 0 && column < static_cast<int>(m_fields.size()) ? m_fields[static_cast<size_t>(column)]
                                                                      : nullptr;
}

int TDBGridModel::ColumnOfField(const QString &fieldName) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i]->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int TDBGridModel::CurrentRow() const
{
    const TDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || !m_link->Active())
        return -1;
    const int row = dataSet->CurrentRow();
    return row < m_rows ? row : -1;
}

// The column set is found again when the dataset opens, since a dataset
// without declared fields makes new field objects at every open.
void TDBGridModel::resolveColumns()
{
    std::vector<TField *> fields;
    const TDataSet *dataSet = DataSet();
    if (dataSet) {
        if (m_columnNames.isEmpty()) {
            for (TField *field : dataSet->Fields()) {
                if (field->Visible())
                    fields.push_back(field);
            }
        } else {
            for (const QString &name : m_columnNames) {
                if (TField *field = dataSet->FindField(name))
                    fields.push_back(field);
            }
        }
    }
    if (fields == m_fields)
        return;
    beginResetModel();
    m_fields = std::move(fields);
    m_rows = 0;
    endResetModel();
    emit columnsChanged();
}

void TDBGridModel::InvalidateTexts()
{
    m_texts.clear();
    if (m_rows > 0 && !m_fields.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1), {Qt::DisplayRole});
}

void TDBGridModel::resetRows()
{
    m_texts.clear();
    const TDataSet *dataSet = DataSet();
    beginResetModel();
    m_rows = dataSet && dataSet->Active() && m_link->Active() ? dataSet->RowCount() : 0;
    endResetModel();
    emit currentRowChanged();
}

// Editing starts or ends: inserting adds the pending row, cancelling takes it
// away; otherwise only the current row's texts may differ.
void TDBGridModel::stateChanged()
{
    const TDataSet *dataSet = DataSet();
    const int rows = dataSet && dataSet->Active() ? dataSet->RowCount() : 0;
    // A new record: its row comes in at its place, the others keep theirs
    // and their texts (resetting would lay out every row anew).
    const int row = rows == m_rows + 1 && dataSet->State() == TDataSetState::dsInsert ? dataSet->CurrentRow() : -1;
    if (row >= 0 && row < rows && m_link->Active() && !m_fields.empty()) {
        beginInsertRows(QModelIndex(), row, row);
        m_rows = rows;
        endInsertRows();
        emit currentRowChanged();
        return;
    }
    if (rows != m_rows) {
        resetRows();
        return;
    }
    recordChanged();
    emit currentRowChanged();
}

// A field of the current record was written; every column of its row may
// show something new (the type name follows the type number).
void TDBGridModel::recordChanged()
{
    m_texts.clear();
    const int row = CurrentRow();
    if (row >= 0 && !m_fields.empty())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole});
}

int TDBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant TDBGridModel::data(const QModelIndex &index, int role) const
{
    const TField *field = Field(index.column());
    if (!field || !index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const TDataSet *dataSet = DataSet();
        // Rows are read only while the dataset is open and still has them:
        // while its controls are disabled the count may lag behind.
        if (!dataSet || !dataSet->Active() || index.row() >= dataSet->RowCount())
            return {};
        if (role != Qt::DisplayRole)
            return dataSet->RowText(index.row(), field, false);
        // A stored row's texts are formatted once; the row being typed or
        // edited changes with every key and is read afresh.
        const qint64 key = dataSet->RowKey(index.row());
        if (key <= 0)
            return dataSet->RowText(index.row(), field, true);
        auto hit = m_texts.constFind(key);
        if (hit == m_texts.constEnd()) {
            if (m_texts.size() > 4096)
                m_texts.clear();
            QList<QString> texts;
            texts.reserve(static_cast<qsizetype>(m_fields.size()));
            for (const TField *f : m_fields)
                texts.append(dataSet->RowText(index.row(), f, true));
            hit = m_texts.insert(key, texts);
        }
        return hit->at(index.column());
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (field->RightAligned() ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const TField *field = Field(section);
    if (!field)
        return {};
    if (role == Qt::DisplayRole)
        return field->FieldName();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
    return {};
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const TField *field = Field(index.column());
    const TDataSet *dataSet = DataSet();
    if (m_editing && field && !field->Calculated() && dataSet && dataSet->CanModify())
        flags |= Qt::ItemIsEditable;
    return flags;
}

void TDBGridModel::WriteCell(const QModelIndex &index, const QString &text)
{
    TDataSet *dataSet = DataSet();
    TField *field = Field(index.column());
    if (!dataSet || !dataSet->Active() || !field || !(flags(index) & Qt::ItemIsEditable)
        || index.row() != CurrentRow() || text == field->Text())
        return;
    dataSet->Edit();
    field->SetAsString(text);
}

// The editor's text on its way out (Enter, Tab, the focus leaving it). A
// refused text is shown and stays out of the field; the record stays.
bool TDBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    return RunGuarded(qobject_cast<QWidget *>(QObject::parent()), [&] { WriteCell(index, value.toString()); });
}

// ---------------------------------------------------------------------------
// The view's selection model: the only way the current index changes, so
// every user move (keys, clicks, drags, Tab) goes to the dataset first and
// the selection lands where the dataset actually is afterwards.

class TDBGrid::Selection : public QItemSelectionModel {
public:
    Selection(TDBGrid *grid, TDBGridModel *model) : QItemSelectionModel(model), m_grid(grid), m_model(model) {}

    using QItemSelectionModel::select;

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        QModelIndex target = index;
        if (index.isValid()) {
            const int column = index.column();
            m_grid->m_currentColumn = column;
            if (!m_grid->m_syncing && index.row() != m_model->CurrentRow()) {
                m_grid->moveToRow(index.row());
                const int row = m_model->CurrentRow();
                target = row >= 0 ? m_model->index(row, qMin(column, m_model->columnCount() - 1)) : QModelIndex();
            }
        }
        QItemSelectionModel::setCurrentIndex(target, command);
    }

    // Whatever the view asks for, the selection is the current record's row.
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override
    {
        if (command == QItemSelectionModel::NoUpdate) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        const int row = m_model->CurrentRow();
        if (row < 0 || m_model->columnCount() == 0) {
            QItemSelectionModel::select(QItemSelection(), QItemSelectionModel::Clear);
            return;
        }
        QItemSelectionModel::select(QItemSelection(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1)),
                                    QItemSelectionModel::ClearAndSelect);
    }

private:
    TDBGrid *m_grid;
    TDBGridModel *m_model;
};

namespace {

// Draws a cell as the style's item delegate does (the panel with the
// selection, the text in the cell's alignment, elided at the right, the
// focus frame), with each text laid out once and kept: laying out the text
// is most of a cell's drawing, and the register draws the same texts again
// at every move. Editing is the style's own.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget *widget = cell.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        painter->save();
        painter->setClipRect(cell.rect);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);

        QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
            group = QPalette::Inactive;
        const bool selected = cell.state & QStyle::State_Selected;
        painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // A cell holds its text alone, no symbol or check box: the text has
        // the whole cell (the style would measure the text to find that).
        const QRect textRect = cell.rect;
        if (cell.state & QStyle::State_Editing)
            painter->drawRect(textRect.adjusted(0, 0, -1, -1));
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect inner = textRect.adjusted(margin, 0, -margin, 0);
        if (!cell.text.isEmpty() && inner.width() > 0) {
            const QStaticText &text = laidOut(cell, inner.width());
            const QSizeF size = text.size();
            qreal x = inner.left();
            if (cell.displayAlignment & Qt::AlignRight)
                x = inner.left() + inner.width() - size.width();
            else if (cell.displayAlignment & Qt::AlignHCenter)
                x = inner.left() + (inner.width() - size.width()) / 2;
            const qreal y = inner.top() + (inner.height() - size.height()) / 2;
            painter->setFont(cell.font);
            painter->drawStaticText(QPointF(x, y), text);
        }

        if (cell.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(cell);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &cell, widget);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = cell.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }

private:
    // The cell's text laid out in its font, elided to width when it is wider.
    const QStaticText &laidOut(const QStyleOptionViewItem &cell, int width) const
    {
        if (cell.font != m_font) {
            m_whole.clear();
            m_elided.clear();
            m_font = cell.font;
        }
        // A few screens of texts; the register's rows come and go.
        if (m_whole.size() > 4096)
            m_whole.clear();
        if (m_elided.size() > 1024)
            m_elided.clear();
        auto whole = m_whole.find(cell.text);
        if (whole == m_whole.end())
            whole = m_whole.insert(cell.text, prepared(cell.text));
        if (whole->size().width() <= width)
            return *whole;
        const QString key = QString::number(width) + u'|' + cell.text;
        auto elided = m_elided.find(key);
        if (elided == m_elided.end())
            elided = m_elided.insert(
                key, prepared(QFontMetrics(cell.font).elidedText(cell.text, cell.textElideMode, width)));
        return *elided;
    }

    QStaticText prepared(const QString &text) const
    {
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), m_font);
        return laid;
    }

    mutable QFont m_font;
    mutable QHash<QString, QStaticText> m_whole;
    mutable QHash<QString, QStaticText> m_elided;
};

} // namespace

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent), m_model(new TDBGridModel(this))
{
    setItemDelegate(new CellDelegate(this));
    setModel(m_model);
    m_selection = new Selection(this, m_model);
    QItemSelectionModel *old = selectionModel();
    setSelectionModel(m_selection);
    delete old;

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    setFont(ArialFont(12));

    QHeaderView *titles = horizontalHeader();
    titles->setFont(ArialFont(11, true));
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setSectionsClickable(false);
    titles->setSectionsMovable(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // No indicator column, and rows of one fixed height: nothing ever has to
    // measure the rows, however many there are.
    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    applyRowHeight();

    m_model->OnUpdateData = [this] { writeOpenEditor(); };
    connect(m_model, &TDBGridModel::currentRowChanged, this, &TDBGrid::syncCurrent);
    connect(m_model, &TDBGridModel::columnsChanged, this, &TDBGrid::resetColumnWidths);
    SetColor(clWindow);
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::SetColor(qint32 color)
{
    m_color = color;
    QPalette p = palette();
    p.setColor(QPalette::Base, ColorFromTColor(color));
    setPalette(p);
}

void TDBGrid::applyRowHeight()
{
    const int height = fontMetrics().height() + 4;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void TDBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        applyRowHeight();
        resetColumnWidths();
    }
}

// A column is as wide as its field's display width in digits of the cell
// font, at least as wide as its title and its sample. Nothing here reads
// the rows.
int TDBGrid::columnWidthFor(int column) const
{
    const QFontMetrics cells = fontMetrics();
    const QFontMetrics titles(horizontalHeader()->font());
    const TField *field = m_model->Field(column);
    int width = qMax(field->DisplayWidth() * cells.horizontalAdvance(u'0'),
                     titles.horizontalAdvance(field->FieldName()));
    const auto sample = m_samples.constFind(field->FieldName().toLower());
    if (sample != m_samples.constEnd())
        width = qMax(width, cells.horizontalAdvance(*sample));
    // The cell's margins and the grid line.
    return width + 8;
}

void TDBGrid::resetColumnWidths()
{
    for (int column = 0; column < m_model->columnCount(); ++column)
        setColumnWidth(column, columnWidthFor(column));
}

void TDBGrid::SetColumnSample(const QString &fieldName, const QString &sample)
{
    const QString key = fieldName.toLower();
    if (sample.isEmpty())
        m_samples.remove(key);
    else
        m_samples.insert(key, sample);
    const int column = m_model->ColumnOfField(fieldName);
    if (column >= 0 && columnWidth(column) < columnWidthFor(column))
        setColumnWidth(column, columnWidthFor(column));
}

bool TDBGrid::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    const QRect cell = visualRect(index);
    // The text is drawn inside the cell's margins.
    if (text.isEmpty() || fontMetrics().horizontalAdvance(text) <= cell.width() - 6) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), text, viewport(), cell);
    return true;
}

void TDBGrid::syncCurrent()
{
    const int row = m_model->CurrentRow();
    const int columns = m_model->columnCount();
    m_syncing = true;
    if (row < 0 || columns == 0) {
        m_selection->clear();
    } else {
        const QModelIndex index = m_model->index(row, qBound(0, m_currentColumn, columns - 1));
        m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_syncing = false;
}

// A move asked for by the user. The leave rule may refuse it (the pending
// record cannot be saved) or remove the pending record; either way the
// selection then shows the record that is current.
void TDBGrid::moveToRow(int row)
{
    TDataSet *dataSet = m_model->DataSet();
    if (!dataSet || !dataSet->Active())
        return;
    RunGuarded(this, [&] { dataSet->GotoRow(row); });
    syncCurrent();
}

// Tab and Shift+Tab move through the cells and never out of the grid: past
// the last column to the next row's first, and not beyond the last cell.
void TDBGrid::moveCell(bool next)
{
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    if (rows == 0 || columns == 0)
        return;
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : qMax(m_model->CurrentRow(), 0);
    int column = current.isValid() ? current.column() : 0;
    if (next) {
        if (column < columns - 1) {
            ++column;
        } else if (row < rows - 1) {
            ++row;
            column = 0;
        } else {
            return;
        }
    } else {
        if (column > 0) {
            --column;
        } else if (row > 0) {
            --row;
            column = columns - 1;
        } else {
            return;
        }
    }
    m_selection->setCurrentIndex(m_model->index(row, column),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool TDBGrid::focusNextPrevChild(bool next)
{
    if (!tabKeyNavigation())
        return QTableView::focusNextPrevChild(next);
    moveCell(next);
    return true;
}

// Typing a letter moves nowhere: the grid is not searched.
void TDBGrid::keyboardSearch(const QString &)
{
}

void TDBGrid::SetEditing(bool editing)
{
    m_model->SetEditing(editing);
    setEditTriggers(editing ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                  | QAbstractItemView::EditKeyPressed
                            : QAbstractItemView::NoEditTriggers);
}

// Opening an editor on the current record starts editing it, so that post
// and cancel are at hand while the user types; every other call (the view
// asks at each click and key) goes to the view as it is.
bool TDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opening = Editing() && state() != EditingState && trigger != NoEditTriggers
        && (editTriggers() & trigger) && (m_model->flags(index) & Qt::ItemIsEditable)
        && index.row() == m_model->CurrentRow();
    if (opening && trigger == AnyKeyPressed) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const QString text = key ? key->text() : QString();
        if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return QTableView::edit(index, trigger, event);
    }
    if (!opening)
        return QTableView::edit(index, trigger, event);
    TDataSet *dataSet = m_model->DataSet();
    if (!RunGuarded(this, [dataSet] { dataSet->Edit(); }))
        return false;
    if (!QTableView::edit(index, trigger, event))
        return false;
    // A text field takes no more than its size, as a bound edit does.
    const TField *field = m_model->Field(index.column());
    auto *editor = qobject_cast<QLineEdit *>(indexWidget(index));
    if (editor && field && field->DataType() == TFieldType::ftString && field->Size() > 0)
        editor->setMaxLength(field->Size());
    return true;
}

// The dataset is about to save or leave the record: the open editor's text
// goes into the field first, and a refused text stops the save.
void TDBGrid::writeOpenEditor()
{
    if (state() != EditingState)
        return;
    const QModelIndex index = currentIndex();
    auto *editor = qobject_cast<QLineEdit *>(indexWidget(index));
    if (!editor)
        return;
    m_model->WriteCell(index, editor->text());
}

// The rows read anew take the editor away at once, while the delegate may
// still have its text on the way for a moment later: that editor is closed
// already (hidden), and its text was written before the save.
void TDBGrid::commitData(QWidget *editor)
{
    if (editor && editor->isHidden())
        return;
    QTableView::commitData(editor);
}

void TDBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor && editor->isHidden())
        return;
    QTableView::closeEditor(editor, hint);
}

void TDBGrid::DeleteCurrentRecord()
{
    TDataSet *dataSet = m_model->DataSet();
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty() || !dataSet->CanModify())
        return;
    if (ConfirmDelete && !ConfirmQuestion(this, DeleteRecordQuestion()))
        return;
    dataSet->Delete();
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        RunGuarded(this, [this] { DeleteCurrentRecord(); });
        event->accept();
        return;
    }
    TDataSet *dataSet = m_model->DataSet();
    const bool canChange = Editing() && dataSet && dataSet->Active() && dataSet->CanModify();
    if (canChange && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Insert:
            RunGuarded(this, [dataSet] { dataSet->Insert(); });
            event->accept();
            return;
        case Qt::Key_Escape:
            // Outside the editor Escape drops the record's changes; with
            // nothing being edited it is the window's (a dialog closes).
            if (dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert) {
                RunGuarded(this, [dataSet] { dataSet->Cancel(); });
                event->accept();
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!OnKeyPress && state() != EditingState && currentIndex().isValid()) {
                edit(currentIndex(), EditKeyPressed, event);
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    // A character the handler puts in place of the typed one changes
    // nothing here: the key goes on as it was pressed.
    QChar key = TypedChar(event);
    if (OfferKey(this, OnKeyPress, event, key))
        return;
    QTableView::keyPressEvent(event);
}

void TDBGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    TDataSet *dataSet = m_model->DataSet();
    const bool left = event->button() == Qt::LeftButton;
    const bool otherRow = index.isValid() && index.row() != m_model->CurrentRow();
    m_pressHandled = false;
    // A press on the current row (the start of editing a cell, a double
    // click) and the other buttons are the view's.
    if ((!left || !otherRow) && event->button() != Qt::RightButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    // Qt's own press would move by the row number, which the removal of the
    // pending record may have given to another record: the record under
    // the mouse is made current by its identity, for the left button as for
    // the right one (whose menu then acts on it).
    m_pressHandled = true;
    m_menuRefused = false;
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    if (index.isValid() && dataSet && dataSet->Active()) {
        m_currentColumn = index.column();
        bool reached = false;
        RunGuarded(this, [&] { reached = dataSet->GotoChosenRow(index.row()); });
        m_menuRefused = !reached;
        syncCurrent();
    }
    event->accept();
}

void TDBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressHandled) {
        m_pressHandled = false;
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void TDBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    const bool refused = m_menuRefused && event->reason() == QContextMenuEvent::Mouse;
    m_menuRefused = false;
    if (!PopupMenu || refused) {
        event->ignore();
        return;
    }
    event->accept();
    PopupMenu->popup(event->globalPos());
}
