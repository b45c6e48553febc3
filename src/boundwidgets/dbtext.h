// SPDX-License-Identifier: GPL-3.0-or-later
// The bound text: a label that shows one field of its data source's current
// record as the field displays it (sums in the currency format), empty when
// the field is empty or there is no open dataset.
#pragma once

#include "boundwidgets/fielddatalink.h"

#include <QLabel>

class TDBText : public QLabel {
    Q_OBJECT
public:
    explicit TDBText(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    const QString &DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &fieldName) { m_link.SetFieldName(fieldName); }
    TField *Field() const { return m_link.Field(); }

    // The text is shown whole: the label grows to the right when its text
    // is wider than the width it was given (and back to that width).
    void SetAutoSize(bool autoSize);

    // An empty number field of an open dataset (a sum over no rows) shows
    // zero in the field's format, as a sum over nothing is: "0,00 €".
    void SetEmptyAsZero(bool zero);

private:
    void loadFromField();

    TFieldDataLink m_link;
    bool m_autoSize = false;
    bool m_emptyAsZero = false;
    int m_designWidth = 0;
};
