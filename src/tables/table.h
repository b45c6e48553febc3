// SPDX-License-Identifier: GPL-3.0-or-later
// The table cursor: one table file of a directory, read whole in the order of
// one of its indexes and written through, one transaction per post or delete.
// Also creates tables shaped like another one and copies rows between them.
#pragma once

#include "tables/dataset.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class SqliteConnection;

class TTable : public TDataSet {
public:
    explicit TTable(QString name);
    ~TTable() override;

    // The table file within DatabaseName, matched without regard to case.
    // Settable only while closed ("Operation bei geöffneter Datenbank nicht
    // ausführbar").
    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &fileName);
    // The file the table name resolves to; empty when there is none.
    QString FilePath() const;
    bool Exists() const { return !FilePath().isEmpty(); }

    // The order: field names separated by ';', empty for the primary key.
    // On an open table: leave rule (a failing save keeps the old order), then
    // the records are ordered by the index of these fields and the current
    // record stays current. A missing index fails with "Tabelle '%s' hat
    // keinen Index für die Felder '%s'" (also at Open).
    const QString &IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &fieldNames);

    // Looks up one value of the primary key. Found: leave rule, the record
    // becomes current, true. Otherwise false and nothing moves.
    bool FindKey(const QVariant &key);
    // The same lookup without moving and without any event: the value of
    // resultField in the record whose primary key is key; an invalid QVariant
    // when there is no such record, an empty text when its value is empty.
    QVariant LookupKey(const QVariant &key, const QString &resultField) const;

    // Definitions for CreateTable; Open fills them from the file, and
    // UpdateFieldDefs / UpdateIndexDefs read them afresh (open or closed).
    QList<TFieldDef> FieldDefs;
    QList<TIndexDef> IndexDefs;
    void UpdateFieldDefs();
    void UpdateIndexDefs();

    // Creates the table file TableName in DatabaseName from FieldDefs and
    // IndexDefs, replacing a table of that name (in any case). The new file
    // is built beside the target and renamed into place, so a failure leaves
    // the old file as it was. Only while closed.
    void CreateTable();
    // The same, with the stored records of the open table source copied in
    // before the new file takes the place of the old one: the records as
    // source's file holds them at this moment, fields matched by name; of
    // records with the same primary key (or first unique index) the last
    // one copied holds.
    void CreateTableWithRows(const TTable &source);

protected:
    void InternalOpen(QList<TFieldDef> &columns, std::vector<std::unique_ptr<TRecord>> &records) override;
    void InternalClose() override;
    void InternalPost(TRecord &record, const TRecord *old) override;
    void InternalDelete(const TRecord &record) override;
    void InternalRefresh(std::vector<std::unique_ptr<TRecord>> &records) override;
    int CompareRecords(const TRecord &a, const TRecord &b) const override;
    bool KeepsOrder() const override { return true; }

private:
    struct Schema;
    static std::unique_ptr<Schema> loadSchema(SqliteConnection &db);
    static int copyRows(SqliteConnection &db, Schema &target, const TTable &source);
    void readRecords(std::vector<std::unique_ptr<TRecord>> &records);
    static void readRows(SqliteConnection &db, Schema &schema, std::vector<std::unique_ptr<TRecord>> &records);
    void reread();
    void buildOrder(Schema &schema, const QString &fieldNames, bool check) const;
    void createFile(const TTable *rowsFrom);
    // The open connection; when another file took the table file's place,
    // first switched to it (see adoptReplacedFile).
    SqliteConnection &connection();
    // FilePath, or the message that the file does not exist.
    QString existingFile() const;
    // The same for a write: fails, writing nothing, when the records read
    // anew from a replacing file differ from those held.
    SqliteConnection &writeConnection();
    // Switches to the file that replaced the table file, reads its records
    // and returns true when they are the ones held; otherwise they replace
    // them (AdoptReplacedRecords) and it returns false, telling in
    // editDropped whether the record being edited had to be dropped.
    bool adoptReplacedFile(bool *editDropped = nullptr);
    std::unique_ptr<Schema> readSchema();

    QString m_tableName;
    QString m_indexFieldNames;
    std::unique_ptr<SqliteConnection> m_db;
    std::unique_ptr<Schema> m_schema;
};
