// SPDX-License-Identifier: GPL-3.0-or-later
// The bound text.
#include "boundwidgets/dbtext.h"

#include "dates/regional.h"

#include <algorithm>

TDBText::TDBText(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    m_link.OnDataChange = [this] { loadFromField(); };
}

void TDBText::loadFromField()
{
    const TField *field = m_link.Field();
    // An empty field shows nothing, whatever its type would make of it; a
    // field with a text event of its own decides for itself.
    const bool shown = field && (field->OnGetText || !field->IsNull());
    QString shownText = shown ? field->DisplayText() : QString();
    if (!shown && field && m_emptyAsZero && m_link.Active()) {
        if (field->DataType() == TFieldType::ftCurrency)
            shownText = FormatCurrency(0);
        else if (field->DataType() == TFieldType::ftFloat || IsIntegerType(field->DataType()))
            shownText = QStringLiteral("0");
    }
    setText(shownText);
    if (m_autoSize) {
        const int needed = fontMetrics().horizontalAdvance(text()) + 2 * margin() + 4;
        resize(std::max(m_designWidth, needed), height());
    }
}

void TDBText::SetEmptyAsZero(bool zero)
{
    m_emptyAsZero = zero;
    loadFromField();
}

void TDBText::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    m_designWidth = width();
    loadFromField();
}
