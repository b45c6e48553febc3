// SPDX-License-Identifier: GPL-3.0-or-later
// The link of a control bound to one field: it finds the field by name when
// the dataset opens, tells the control when the field's value or the
// dataset's state changes, remembers whether the user changed the control's
// text, and has the control write it into the field before a save.
#pragma once

#include "tables/datasource.h"

#include <QString>

#include <functional>

class TFieldDataLink : public TDataLink {
public:
    TFieldDataLink() = default;

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &fieldName);
    // nullptr while there is no open dataset or it lacks the field.
    TField *Field() const { return m_field; }

    // Whether the field may be changed through this link now or after Edit.
    bool CanModify() const;

    // The control's text differs from the field since the last load.
    bool Modified() const { return m_modified; }
    void SetModified() { m_modified = true; }
    // Back to the field's value: the control reloads, the mark is cleared.
    void Reset();
    // Writes the control's text into the field if it was changed (what a
    // save does through UpdateData). A conversion error propagates and the
    // mark stays, so the next save tries again.
    void UpdateRecord();

    // The control's side.
    std::function<void()> OnActiveChange; // the dataset opened or closed, or the field changed
    std::function<void()> OnEditingChange;
    std::function<void()> OnDataChange;   // load the field's value now
    std::function<void()> OnUpdateData;   // write the text into Field() now

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void RecordChanged(TField *field) override;
    void RowsChanged() override;
    void UpdateData() override;

private:
    void resolveField();

    QString m_fieldName;
    TField *m_field = nullptr;
    bool m_modified = false;
};
