// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule by which a search keeps or drops a row: every typed word must
// be found in the text of at least one searched column, as the register
// shows it (dates in the short date format, amounts in the currency format
// and as plain numbers, integers in decimal), case and diacritics folded.
// Every backend keeps exactly the rows this rule keeps.
#pragma once

#include "tables/backend.h"

#include <QString>
#include <QStringList>

// Lower case without diacritics ("Müller" and "MULLER" both give "muller";
// ß gives ss), so that the comparison is what German users expect.
QString FoldSearchText(const QString &text);
// The words of a typed search text, folded; blanks separate them.
QStringList SearchWords(const QString &typed);
// The folded texts a value of a column is found by.
QString SearchTextOfValue(const TValue &value, const TFieldDef &column);
// Whether the row of these values (in the layout's column order) passes.
bool RowMatchesFilter(const TRowFilter &filter, const QList<TFieldDef> &columns, const TValue *values);
