// SPDX-License-Identifier: GPL-3.0-or-later
// The link of a control bound to one field.
#include "boundwidgets/fielddatalink.h"

// Keeps the field pointer in step with the dataset and passes changes on to the control's
// callbacks. After a new name or an opening or closing dataset, the field is resolved first, then
// OnActiveChange runs, then Reset reloads the control, so both callbacks already see the new
// field.
void TFieldDataLink::SetFieldName(const QString &fieldName)
{
    if (m_fieldName == fieldName)
        return;
    m_fieldName = fieldName;
    resolveField();
    if (OnActiveChange)
        OnActiveChange();
    Reset();
}

bool TFieldDataLink::CanModify() const
{
    return m_field && !m_field->Calculated() && DataSet() && DataSet()->CanModify();
}

void TFieldDataLink::Reset()
{
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::UpdateRecord()
{
    UpdateData();
}

void TFieldDataLink::resolveField()
{
    TDataSet *dataSet = DataSet();
    m_field = (dataSet && dataSet->Active() && !m_fieldName.isEmpty())
        ? dataSet->FindField(m_fieldName)
        : nullptr;
}

void TFieldDataLink::ActiveChanged()
{
    resolveField();
    if (OnActiveChange)
        OnActiveChange();
    Reset();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::RecordChanged(TField *field)
{
    // A null field stands for the whole record. A change to some other field must not reload the
    // control, as Reset would discard text not yet written.
    if (field == nullptr || field == m_field)
        Reset();
}

// Other rows were read again; the record being typed is the same one.
void TFieldDataLink::RowsChanged()
{
    if (!Editing())
        Reset();
}

void TFieldDataLink::UpdateData()
{
    if (!m_modified || !m_field)
        return;
    if (OnUpdateData)
        OnUpdateData();
    m_modified = false;
}
