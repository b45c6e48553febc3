// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts of the list designer share: a label that names a field
// and lengths as the designer shows them.
#pragma once

#include <QLabel>
#include <QLocale>
#include <QString>

namespace reportlib {

inline QLabel *BuddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

inline QString Millimetres(double mm)
{
    return QLocale().toString(mm, 'f', 1) + QStringLiteral(" mm");
}

} // namespace reportlib
