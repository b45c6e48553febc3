// SPDX-License-Identifier: GPL-3.0-or-later
// The search filter of the check table.
#include "store/checksearch.h"

#include "tables/rowfilter.h"
#include "tables/table.h"

// Turns typed search text into the filter a table cursor applies, resolving the columns by name
// against whichever table is given.
TRowFilter CheckSearchFilter(const TTable &checks, const QString &typed)
{
    TRowFilter filter;
    filter.words = SearchWords(typed);
    if (filter.words.isEmpty())
        return filter;
    const QList<TFieldDef> &columns = checks.Active() ? checks.FieldDefList() : checks.FieldDefs;
    for (const char16_t *name : {u"Schecknummer", u"Verwendungszweck", u"Betrag", u"Ausstelldatum"}) {
        const int position = IndexOfFieldDef(columns, QString::fromUtf16(name));
        // A negative position must not enter the list, whereas sumColumn may keep it, since -1
        // there means no sum.
        if (position >= 0)
            filter.columns.push_back(position);
    }
    filter.sumColumn = IndexOfFieldDef(columns, QStringLiteral("Betrag"));
    return filter;
}
