// SPDX-License-Identifier: GPL-3.0-or-later
// The bound lookup list: a choice from a list only. It shows, for the key in
// its data field, the display field of the record in the lookup dataset that
// has this key; its drop-down is a table of the lookup dataset's rows with
// column lines, row lines and titles; choosing a row starts editing and
// writes that row's key into the data field. The lookup dataset is read in
// place and never moved.
#pragma once

#include "boundwidgets/fielddatalink.h"
#include "ui/keys.h"

#include <QComboBox>
#include <QStringList>

#include <memory>

class QTableView;
class TDBLookupListModel;

enum class TDBLookupListOption { loColLines = 0x1, loRowLines = 0x2, loTitles = 0x4 };
Q_DECLARE_FLAGS(TDBLookupListOptions, TDBLookupListOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBLookupListOptions)

class TDBLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupCombo(QWidget *parent = nullptr);
    ~TDBLookupCombo() override;

    // The field that holds the key (Scheck_art of the check table).
    TDataSource *DataSource() const { return m_dataLink.DataSource(); }
    void SetDataSource(TDataSource *source) { m_dataLink.SetDataSource(source); }
    const QString &DataField() const { return m_dataLink.FieldName(); }
    void SetDataField(const QString &fieldName) { m_dataLink.SetFieldName(fieldName); }
    TField *Field() const { return m_dataLink.Field(); }

    // The list: its source, its key field and the fields it shows (names
    // separated by ';'; the first is the text of the closed list).
    TDataSource *LookupSource() const;
    void SetLookupSource(TDataSource *source);
    QString LookupField() const;
    void SetLookupField(const QString &fieldName);
    QString LookupDisplay() const;
    void SetLookupDisplay(const QString &fieldNames);

    TDBLookupListOptions Options() const { return m_options; }
    void SetOptions(TDBLookupListOptions options);

    // The key of the row shown (as text) and its text; empty when the data
    // field's key is in no row of the list.
    QString Value() const;
    QString DisplayValue() const { return currentText(); }

    // Chooses the row with this key as the user does: starts editing and
    // writes the key into the data field. False when there is no such row
    // or the record cannot be edited; errors of the field propagate.
    bool ChooseValue(const QString &key);

    // Sees every typed character (Enter included) before the list does.
    TKeyPressEvent OnKeyPress;

    QTableView *ListView() const;
    // Opens the drop-down at least as wide as its columns.
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void syncToField();
    void userChose(int row);

    TFieldDataLink m_dataLink;
    TDBLookupListModel *m_list;
    QTableView *m_view = nullptr;
    void makeView();
    void applyOptions();
    TDBLookupListOptions m_options = TDBLookupListOption::loColLines | TDBLookupListOption::loRowLines
        | TDBLookupListOption::loTitles;
};
