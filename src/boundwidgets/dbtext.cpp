// SPDX-License-Identifier: GPL-3.0-or-later
// The bound text.
#include "boundwidgets/dbtext.h"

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
    setText(shown ? field->DisplayText() : QString());
}
