// SPDX-License-Identifier: GPL-3.0-or-later
// A checkbook on a server as a test starts it: both tables made anew in the
// database of a connection text, with the default check types and the
// checks given (none unless given), the way "Neu" makes them.
#pragma once

#include "store/checkbookfiles.h"
#include "tables/pgbackend.h"

#include <QString>

#include <memory>
#include <vector>

namespace testsupport {

// Replaces the checkbook of location: the default check types, checks (in
// the columns of the check table, in their order) when given.
inline void makeServerCheckbook(const QString &location, const std::vector<std::unique_ptr<TRecord>> &checks = {})
{
    TTableRows types;
    types.columns = ScheckarFieldDefs();
    for (const auto &[number, name] : DefaultCheckTypes()) {
        auto r = std::make_unique<TRecord>();
        r->Values = {qint64(number), name};
        types.records.push_back(std::move(r));
    }
    TTableRows rows;
    rows.columns = ScheckFieldDefs();
    for (const auto &c : checks)
        rows.records.push_back(std::make_unique<TRecord>(*c));
    CreateServerTables(location, {{ScheckarFileName(), ScheckarFieldDefs(), ScheckarIndexDefs(), &types},
                                  {ScheckFileName(), ScheckFieldDefs(), ScheckIndexDefs(), &rows}});
}

} // namespace testsupport
