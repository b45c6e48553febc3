// SPDX-License-Identifier: GPL-3.0-or-later
// One record of a dataset as the engine keeps it in memory: its identity in
// its table, what proves it unchanged since it was read, and one value per
// column. Values are held by kind, not by field type: integers as qint64,
// amounts and dates (day numbers) as double, texts as QString; an empty value
// is std::monostate.
#pragma once

#include <QString>
#include <QVarLengthArray>

#include <memory>
#include <variant>

using TValue = std::variant<std::monostate, qint64, double, QString>;

inline bool IsNullValue(const TValue &v) { return std::holds_alternative<std::monostate>(v); }

// What a backend keeps beside a record's values when the values alone do not
// prove that the stored row is unchanged (a value stored in a form that reads
// differently, for instance). Each backend derives its own; records share it.
struct TRowProof {
    virtual ~TRowProof() = default;
};

// The values live inside the record for tables of up to ten columns: one
// allocation per record.
struct TRecord {
    // The row's identity in its table (SQLite's rowid, a server's id column,
    // a query's row number); 0 for a record not yet written.
    qint64 RowId = 0;
    // A server's version column as read; 0 where the values are the proof.
    qint64 Version = 0;
    QVarLengthArray<TValue, 10> Values;
    // Set by a backend that needs more than Values and Version; null mostly.
    std::shared_ptr<const TRowProof> Proof;
};
