// SPDX-License-Identifier: GPL-3.0-or-later
// The bound edit: a line edit that shows one field of its data source's
// current record, starts editing the record at the user's first change,
// accepts only the characters and the length its field allows, undoes the
// field's change on Escape and writes its text into the field before every
// save and when the user leaves it.
#pragma once

#include "boundwidgets/fielddatalink.h"
#include "ui/keys.h"

#include <QLineEdit>

#include <functional>

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    const QString &DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &fieldName) { m_link.SetFieldName(fieldName); }
    TField *Field() const { return m_link.Field(); }

    // Whether the text was changed since it was loaded from the field.
    bool Modified() const { return m_link.Modified(); }

    // Sees every typed character (Enter included) before the edit does.
    TKeyPressEvent OnKeyPress;
    // The user left the edit and its text is in the field (a text the field
    // refuses keeps the focus here, and this does not run).
    std::function<void()> OnExit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void loadFromField();
    void writeToField();
    bool startEdit();
    void textWasEdited(const QString &text);
    void activeChanged();
    void leave();
    void refuseOnExit(const QString &message);

    TFieldDataLink m_link;
    // Whether the edit holds the focus in the sense of leaving: a momentary
    // loss keeps it.
    bool m_focused = false;
};
