// SPDX-License-Identifier: GPL-3.0-or-later
// The bound grid: a table model that reads the rows of a dataset in place
// (no copy of the records, one row per stored record plus the record being
// inserted), and the table view over it that keeps its selection on the
// dataset's current record, moves the dataset when the user moves the
// selection, and deletes the current record on Ctrl+Del after a question.
// With editing switched on, the cells of the current record are edited in
// place and Insert starts a new record.
#pragma once

#include "ui/keys.h"
#include "ui/tcolor.h"
#include "tables/datasource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

class TDBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDBGridModel(QObject *parent = nullptr);
    ~TDBGridModel() override;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;

    // The fields shown as columns, by name and in order; empty shows the
    // dataset's visible fields. A name the dataset lacks is left out.
    const QStringList &Columns() const { return m_columnNames; }
    void SetColumns(const QStringList &fieldNames);
    // The field of a column; nullptr outside the columns.
    TField *Field(int column) const;
    int ColumnOfField(const QString &fieldName) const; // -1 when not shown

    // The dataset's current row; -1 when it is closed or has no rows.
    int CurrentRow() const;

    // Whether cells of stored (not calculated) fields of a dataset that can
    // be changed are editable.
    bool Editing() const { return m_editing; }
    void SetEditing(bool editing) { m_editing = editing; }
    // Writes text into the cell's field as a user's edit: only on the
    // current record, and only when it differs from the field's text; the
    // record starts editing first. Errors of the field propagate.
    void WriteCell(const QModelIndex &index, const QString &text);
    // Runs when the dataset asks its controls to write their texts (before
    // a save); an error it raises stops the save.
    std::function<void()> OnUpdateData;

    // The texts of the stored rows are formatted once and kept (a repaint
    // only draws them); they are dropped whenever the rows change. Call
    // this when what a calculated column shows changed outside the dataset
    // (the type names of the Art column).
    void InvalidateTexts();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The current record is another one, or the rows were read again.
    void currentRowChanged();
    // The columns are other fields than before: their widths are due.
    void columnsChanged();

private:
    class Link;
    friend class Link;
    void resolveColumns();
    void resetRows();
    void stateChanged();
    void recordChanged();

    std::unique_ptr<Link> m_link;
    // Display texts by row identity, a row's columns in order.
    mutable QHash<qint64, QList<QString>> m_texts;
    QStringList m_columnNames;
    std::vector<TField *> m_fields;
    int m_rows = 0;
    bool m_editing = false;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    TDataSource *DataSource() const { return m_model->DataSource(); }
    void SetDataSource(TDataSource *source) { m_model->SetDataSource(source); }
    void SetColumns(const QStringList &fieldNames) { m_model->SetColumns(fieldNames); }
    TDBGridModel *GridModel() const { return m_model; }

    // Editing in place, off by default. When on: typing a character, F2,
    // Enter or a double click opens the current cell's editor and starts
    // editing the record; Enter or Tab write the text into the field (the
    // record stays being edited), Escape in the editor drops its text and
    // Escape outside it cancels the record; Insert starts a new record
    // before the current one. Moving to another row saves through the
    // leave rule, and a save asks the open editor for its text first.
    bool Editing() const { return m_model->Editing(); }
    void SetEditing(bool editing);

    // The cells' background colour (0x00BBGGRR, or -6 for the system's
    // window colour), read back as it was set.
    qint32 Color() const { return m_color; }
    void SetColor(qint32 color);

    // The column of fieldName is at least as wide as sample in the cell font
    // (the widest text the column has to show whole), besides its field's
    // display width; it widens at once when sample needs more room and
    // never narrows a column the user widened. An empty sample drops it.
    void SetColumnSample(const QString &fieldName, const QString &sample);

    // Ctrl+Del asks "Datensatz löschen?" first.
    bool ConfirmDelete = true;
    // What Ctrl+Del does: on a dataset with a record, the question (when
    // ConfirmDelete) and then the deletion; errors of the deletion propagate.
    void DeleteCurrentRecord();

    // Sees every typed character (Enter included) before the grid does.
    TKeyPressEvent OnKeyPress;

    // The context menu. A click (left or right) on another row makes the
    // record under the mouse current, also when the leave rule removes the
    // pending record on the way and the rows shift, so the grid and its menu
    // act on the row the user pointed at; the menu does not open when that
    // record could not become current.
    QMenu *PopupMenu = nullptr;

protected slots:
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

protected:
    // A cell whose text is cut shows the whole text as its tool tip.
    bool viewportEvent(QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyboardSearch(const QString &search) override;
    void changeEvent(QEvent *event) override;

private:
    class Selection;
    friend class Selection;
    void syncCurrent();
    void moveToRow(int row);
    void moveCell(bool next);
    void resetColumnWidths();
    int columnWidthFor(int column) const;
    void applyRowHeight();
    void writeOpenEditor();

    TDBGridModel *m_model;
    Selection *m_selection;
    qint32 m_color = clWindow;
    QHash<QString, QString> m_samples; // by field name in lower case
    bool m_syncing = false;
    int m_currentColumn = 0;
    bool m_menuRefused = false; // the last right click could not reach its row
    bool m_pressHandled = false; // the last press moved the record itself, not the view
};
