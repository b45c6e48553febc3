// SPDX-License-Identifier: GPL-3.0-or-later
// The register's search over the check table: the columns a typed search
// text is looked for in (the check number, the purpose, the amount and the
// issue date, as the register shows them) and the column whose sum over the
// checks found the register shows (the amount).
#pragma once

#include "tables/backend.h"

#include <QString>

class TTable;

// The filter of a typed search text on checks (open, or opened before): the
// words of typed (none for a text of blanks, which shows every check), the
// searched columns, the amount as the sum column. A column the table lacks
// is not searched.
TRowFilter CheckSearchFilter(const TTable &checks, const QString &typed);
