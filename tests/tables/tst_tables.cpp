// SPDX-License-Identifier: GPL-3.0-or-later
// The table engine as the windows use it: sequences of dataset operations
// with the state, the current record and the events they leave behind; the
// order, the rows a grid reads, the field conversions, the files written,
// the creation of tables and the engine's messages.
#include "tables/datasource.h"
#include "tables/dberrors.h"
#include "tables/engine.h"
#include "tables/query.h"
#include "tables/table.h"

#include "base/errorsink.h"
#include "dates/regional.h"

#include "support/files.h"
#include "support/germandates.h"
#include "support/rawsqlite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace testsupport;

namespace {

// T.DB: Nr (integer) and Name (text 20), indexes on both, rows Nr 10, 20, 30.
QString makeTable(const QString &dir, bool nameRequired = false, bool withRows = true)
{
    // The rows go in as 20, 10, 30, so insertion order matches neither index. By Nr the table
    // reads 10 20 30, by Name it reads 30 20 10 (a, b, c). A test that gets the wrong order
    // therefore sees a different sequence and can't pass by luck. This TTable is used just to
    // create the file and is never opened.
    TTable t(QStringLiteral("fixture"));
    t.SetDatabaseName(dir);
    t.SetTableName(QStringLiteral("T.DB"));
    t.FieldDefs = {{QStringLiteral("Nr"), TFieldType::ftInteger, 0, false},
                   {QStringLiteral("Name"), TFieldType::ftString, 20, nameRequired}};
    // Each index carries the name of its one field, with no options, so neither is unique and
    // duplicate or empty Nr values can be stored. Tests that set two records to the same Nr depend
    // on that.
    t.IndexDefs = {{QStringLiteral("Nr"), QStringLiteral("Nr"), {}}, {QStringLiteral("Name"), QStringLiteral("Name"), {}}};
    t.CreateTable();
    // The rows are written through a raw SQLite connection rather than through the engine, so a
    // fault in the engine's own insert can't hide in the fixture. The file is returned for the
    // same kind of direct check afterwards.
    const QString file = dir + QStringLiteral("/T.DB");
    if (withRows)
        rawExec(file, QStringLiteral("INSERT INTO T VALUES (20, 'b'); INSERT INTO T VALUES (10, 'c'); "
                                     "INSERT INTO T VALUES (30, 'a');"));
    return file;
}

// Gives the state as one word, followed by the position marks that hold. An empty open table gives
// "browse bof eof", a closed one just "closed", because the marks are asked for only while the
// dataset is active.
QString stateText(const TDataSet &ds)
{
    // The state's numeric value is the index into this array, so the order here must match the
    // declaration order of TDataSetState. A state added to the enum needs an entry at the same
    // place here and in LogLink::EditingChanged, or the lookup reads past the end.
    static const char *names[] = {"closed", "browse", "edit", "insert"};
    QString s = QString::fromLatin1(names[static_cast<int>(ds.State())]);
    if (ds.Active() && ds.Bof())
        s += QStringLiteral(" bof");
    if (ds.Active() && ds.Eof())
        s += QStringLiteral(" eof");
    return s;
}

// A bound control that logs what it hears and, like an edit the user typed
// into, writes its text into its field when the dataset asks for it.
class LogLink : public TDataLink {
public:
    // The link keeps a reference to the caller's log, so the log must be declared before the link
    // and outlive it. The tests share one log between the link and the event handlers, which is
    // what makes the relative order of both visible.
    explicit LogLink(QStringList &log) : m_log(log) {}
    // The field that the pending text goes to. It must be set before pending is turned on, since
    // UpdateData uses it without a check.
    TField *field = nullptr;
    QString pendingText;
    bool pending = false;

protected:
    void ActiveChanged() override { m_log << (Active() ? QStringLiteral("active") : QStringLiteral("inactive")); }
    void EditingChanged() override
    {
        // Same order rule as in stateText: the entry is picked by the numeric state. The state is
        // read when the notification arrives, so the log shows what a control would find at that
        // moment, not the state at the end of the operation.
        static const char *names[] = {"closed", "browse", "edit", "insert"};
        m_log << QStringLiteral("state:") + QString::fromLatin1(names[static_cast<int>(DataSet()->State())]);
    }
    void DataSetChanged() override { m_log << QStringLiteral("changed"); }
    void DataSetScrolled() override { m_log << QStringLiteral("scrolled"); }
    void RecordChanged(TField *f) override
    {
        // A null field means that the whole record may have changed and is logged as "record";
        // otherwise one value changed and the entry names it, as in "field:Nr".
        m_log << (f ? QStringLiteral("field:") + f->FieldName() : QStringLiteral("record"));
    }
    void UpdateData() override
    {
        // The request is logged before the field is written, so a control's text shows up as
        // "update field:Nr". Setting the field notifies this same link again, through
        // RecordChanged, while UpdateData is still running.
        m_log << QStringLiteral("update");
        // The mark is cleared before the write, so the text goes into the field once. Leaving a
        // changed record asks for the texts twice, first to learn whether it changed and then
        // again in the save; without the reset the log would hold a second "field:Nr", and a
        // refused text would be tried again.
        if (pending) {
            pending = false;
            field->SetAsString(pendingText);
        }
    }

private:
    QStringList &m_log;
};

// Handler actions: "abort", "delete+abort" (the save rule that removes a
// check without number), "set Field=value".
TDataSet::Event handler(const QString &name, const QString &action, QStringList &log)
{
    // Name and action are copied into the closure because it outlives this call, but the log is
    // captured by reference and must live as long as the dataset can raise events. The event is
    // logged before the action runs, so a handler that throws still leaves its entry. An empty
    // action just logs.
    return [name, action, &log](TDataSet &ds) {
        log << name;
        if (action == u"abort")
            throw EAbort();
        // Delete is called from inside the running save. A record being inserted is dropped, a
        // stored one is deleted with its own BeforeDelete. The EAbort after it is needed because
        // the save must not go on with a record that no longer exists.
        if (action == u"delete+abort") {
            ds.Delete();
            throw EAbort();
        }
        if (action.startsWith(u"set ")) {
            // "set Name=neu" is cut to "Name=neu"; the part before the first '=' names the field
            // and everything after it is the value, so a value may itself contain '='.
            const QString assignment = action.mid(4);
            ds.FieldByName(assignment.section(u'=', 0, 0))->SetAsString(assignment.section(u'=', 1));
        }
    };
}

// Describes the current record by its Nr: "-" for closed or no record, "*" for a new record not
// saved yet, "()" for a stored record whose Nr is empty. The pending test comes before the text is
// read, so a typed but unsaved Nr still gives "*" and can't be mistaken for a stored one.
QString currentText(const TDataSet &ds, const TField *nr)
{
    if (!ds.Active() || ds.CurrentRow() < 0)
        return QStringLiteral("-");
    if (ds.IsPendingRow(ds.CurrentRow()))
        return QStringLiteral("*");
    const QString t = ds.RowText(ds.CurrentRow(), nr);
    return t.isEmpty() ? QStringLiteral("()") : t;
}

// Lists the Nr of the stored rows in the order shown. The row being inserted is left out, so the
// result can be compared with the file even in the middle of an insert. RowText reads by row
// number and leaves the current record where it is.
QString rowsText(const TDataSet &ds, const TField *nr)
{
    QStringList rows;
    for (int r = 0; r < ds.RowCount(); ++r) {
        if (ds.IsPendingRow(r))
            continue;
        const QString t = ds.RowText(r, nr);
        rows << (t.isEmpty() ? QStringLiteral("()") : t);
    }
    return rows.join(u' ');
}

// A fingerprint of the whole file, so that a change of one byte is noticed. A file that can't be
// opened gives an empty array, which means a missing file compares equal before and after; tests
// that use it for a missing file also count the directory's entries.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Qt Test runs the private slots in the order of declaration and calls a test once for each row of
// the slot with the same name plus "_data". Each test builds its files in its own temporary
// directory, so tests share no tables. What they do share is process-wide: the regional settings
// and busy timeout set in initTestCase, the error sink and the working directory, so a test that
// changes one of these puts it back.
class TestTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The expected texts below, such as "1.234,50 €" and "24.12.2025", are in this format, and
        // typed texts like "1234,5" are parsed by it.
        SetRegionalSettings(german());
        // Several tests hold an exclusive lock on the file and expect the engine to give up. A
        // short wait keeps them quick; the lock is held by the same thread, so no waiting time
        // would ever see it released.
        SetBusyTimeout(200);
    }

    void operations_data();
    void operations();
    void orderSwitch();
    void movesBeyondTheCache_data();
    void movesBeyondTheCache();
    void rowsForGrid();
    void findKey();
    void fieldConversions_data();
    void fieldConversions();
    void integerRangeOfEverySetter_data();
    void integerRangeOfEverySetter();
    void integersOfAForeignFile();
    void postWritesTheFile();
    void requiredAndSizes();
    void createTableRoundTrip();
    void createTableReplacesSafely();
    void replacedFileIsReadBeforeWriting_data();
    void replacedFileIsReadBeforeWriting();
    void replacedFileWithoutTheIndex();
    void createTableWithRows();
    void openErrors_data();
    void openErrors();
    void missingFileMessage_data();
    void missingFileMessage();
    void lockedByAnotherProgram();
    void queryBasics();
    void queryErrors_data();
    void queryErrors();
    void queryReusesUnchangedResult();
    void masterRunFailsWhileLocked();
    void disabledControls();
};

// Each row is a small script: a fixture, handlers, a list of operations, and then what must be
// left behind. The events column is the full log joined by blanks, with "!abort" for an EAbort and
// "!" plus the message for another exception, so an additional, missing or reordered notification
// fails the row just as a wrong record does.
void TestTables::operations_data()
{
    QTest::addColumn<QString>("fixture");  // rows | empty | required
    QTest::addColumn<QString>("handlers"); // Event=action;...
    // Operations are separated by blanks. Besides the plain verbs, "Nr=15" sets a field directly
    // and "ctl:Nr=25" leaves the text in a bound control, which writes it when the dataset asks. A
    // value can't contain a blank, because the script is split there.
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("events");

    // Moves.
    QTest::newRow("open: the first record in index order is current")
        << "rows" << "" << "open" << "browse bof" << "10" << "10 20 30" << "active";
    // The three moves go from 10 to 20, to 30 and back to 20. Neither bof nor eof is set on
    // arrival at an end record by these moves: eof takes one more step beyond the last record, as
    // the next row shows.
    QTest::newRow("next and prior raise a scroll each")
        << "rows" << "" << "open next next prior" << "browse" << "20" << "10 20 30"
        << "active scrolled scrolled scrolled";
    // One "scrolled" comes from the jump from 10 to 30. The step beyond 30 changes no record, so
    // the controls are told nothing and only the eof mark appears.
    QTest::newRow("next on the last record sets eof and does not scroll")
        << "rows" << "" << "open last next" << "browse eof" << "30" << "10 20 30" << "active scrolled";
    QTest::newRow("first sets bof")
        << "rows" << "" << "open last first" << "browse bof" << "10" << "10 20 30" << "active scrolled scrolled";
    QTest::newRow("moves on a closed table fail")
        << "rows" << "" << "next" << "closed" << "-" << ""
        << "!Operation bei geschlossener Datenmenge nicht ausführbar";
    // With no record, both marks hold at once and the current record is "-". The move neither
    // fails nor notifies, so a loop that runs until eof ends at once on an empty table.
    QTest::newRow("an empty table is at bof and eof")
        << "empty" << "" << "open next" << "browse bof eof" << "-" << "" << "active";

    // Edit.
    QTest::newRow("edit: record change, then AfterEdit")
        << "rows" << "" << "open edit" << "edit bof" << "10" << "10 20 30" << "active state:edit record AfterEdit";
    QTest::newRow("edit while editing does nothing")
        << "rows" << "" << "open edit edit" << "edit bof" << "10" << "10 20 30" << "active state:edit record AfterEdit";
    // With nothing to edit, the call turns into an insert with the insert's events: AfterInsert is
    // raised and AfterEdit is not. Callers that call Edit on a possibly empty table must expect
    // either state.
    QTest::newRow("edit on an empty table inserts")
        << "empty" << "" << "open edit" << "insert" << "*" << "" << "active state:insert NewRecord changed AfterInsert";
    QTest::newRow("a field change is no record change")
        << "rows" << "" << "open edit Name=x" << "edit bof" << "10" << "10 20 30"
        << "active state:edit record AfterEdit field:Name";
    // The conversion fails before the value is replaced, so no "field:Nr" is logged and the record
    // still shows 10. The state stays edit, which lets the user correct the text.
    QTest::newRow("text that does not convert is refused, editing goes on")
        << "rows" << "" << "open edit Nr=abc" << "edit bof" << "10" << "10 20 30"
        << "active state:edit record AfterEdit !'abc' ist kein gültiger Integerwert für Feld 'Nr'";

    // Insert and append.
    QTest::newRow("insert: NewRecord, changed mark cleared, AfterInsert")
        << "rows" << "" << "open next insert" << "insert" << "*" << "10 20 30"
        << "active scrolled state:insert NewRecord changed AfterInsert";
    // The new record starts after 30 and lands between 10 and 20, because its place is worked out
    // from Nr at the save. It stays current there. "update" comes before BeforePost, so the
    // handler already sees what was typed into controls.
    QTest::newRow("post puts the new record at its place in the order")
        << "rows" << "" << "open append Nr=15 post" << "browse" << "15" << "10 15 20 30"
        << "active state:insert NewRecord changed AfterInsert field:Nr update BeforePost state:browse changed";
    // The record goes from the first place to the last: 10 becomes 40 and the order reads 20 30
    // 40. The current record follows the record, not the row number.
    QTest::newRow("post of an edited record moves it to its new place")
        << "rows" << "" << "open edit Nr=40 post" << "browse" << "40" << "20 30 40"
        << "active state:edit record AfterEdit field:Nr update BeforePost state:browse changed";
    QTest::newRow("post while browsing does nothing")
        << "rows" << "" << "open post" << "browse bof" << "10" << "10 20 30" << "active";

    // Cancel.
    QTest::newRow("cancel drops the changes of an edit")
        << "rows" << "" << "open edit Nr=40 cancel" << "browse" << "10" << "10 20 30"
        << "active state:edit record AfterEdit field:Nr state:browse changed";
    // The new row was put in front of 20, the record that was current, and dropping it makes 20
    // current again. An append behaves differently, as the next row shows.
    QTest::newRow("cancel of an insert returns to the record before")
        << "rows" << "" << "open next insert cancel" << "browse" << "20" << "10 20 30"
        << "active scrolled state:insert NewRecord changed AfterInsert state:browse changed";
    // Append first goes to the end, so the position before it is lost: 10 was current when the
    // script called append, and 30 is current after the cancel.
    QTest::newRow("cancel of an append leaves the last record current")
        << "rows" << "" << "open append cancel" << "browse" << "30" << "10 20 30"
        << "active state:insert NewRecord changed AfterInsert state:browse changed";

    // The leave rule.
    QTest::newRow("leave rule: an untouched new record is dropped before the move")
        << "rows" << "" << "open append prior" << "browse" << "20" << "10 20 30"
        << "active state:insert NewRecord changed AfterInsert update state:browse changed scrolled";
    // Two "update" entries in a row are expected. The leave rule asks the controls first, since a
    // text still in a control can decide whether the record counts as changed, and the save asks
    // again. A record that is merely dropped shows one, as in the row above. The move runs after
    // the save, from the record's new place.
    QTest::newRow("leave rule: a changed new record is saved before the move")
        << "rows" << "" << "open append Nr=25 first" << "browse bof" << "10" << "10 20 25 30"
        << "active state:insert NewRecord changed AfterInsert field:Nr update update BeforePost state:browse "
           "changed scrolled";
    // The EAbort from BeforePost passes through First to the caller, so the script logs "!abort"
    // and the move is not made. The record is still being inserted, and "state:browse" is absent
    // from the log.
    QTest::newRow("leave rule: an abandoned save stops the move")
        << "rows" << "BeforePost=abort" << "open append Nr=25 first" << "insert" << "*" << "10 20 30"
        << "active state:insert NewRecord changed AfterInsert field:Nr update update BeforePost !abort";
    // Only Name is set, so the record is saved with an empty Nr. Empty values sort first, which
    // gives "() 10 20 30", and the step to the next record then lands on 10.
    QTest::newRow("a value set in AfterInsert marks the record as changed")
        << "rows" << "AfterInsert=set Name=neu" << "open append next" << "browse" << "10" << "() 10 20 30"
        << "active state:insert NewRecord changed AfterInsert field:Name update update BeforePost state:browse "
           "changed scrolled";
    // OnNewRecord runs before the changed mark is cleared, so defaults set there don't count as
    // input. The untouched record is dropped, 30 becomes current and the move goes on to 20.
    // Defaults that must not force a save belong in this event and not in AfterInsert.
    QTest::newRow("a value set in OnNewRecord does not")
        << "rows" << "OnNewRecord=set Name=x" << "open append prior" << "browse" << "20" << "10 20 30"
        << "active state:insert NewRecord field:Name changed AfterInsert update state:browse changed scrolled";
    // The handler's Delete drops the new record, which leaves 30 current, and its EAbort then ends
    // First before it moves. Had the move been made, 10 would be current.
    QTest::newRow("save rule: a new record removed in BeforePost, the move does not happen")
        << "rows" << "BeforePost=delete+abort" << "open append Nr=25 first" << "browse" << "30" << "10 20 30"
        << "active state:insert NewRecord changed AfterInsert field:Nr update update BeforePost state:browse "
           "changed !abort";
    // Here Delete meets a stored record, 20, so BeforeDelete is raised and the row really leaves
    // the file. The record after it, 30, becomes current, and the change to Name is lost with the
    // record.
    QTest::newRow("save rule: a stored record being edited is deleted in BeforePost")
        << "rows" << "BeforePost=delete+abort;BeforeDelete=" << "open next edit Name=zz post" << "browse" << "30"
        << "10 30"
        << "active scrolled state:edit record AfterEdit field:Name update BeforePost BeforeDelete state:browse "
           "changed !abort";
    // The log holds the insert sequence twice with a full save between them: 5 is stored first,
    // and only then does the second new record begin.
    QTest::newRow("leave rule before insert saves the pending record")
        << "rows" << "" << "open append Nr=5 insert" << "insert" << "*" << "5 10 20 30"
        << "active state:insert NewRecord changed AfterInsert field:Nr update update BeforePost state:browse "
           "changed state:insert NewRecord changed AfterInsert";
    // The first "changed" belongs to the save and the second to the refresh. Record 5 is found
    // again after the rows are read anew, although the refresh started with it unsaved.
    QTest::newRow("refresh applies the leave rule and keeps the record current")
        << "rows" << "" << "open append Nr=5 refresh" << "browse" << "5" << "5 10 20 30"
        << "active state:insert NewRecord changed AfterInsert field:Nr update update BeforePost state:browse "
           "changed changed";
    // The text reaches the field inside the save: "update", then "field:Nr", then BeforePost. With
    // 10 turned into 35 the order becomes 20 30 35, so the value from the control also decides the
    // record's place.
    QTest::newRow("bound controls write their texts before the save")
        << "rows" << "" << "open edit ctl:Nr=35 post" << "browse" << "35" << "20 30 35"
        << "active state:edit record AfterEdit update field:Nr BeforePost state:browse changed";
    // Nothing was set in the record itself, so the leave rule would drop it if it looked at the
    // changed mark before asking the controls. The first "update" brings 25 in, and the record is
    // saved instead.
    QTest::newRow("leave rule: a control's text makes an untouched record changed")
        << "rows" << "" << "open append ctl:Nr=25 first" << "browse bof" << "10" << "10 20 25 30"
        << "active state:insert NewRecord changed AfterInsert update field:Nr update BeforePost state:browse "
           "changed scrolled";
    // The check comes after the controls have written, so a value still in a control counts, and
    // before BeforePost, so the handler never runs on a record that lacks a required value. The
    // record stays open for input.
    QTest::newRow("required field: the save fails before BeforePost")
        << "required" << "" << "open append Nr=5 post" << "insert" << "*" << "10 20 30"
        << "active state:insert NewRecord changed AfterInsert field:Nr update !Feld 'Name' muß einen Wert haben";
    // No "update", BeforePost or "state:browse" appears between "field:Nr" and "inactive": Close
    // does not apply the leave rule. Code that wants the input kept has to save before closing.
    QTest::newRow("close drops the pending record without any event of it")
        << "rows" << "" << "open append Nr=5 close open" << "browse bof" << "10" << "10 20 30"
        << "active state:insert NewRecord changed AfterInsert field:Nr inactive active";

    // Delete.
    QTest::newRow("delete: BeforeDelete, then the next record is current")
        << "rows" << "BeforeDelete=" << "open next delete" << "browse" << "30" << "10 30"
        << "active scrolled BeforeDelete changed";
    QTest::newRow("deleting the last record makes the new last one current")
        << "rows" << "" << "open last delete" << "browse" << "20" << "10 20" << "active scrolled changed";
    // The exception leaves before anything is removed, so there is no "changed" and even the bof
    // mark is as it was.
    QTest::newRow("BeforeDelete may abandon the deletion")
        << "rows" << "BeforeDelete=abort" << "open delete" << "browse bof" << "10" << "10 20 30"
        << "active BeforeDelete !abort";
    // A BeforeDelete handler is installed and yet absent from the log, because there is no stored
    // record to delete. The effect is that of a cancelled append, with 30 current.
    QTest::newRow("delete of a record being inserted only drops it")
        << "rows" << "BeforeDelete=" << "open append Nr=5 delete" << "browse" << "30" << "10 20 30"
        << "active state:insert NewRecord changed AfterInsert field:Nr state:browse changed";
    QTest::newRow("delete on an empty table fails")
        << "empty" << "" << "open delete" << "browse bof eof" << "-" << ""
        << "active !Operation bei leerer Datenmenge nicht ausführbar";
    QTest::newRow("delete on a closed table fails")
        << "rows" << "" << "delete" << "closed" << "-" << ""
        << "!Operation bei geschlossener Datenmenge nicht ausführbar";
    // Each deletion makes the next record current, so three calls in a row go through 10, 20 and
    // 30. The third leaves no record, and the table takes on both marks just like one that was
    // opened empty.
    QTest::newRow("deleting every record leaves an empty table")
        << "rows" << "" << "open delete delete delete" << "browse bof eof" << "-" << ""
        << "active changed changed changed";
}

void TestTables::operations()
{
    QFETCH(QString, fixture);
    QFETCH(QString, handlers);
    QFETCH(QString, ops);
    QFETCH(QString, state);
    QFETCH(QString, current);
    QFETCH(QString, rows);
    QFETCH(QString, events);

    QTemporaryDir dir;
    // The fixture word is turned into two switches: "required" makes Name a required field,
    // "empty" leaves the rows out, and "rows" is the case where neither applies.
    makeTable(dir.path(), fixture == u"required", fixture != u"empty");

    QStringList log;
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    // The name is given in lower case while the file is T.DB, so each row also checks that the
    // file is found whatever the case of the name.
    table.SetTableName(QStringLiteral("t.db"));
    table.SetIndexFieldNames(QStringLiteral("Nr"));
    // The fields are declared before the table is opened, and the pointer is used after the script
    // has run. It stays usable through a close and reopen in the script, since a declared field
    // belongs to the dataset and not to one opening.
    TField *nr = table.AddField(QStringLiteral("Nr"), TFieldType::ftInteger);
    table.AddField(QStringLiteral("Name"), TFieldType::ftString, 20);
    // These four events log by default, so they show up in each row's expected log. BeforeDelete
    // gets no default handler: it appears in the log only in rows that install it, if need be with
    // an empty action as "BeforeDelete=".
    table.OnNewRecord = handler(QStringLiteral("NewRecord"), QString(), log);
    table.AfterInsert = handler(QStringLiteral("AfterInsert"), QString(), log);
    table.AfterEdit = handler(QStringLiteral("AfterEdit"), QString(), log);
    table.BeforePost = handler(QStringLiteral("BeforePost"), QString(), log);
    for (const QString &h : handlers.split(u';', Qt::SkipEmptyParts)) {
        const QString event = h.section(u'=', 0, 0);
        const QString action = h.section(u'=', 1);
        // The log entry for OnNewRecord is written as "NewRecord", the same as the default handler
        // writes, so that the expected logs read alike whether or not a row replaces the handler.
        TDataSet::Event e = handler(event == u"OnNewRecord" ? QStringLiteral("NewRecord") : event, action, log);
        if (event == u"OnNewRecord")
            table.OnNewRecord = e;
        else if (event == u"AfterInsert")
            table.AfterInsert = e;
        else if (event == u"BeforePost")
            table.BeforePost = e;
        else if (event == u"BeforeDelete")
            table.BeforeDelete = e;
    }
    TDataSource source;
    source.SetDataSet(&table);
    // The link is attached before the script opens the table, so it hears the opening as "active".
    // What attaching itself may log is cleared just below and doesn't belong to the expected
    // events.
    LogLink link(log);
    link.SetDataSource(&source);
    log.clear();

    for (const QString &op : ops.split(u' ', Qt::SkipEmptyParts)) {
        // Each operation has its own try block, so an error is recorded in its place among the
        // events and the script goes on with the next operation. EAbort is caught separately
        // because it stands for an operation given up on purpose and is logged without a message.
        try {
            if (op == u"open")
                table.Open();
            else if (op == u"close")
                table.Close();
            else if (op == u"first")
                table.First();
            else if (op == u"last")
                table.Last();
            else if (op == u"next")
                table.Next();
            else if (op == u"prior")
                table.Prior();
            else if (op == u"insert")
                table.Insert();
            else if (op == u"append")
                table.Append();
            else if (op == u"edit")
                table.Edit();
            else if (op == u"post")
                table.Post();
            else if (op == u"cancel")
                table.Cancel();
            else if (op == u"delete")
                table.Delete();
            else if (op == u"refresh")
                table.Refresh();
            else if (op.startsWith(u"ctl:")) {
                // This only arms the link; nothing is written until the dataset next asks its
                // controls. The branch has to stand before the general '=' one, which would look
                // for a field called "ctl:Nr".
                link.field = table.FieldByName(op.mid(4).section(u'=', 0, 0));
                link.pendingText = op.section(u'=', 1);
                link.pending = true;
            } else if (op.contains(u'='))
                table.FieldByName(op.section(u'=', 0, 0))->SetAsString(op.section(u'=', 1));
            else
                QFAIL(qPrintable(QStringLiteral("unknown operation ") + op));
        } catch (const EAbort &) {
            log << QStringLiteral("!abort");
        } catch (const Exception &e) {
            log << u'!' + e.message();
        }
    }
    // The checks go from coarse to fine. A wrong state or current record is reported before the
    // event log, whose difference is harder to read.
    QCOMPARE(stateText(table), state);
    QCOMPARE(currentText(table, nr), current);
    QCOMPARE(rowsText(table, nr), rows);
    QCOMPARE(log.join(u' '), events);

    // What the table shows of its stored records is what the file holds.
    if (table.Active()) {
        // An empty Nr comes from SQLite as "NULL" and is written as "()" to match rowsText. SQLite
        // sorts NULL first, as the engine's order does, and rows with the same Nr are compared in
        // the order of their row ids. A pending record is on neither side, so this holds in the
        // middle of an insert too.
        QStringList fileRows;
        for (const QString &r : rawRows(dir.filePath(QStringLiteral("T.DB")), QStringLiteral("SELECT Nr FROM T ORDER BY Nr, rowid")))
            fileRows << (r == u"NULL" ? QStringLiteral("()") : r);
        QCOMPARE(fileRows.join(u' '), rows);
    }
}

void TestTables::orderSwitch()
{
    QTemporaryDir dir;
    makeTable(dir.path());
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    table.SetIndexFieldNames(QStringLiteral("Nr"));
    table.Open();
    TField *nr = table.FieldByName(QStringLiteral("Nr"));
    table.Next(); // 20 / b

    // The current record stays current in the new order.
    table.SetIndexFieldNames(QStringLiteral("Name"));
    // By Name the rows read a, b, c, which is Nr 30, 20, 10. Record 20 happens to be at row 1 in
    // both orders, so its value is checked as well as its position.
    QCOMPARE(rowsText(table, nr), QStringLiteral("30 20 10"));
    QCOMPARE(nr->AsInteger(), 20);
    QCOMPARE(table.CurrentRow(), 1);

    // A pending record is saved first; an abandoned save keeps the order.
    table.BeforePost = [](TDataSet &) { throw EAbort(); };
    table.Append();
    table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("0"));
    // The switch has to save the pending record first, and the handler gives that up. The
    // exception must come out before the order is changed: the two checks below would otherwise
    // find a new order with an unsaved record in it.
    QVERIFY_THROWS_EXCEPTION(EAbort, table.SetIndexFieldNames(QStringLiteral("Nr")));
    QCOMPARE(table.IndexFieldNames(), QStringLiteral("Name"));
    QCOMPARE(table.State(), TDataSetState::dsInsert);
    table.BeforePost = nullptr;
    // The same pending record, with Name "0", now gets Nr 5. With the handler gone the switch
    // saves it and then sorts by Nr, which puts it first and keeps it current.
    nr->SetAsInteger(5);
    table.SetIndexFieldNames(QStringLiteral("Nr"));
    QCOMPARE(rowsText(table, nr), QStringLiteral("5 10 20 30"));
    QCOMPARE(nr->AsInteger(), 5);

    // Another program wrote in between: the new order reads the file again.
    rawExec(dir.filePath(QStringLiteral("T.DB")), QStringLiteral("INSERT INTO T VALUES (7, 'zz')"));
    // Name order is now "0", a, b, c, zz, which gives Nr 5 30 20 10 7. Had the engine just sorted
    // the rows it already knew, the 7 written by the other connection would be absent.
    table.SetIndexFieldNames(QStringLiteral("Name"));
    QCOMPARE(rowsText(table, nr), QStringLiteral("5 30 20 10 7"));

    // An ordering that the table lacks.
    try {
        // The failed switch must leave the previous order and rows in force, which is checked
        // after the catch. QFAIL returns from the test, so it can't be swallowed by the handler.
        table.SetIndexFieldNames(QStringLiteral("Gibtsnicht"));
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("Tabelle 'T.DB' hat keinen Index für die Felder 'Gibtsnicht'"));
    }
    QCOMPARE(table.IndexFieldNames(), QStringLiteral("Name"));
    QCOMPARE(rowsText(table, nr), QStringLiteral("5 30 20 10 7"));
}

void TestTables::movesBeyondTheCache_data()
{
    // A table of 1000 rows (Nr 2, 4, ... 2000, inserted in shuffled order)
    // read through a cache of 64 records. Steps: first, last, next, prior,
    // by N, row N (a grid click), key N (FindKey on Nr), delete, insert N
    // (a new record with Nr N, saved), edit N (Nr of the current record).
    // After the steps: the current record's Nr and its 1-based position.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("nr");
    QTest::addColumn<int>("recNo");
    // Position p holds Nr 2p, so the numbers can be followed by hand: 1, then 701, 702, 703, back
    // to 702, then 52, which is Nr 104. The jumps are far larger than the cache of 64, so the way
    // back has to read records again.
    QTest::newRow("far down and back") << "first; by 700; next; next; prior; by -650" << 104 << 52;
    QTest::newRow("last, then all the way up") << "last; by -999" << 2 << 1;
    // GotoRow counts from 0 and the expected position from 1, so row 900 is the 901st record, Nr
    // 1802.
    QTest::newRow("a click far below") << "row 900" << 1802 << 901;
    // Position 40 holds Nr 80. Each deletion lets the next record move up into the same position:
    // 82 after the first, 84 after the second.
    QTest::newRow("delete at the edge of what was read") << "first; by 39; delete; delete" << 84 << 40;
    QTest::newRow("delete the last record far below") << "last; delete" << 1998 << 999;
    // The current record is near position 951 when the insert starts, and the saved one belongs
    // behind 2 and 4, at position 3. The engine has to find that place among rows that are not in
    // the cache at that moment.
    QTest::newRow("insert while scrolled far down") << "by 950; insert 5" << 5 << 3;
    QTest::newRow("insert after the last") << "row 10; insert 2001" << 2001 << 1001;
    // Position 21 holds Nr 42. Once it is 1999, the 999 even numbers up to 1998 less the missing
    // 42 stand before it, 998 in all, so it is the 999th.
    QTest::newRow("an edit moves the record to its place far away") << "by 20; edit 1999" << 1999 << 999;
    // Row 500 holds Nr 1002. Changed to 1001 it still stands between 1000 and 1004, so the
    // position stays 501 although the key has changed.
    QTest::newRow("an edit in place") << "row 500; edit 1001" << 1001 << 501;
}

void TestTables::movesBeyondTheCache()
{
    QFETCH(QString, steps);
    QFETCH(int, nr);
    QFETCH(int, recNo);
    QTemporaryDir dir;
    const QString file = makeTable(dir.path(), false, false);
    QString values;
    // 367 has no common divisor with 1000, so i * 367 modulo 1000 takes each value from 0 to 999
    // once. The first rows get Nr 2, 736 and 1470, and each even number up to 2000 appears exactly
    // once. Row ids thus bear no relation to the order by Nr.
    for (int i = 0; i < 1000; ++i)
        values += QStringLiteral("%1(%2, 'n%2')").arg(i ? QStringLiteral(", ") : QString()).arg(2 * ((i * 367) % 1000 + 1));
    rawExec(file, QStringLiteral("INSERT INTO T VALUES %1").arg(values));
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    table.SetIndexFieldNames(QStringLiteral("Nr"));
    table.CacheCapacity = 64;
    table.Open();
    TField *number = table.FieldByName(QStringLiteral("Nr"));
    TField *name = table.FieldByName(QStringLiteral("Name"));
    // The verb is the part before the blank and the number the part after it. A verb without a
    // number gives an empty text, which converts to 0 and is not used.
    for (const QString &step : steps.split(QStringLiteral("; "))) {
        const QString verb = step.section(u' ', 0, 0);
        const int arg = step.section(u' ', 1).toInt();
        if (verb == u"first")
            table.First();
        else if (verb == u"last")
            table.Last();
        else if (verb == u"next")
            table.Next();
        else if (verb == u"prior")
            table.Prior();
        else if (verb == u"by")
            table.MoveBy(arg);
        else if (verb == u"row")
            table.GotoRow(arg);
        else if (verb == u"delete")
            table.Delete();
        else if (verb == u"insert" || verb == u"edit") {
            // Name is set along with Nr so that "n" followed by the number stays true for each
            // record. The checks at the end use that to notice a record whose Nr and Name come
            // from different rows.
            verb == u"insert" ? table.Insert() : table.Edit();
            number->SetAsInteger(arg);
            name->SetAsString(QStringLiteral("n%1").arg(arg));
            table.Post();
        }
        // The cache may go over its capacity while a block is read, but not by more than another
        // 64 records. Without this check an engine that simply kept all 1000 rows would pass the
        // test.
        QVERIFY2(table.CachedRecordCount() <= 64 + 64, qPrintable(step));
    }
    QCOMPARE(number->AsInteger(), nr);
    QCOMPARE(name->AsString(), QStringLiteral("n%1").arg(nr));
    // RecNo counts from 1, unlike CurrentRow and GotoRow, which count from 0.
    QCOMPARE(table.RecNo(), recNo);
    // Every row, read through the cache as a grid reads it, is the file's
    // row at that place in the order.
    const QStringList stored = rawRows(file, QStringLiteral("SELECT Nr || ' ' || Name FROM T ORDER BY Nr, rowid"));
    QCOMPARE(table.RecordCount(), stored.size());
    // Each seventh row is enough to go through the whole table and force the cache to be replaced
    // many times over. The row number is used directly as the index into the file's rows, so a
    // single shifted row shows up from there on.
    for (int r = 0; r < table.RowCount(); r += 7)
        QCOMPARE(table.RowText(r, number) + u' ' + table.RowText(r, name), stored[r]);
    QVERIFY(table.CachedRecordCount() <= 128);
    // An empty key finds nothing and must not move the table: the check after the change of order
    // still expects the same Nr.
    QCOMPARE(table.FindKey(QVariant()), false);
    table.SetIndexFieldNames(QStringLiteral("Name"));
    QCOMPARE(number->AsInteger(), nr);
}

void TestTables::rowsForGrid()
{
    QTemporaryDir dir;
    makeTable(dir.path());
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    table.SetIndexFieldNames(QStringLiteral("Nr"));
    TField *nr = table.AddField(QStringLiteral("Nr"), TFieldType::ftInteger);
    TField *name = table.AddField(QStringLiteral("Name"), TFieldType::ftString, 20);
    // A calculated field that reads another field of the row being shown.
    TField *calc = table.AddCalculatedField(QStringLiteral("Calc"), TFieldType::ftString, 20);
    // The callback reads Name through the ordinary field, so while a row is being drawn that field
    // has to answer for this row and not for the current record. The sign in front tells the two
    // uses apart, "<" for the text shown and "[" for the text to edit.
    calc->OnGetText = [name](TField &, QString &text, bool display) {
        text = (display ? QStringLiteral("<") : QStringLiteral("[")) + name->AsString();
    };
    table.Open();
    QStringList log;
    TDataSource source;
    source.SetDataSet(&table);
    LogLink link(log);
    link.SetDataSource(&source);

    table.Next();
    // Record 20 is current, so the new row takes row 1 and pushes 20 to row 2. The grid then has
    // four rows while the table has three records, since a pending row counts for RowCount and not
    // for RecordCount.
    table.Insert(); // before 20
    name->SetAsString(QStringLiteral("neu"));
    log.clear();
    QCOMPARE(table.RowCount(), 4);
    QCOMPARE(table.RecordCount(), 3);
    QCOMPARE(table.CurrentRow(), 1);
    QVERIFY(table.IsPendingRow(1));
    QStringList shown;
    for (int r = 0; r < table.RowCount(); ++r)
        shown << table.RowText(r, nr) + u'/' + table.RowText(r, calc) + u'/' + table.RowText(r, calc, false);
    // The new row has no Nr yet, so its part begins with "/". Its calculated text shows "neu",
    // which was typed but not saved, while the other rows show the names from the file. Reading
    // them must leave the pending value as it is, which is checked below.
    QCOMPARE(shown.join(u' '), QStringLiteral("10/<c/[c /<neu/[neu 20/<b/[b 30/<a/[a"));
    // Reading rows moved nothing and told nobody.
    QVERIFY(log.isEmpty());
    QCOMPARE(name->AsString(), QStringLiteral("neu"));

    // Going to a row passes the leave rule and lands on the record shown
    // there, wherever the saved record went.
    nr->SetAsInteger(40);
    // Row 2 shows record 20 at the time of the call. Leaving saves the new record as 40, which
    // goes to the end, and 20 moves up to row 1. Going by the bare row number after the save would
    // land on 30.
    table.GotoRow(2); // the record 20
    QCOMPARE(nr->AsInteger(), 20);
    QCOMPARE(rowsText(table, nr), QStringLiteral("10 20 30 40"));
    table.SetRecNo(4);
    QCOMPARE(nr->AsInteger(), 40);
    QCOMPARE(table.RecNo(), 4);

    // A chosen row is reached also when the leave rule removes the pending
    // record and the rows below it move up; GotoRow stays put then.
    auto removeOnPost = [&table](TDataSet &) {
        // The same rule as "delete+abort" above, bound to this table: the save removes the new
        // record and then gives itself up.
        table.Delete();
        throw EAbort();
    };
    table.BeforePost = removeOnPost;
    table.First();
    table.Insert(); // rows: new 10 20 30 40
    name->SetAsString(QStringLiteral("neu"));
    // GotoRow lets the EAbort through and makes no move. The new row stood in front of 10, so 10
    // is current once it is gone.
    QVERIFY_THROWS_EXCEPTION(EAbort, table.GotoRow(3));
    QCOMPARE(nr->AsInteger(), 10);
    table.Insert();
    name->SetAsString(QStringLiteral("neu"));
    // The save is given up in the same way, but here the EAbort doesn't reach the caller and the
    // move is still made, to the record chosen and not to the row number. The return value says
    // that it arrived.
    QVERIFY(table.GotoChosenRow(3)); // the record 30, at row 2 once the new one is gone
    QCOMPARE(nr->AsInteger(), 30);
    QCOMPARE(table.State(), TDataSetState::dsBrowse);
    QCOMPARE(rowsText(table, nr), QStringLiteral("10 20 30 40"));

    // A save that fails keeps the pending record and raises; nothing moves.
    table.BeforePost = [](TDataSet &) { throw EDatabaseError(QStringLiteral("kaputt")); };
    table.Insert();
    name->SetAsString(QStringLiteral("neu"));
    // Only a deliberate EAbort is absorbed by GotoChosenRow. Another error means that the input
    // could not be saved, so it has to reach the caller with the record still open.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, table.GotoChosenRow(0));
    QCOMPARE(table.State(), TDataSetState::dsInsert);
    table.BeforePost = nullptr;
    table.Cancel();
}

void TestTables::findKey()
{
    QTemporaryDir dir;
    TTable types(QStringLiteral("Types"));
    types.SetDatabaseName(dir.path());
    types.SetTableName(QStringLiteral("ART.DB"));
    types.FieldDefs = {{QStringLiteral("Nr"), TFieldType::ftAutoInc, 0, false},
                       {QStringLiteral("Name"), TFieldType::ftString, 40, false}};
    // The primary key has no name of its own. Together with the ftAutoInc type it makes Nr a
    // number that the store gives out.
    types.IndexDefs = {{QString(), QStringLiteral("Nr"), TIndexOptions(TIndexOption::ixPrimary) | TIndexOption::ixUnique}};
    types.CreateTable();
    // The keys have gaps, so that a search for 4 or 2 misses between existing ones, and record 9
    // has an empty Name for the lookup below.
    rawExec(dir.filePath(QStringLiteral("ART.DB")),
            QStringLiteral("INSERT INTO Art VALUES (1, 'eins'); INSERT INTO Art VALUES (5, 'fünf'); "
                           "INSERT INTO Art VALUES (9, NULL);"));
    types.Open();
    TField *nr = types.FieldByName(QStringLiteral("Nr"));
    QCOMPARE(nr->DataType(), TFieldType::ftAutoInc);
    // No order was set on this table, so the key is searched in its primary key. The record found
    // becomes the current one.
    QVERIFY(types.FindKey(5));
    QCOMPARE(types.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("fünf"));
    // A search that finds nothing returns false and leaves the current record alone. A caller that
    // ignores the result would go on working with record 5.
    QVERIFY(!types.FindKey(4));
    QCOMPARE(nr->AsInteger(), 5);
    QVERIFY(!types.FindKey(QVariant()));

    // The lookup without moving: a missing record, an empty value.
    QCOMPARE(types.LookupKey(1, QStringLiteral("Name")).toString(), QStringLiteral("eins"));
    // An invalid QVariant means that there is no such record, while a record with an empty Name
    // gives a valid one. Callers can thus tell "no record 2" from "record 9 has no name".
    QVERIFY(!types.LookupKey(2, QStringLiteral("Name")).isValid());
    QVERIFY(types.LookupKey(9, QStringLiteral("Name")).isValid());
    QCOMPARE(nr->AsInteger(), 5);

    // The store numbers added records and never reuses a number.
    types.Last();
    // This deletes record 9, the highest number. SQLite's plain row numbering would go on with 6,
    // one above the highest row left; the 10 expected below shows that the numbers given out
    // earlier are remembered.
    types.Delete();
    types.Append();
    types.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("neu"));
    types.Post();
    // Nr was never set here. After the save the field must show the number that the store
    // assigned.
    QCOMPARE(nr->AsInteger(), 10);
}

void TestTables::fieldConversions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("asString"); // or the error
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("editText");
    QTest::addColumn<QString>("stored"); // as SQLite holds it

    // The type travels through the data table as an int and is cast back in the test, so these
    // values must come from the enum and not be written as numbers.
    const int i = static_cast<int>(TFieldType::ftInteger);
    const int s = static_cast<int>(TFieldType::ftSmallint);
    const int c = static_cast<int>(TFieldType::ftCurrency);
    const int f = static_cast<int>(TFieldType::ftFloat);
    const int d = static_cast<int>(TFieldType::ftDate);
    const int t = static_cast<int>(TFieldType::ftString);
    QTest::newRow("integer") << i << 0 << "  -42" << "-42" << "-42" << "-42" << "-42";
    QTest::newRow("integer: not a number") << i << 0 << "12x" << "!'12x' ist kein gültiger Integerwert für Feld 'F'"
                                           << "" << "" << "NULL";
    // 2147483648 is one more than a 32-bit integer can hold. It has to be refused, since wrapping
    // it around would store a negative number.
    QTest::newRow("integer: beyond 32 bits") << i << 0 << "2147483648"
                                             << "!'2147483648' ist kein gültiger Integerwert für Feld 'F'" << ""
                                             << "" << "NULL";
    QTest::newRow("smallint: beyond 16 bits") << s << 0 << "40000"
                                              << "!'40000' ist kein gültiger Integerwert für Feld 'F'" << "" << ""
                                              << "NULL";
    // An empty text stores NULL and not 0, so an empty input stays distinguishable from a typed
    // zero.
    QTest::newRow("empty text clears") << i << 0 << "" << "" << "" << "" << "NULL";
    // One value has three texts: AsString without grouping or padding, DisplayText with thousands
    // point, two places and the sign, and Text for the editor with two places alone. The file
    // holds the number with a decimal point, whatever the regional settings are.
    QTest::newRow("currency: decimal comma, shown in the currency format")
        << c << 0 << "1234,5" << "1234,5" << "1.234,50 €" << "1234,50" << "1234.5";
    QTest::newRow("currency: typed with its symbol") << c << 0 << "12,00 €" << "12" << "12,00 €" << "12,00" << "12";
    QTest::newRow("currency: not a number") << c << 0 << "zwölf"
                                            << "!'zwölf' ist kein gültiger Gleitkommawert für Feld 'F'" << "" << ""
                                            << "NULL";
    QTest::newRow("float") << f << 0 << "0,25" << "0,25" << "0,25" << "0,25" << "0.25";
    QTest::newRow("date: short date text in, 'YYYY-MM-DD' stored")
        << d << 0 << "24.12.2025" << "24.12.2025" << "24.12.2025" << "24.12.2025" << "2025-12-24";
    QTest::newRow("date: two-digit year") << d << 0 << "1.2.97" << "01.02.1997" << "01.02.1997" << "01.02.1997"
                                          << "1997-02-01";
    // The text has the right form but names a day that doesn't exist. It is refused and not
    // carried over into March. Unlike the number messages, this one doesn't name the field.
    QTest::newRow("date: invalid") << d << 0 << "31.02.2025" << "!'31.02.2025' ist kein gültiges Datum" << "" << ""
                                   << "NULL";
    QTest::newRow("text: cut at the field's size") << t << 5 << "Miete Mai" << "Miete" << "Miete" << "Miete"
                                                   << "Miete";
}

void TestTables::fieldConversions()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, input);
    QFETCH(QString, asString);
    QFETCH(QString, display);
    QFETCH(QString, editText);
    QFETCH(QString, stored);

    QTemporaryDir dir;
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("F.DB"));
    table.FieldDefs = {{QStringLiteral("F"), static_cast<TFieldType>(type), size, false}};
    table.CreateTable();
    table.Open();
    TField *field = table.FieldByName(QStringLiteral("F"));
    table.Append();
    try {
        // For rows that expect an error this line throws, and the "!" in front of the expected
        // text makes sure that a row which wrongly succeeds can't match. The field must then still
        // be empty, as in a fresh record.
        field->SetAsString(input);
        QCOMPARE(field->AsString(), asString);
    } catch (const Exception &e) {
        QCOMPARE(u'!' + e.message(), asString);
        QVERIFY(field->IsNull());
    }
    QCOMPARE(field->DisplayText(), display);
    QCOMPARE(field->Text(), editText);
    // The save is made in the error rows as well. The refused text must leave nothing behind, so
    // the file holds NULL there.
    table.Post();
    QCOMPARE(rawRows(dir.filePath(QStringLiteral("F.DB")), QStringLiteral("SELECT F FROM F")),
             QStringList{stored});
    // Read back from the file, the value is the same.
    table.Close();
    // Reopening forces the value through the file, which finds a loss that the value still in
    // memory would hide. The field object from the first opening goes on being used.
    table.Open();
    QCOMPARE(field->DisplayText(), display);
    // An empty field reads as 0 through AsInteger, so code that must tell empty from zero has to
    // ask IsNull.
    if (field->IsNull())
        QCOMPARE(field->AsInteger(), 0);
}

void TestTables::integerRangeOfEverySetter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("setter");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("stored"); // as SQLite holds it, or the error
    const int i = static_cast<int>(TFieldType::ftInteger);
    const int s = static_cast<int>(TFieldType::ftSmallint);
    QTest::newRow("smallint: SetAsInteger beyond 16 bits")
        << s << "integer" << 40000.0 << "!'40000' ist kein gültiger Integerwert für Feld 'F'";
    // The lower end of 16 bits is -32768 and must be accepted; the next row goes one further, to
    // -32769, and must be refused. The pair fixes the limit exactly.
    QTest::newRow("smallint: SetAsInteger at its lower end") << s << "integer" << -32768.0 << "-32768";
    QTest::newRow("smallint: SetAsFloat beyond 16 bits")
        << s << "float" << -32769.0 << "!'-32769' ist kein gültiger Integerwert für Feld 'F'";
    QTest::newRow("integer: SetAsFloat beyond 32 bits")
        << i << "float" << 3e9 << "!'3000000000' ist kein gültiger Integerwert für Feld 'F'";
    // 1e30 is too large even for a 64-bit integer, and converting such a double in C++ is
    // undefined. The range must therefore be checked on the double itself. The message shows the
    // number in exponent form, since that is how the double is written.
    QTest::newRow("integer: SetAsFloat beyond 64 bits")
        << i << "float" << 1e30 << "!'1e+30' ist kein gültiger Integerwert für Feld 'F'";
    // 2.5 gives 3, so a half is rounded away from zero here. Rounding halves to the even neighbour
    // would give 2.
    QTest::newRow("integer: SetAsFloat rounds") << i << "float" << 2.5 << "3";
    QTest::newRow("integer: SetAsFloat at its upper end") << i << "float" << 2147483647.0 << "2147483647";
}

void TestTables::integerRangeOfEverySetter()
{
    QFETCH(int, type);
    QFETCH(QString, setter);
    QFETCH(double, value);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("F.DB"));
    table.FieldDefs = {{QStringLiteral("F"), static_cast<TFieldType>(type), 0, false}};
    table.CreateTable();
    table.Open();
    TField *field = table.FieldByName(QStringLiteral("F"));
    table.Append();
    // A known value is put in first, so that a refused one can be told from a field that was
    // cleared: 7 must still be there.
    field->SetAsInteger(7);
    try {
        // The values used with SetAsInteger fit into 32 bits, so this cast changes none of them;
        // what is tested is the field's own limit.
        setter == u"integer" ? field->SetAsInteger(static_cast<qint32>(value)) : field->SetAsFloat(value);
    } catch (const Exception &e) {
        QCOMPARE(u'!' + e.message(), stored);
        QCOMPARE(field->AsInteger(), 7); // the value as it was
        return;
    }
    table.Post();
    QCOMPARE(rawRows(dir.filePath(QStringLiteral("F.DB")), QStringLiteral("SELECT F FROM F")), QStringList{stored});
}

void TestTables::integersOfAForeignFile()
{
    // Another program may leave any number in an INTEGER column: a fraction
    // reads rounded; one no integer field can hold is refused with the
    // field's message, never wrapped around.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("I.DB"));
    // An INTEGER column in SQLite doesn't enforce its type: 2.6 and 1e300 have no exact integer
    // form and stay floating-point numbers, while 3e9 fits a 64-bit integer and still exceeds the
    // field's 32 bits.
    rawExec(file, QStringLiteral("CREATE TABLE I (Nr INTEGER PRIMARY KEY, N INTEGER);"
                                 "INSERT INTO I VALUES (1, 2.6), (2, 1e300), (3, -1e300), (4, 3e9)"));
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("I.DB"));
    table.Open();
    TField *n = table.FieldByName(QStringLiteral("N"));
    // Gives either the number read or the message of the refusal as text, so one comparison covers
    // both outcomes.
    auto refusal = [n]() -> QString {
        try {
            return QString::number(n->AsInteger());
        } catch (const EDatabaseError &e) {
            return e.message();
        }
    };
    QCOMPARE(refusal(), QStringLiteral("3"));
    // These are rows 2 to 4 in order, and the loop moves one record ahead for each. Opening the
    // table and moving through it work; just the reading as an integer is refused. AsString still
    // gives the stored number, so the value can be shown and corrected.
    for (const char *text : {"1e+300", "-1e+300", "3000000000"}) {
        table.Next();
        QCOMPARE(refusal(), QStringLiteral("'%1' ist kein gültiger Integerwert für Feld 'N'").arg(QLatin1String(text)));
        QCOMPARE(n->AsString(), QLatin1String(text));
    }
}

void TestTables::postWritesTheFile()
{
    QTemporaryDir dir;
    const QString file = makeTable(dir.path());
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    table.SetIndexFieldNames(QStringLiteral("Nr"));
    table.Open();
    table.Edit();
    // Saving an empty text stores NULL, which the file check below expects as "10|NULL".
    table.FieldByName(QStringLiteral("Name"))->SetAsString(QString());
    table.Post();
    table.Next();
    table.Delete();
    // Every post and delete is committed at once: a second connection sees it.
    QCOMPARE(rawRows(file, QStringLiteral("SELECT Nr, Name FROM T ORDER BY Nr")),
             (QStringList{QStringLiteral("10|NULL"), QStringLiteral("30|a")}));
    // SQLite keeps the rollback journal beside the file while a write transaction is open. Its
    // absence shows that the engine left none open after the post and the delete.
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
    QCOMPARE(rawRows(file, QStringLiteral("PRAGMA journal_mode")), QStringList{QStringLiteral("delete")});
    // A record that another program deleted meanwhile is not saved over
    // anything: what was typed stays, as a new record for a second save.
    rawExec(file, QStringLiteral("DELETE FROM T WHERE Nr = 30"));
    // The table still knows record 30 from its earlier read, so moving to it and editing it go
    // through. That the row is gone comes out when it is saved.
    table.Last();
    table.Edit();
    table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x"));
    try {
        table.Post();
        QFAIL("the save went through");
    } catch (const EDBEngineError &e) {
        QCOMPARE(e.message(), DbMessages::RecordChangedElsewhere());
    }
    // The failed edit has turned into an insert: one stored record is left, Nr 10, and the typed
    // "x" is kept. Saving once more writes a new row with all its values, hence "30|x" below.
    QCOMPARE(table.State(), TDataSetState::dsInsert);
    QCOMPARE(table.RecordCount(), 1);
    QCOMPARE(table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("x"));
    table.Post();
    QCOMPARE(rawRows(file, QStringLiteral("SELECT Nr, Name FROM T ORDER BY Nr")),
             (QStringList{QStringLiteral("10|NULL"), QStringLiteral("30|x")}));
}

void TestTables::requiredAndSizes()
{
    QTemporaryDir dir;
    makeTable(dir.path(), true);
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    table.Open();
    TField *name = table.FieldByName(QStringLiteral("Name"));
    // No fields were declared here, so what is required must have come from the table file itself.
    QVERIFY(name->Required());
    QVERIFY(!table.FieldByName(QStringLiteral("Nr"))->Required());
    QCOMPARE(name->DisplayWidth(), 20);
    QCOMPARE(table.FieldByName(QStringLiteral("Nr"))->DisplayWidth(), 11);
    QVERIFY(table.FieldByName(QStringLiteral("Nr"))->RightAligned());
    QVERIFY(!table.FieldByName(QStringLiteral("Nr"))->IsValidChar(u'a'));
    try {
        table.FieldByName(QStringLiteral("Gibtsnicht"));
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("Feld 'Gibtsnicht' nicht gefunden"));
    }
    // Writing while browsing is refused.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, name->SetAsString(QStringLiteral("x")));
    try {
        // An open table is bound to its file. A new directory or file name is refused until it is
        // closed, or later writes could go to a file other than the one shown.
        table.SetDatabaseName(QStringLiteral("/tmp"));
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("Operation bei geöffneter Datenbank nicht ausführbar"));
    }
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, table.SetTableName(QStringLiteral("X.DB")));
}

void TestTables::createTableRoundTrip()
{
    QTemporaryDir dir;
    // The list mixes the field types with a required date, a text size and a name that is an SQL
    // keyword, because each of these has to be found again from the table's schema text alone.
    const QList<TFieldDef> fields = {
        {QStringLiteral("Key"), TFieldType::ftAutoInc, 0, false},
        {QStringLiteral("Datum"), TFieldType::ftDate, 0, true},
        {QStringLiteral("Klein"), TFieldType::ftSmallint, 0, false},
        {QStringLiteral("Zahl"), TFieldType::ftInteger, 0, false},
        {QStringLiteral("Text"), TFieldType::ftString, 33, false},
        {QStringLiteral("Wert"), TFieldType::ftFloat, 0, false},
        {QStringLiteral("Betrag"), TFieldType::ftCurrency, 0, false},
        {QStringLiteral("Order"), TFieldType::ftString, 5, false}, // a keyword as a name
    };
    // The cases are an unnamed primary key, a plain index, a unique one over two fields joined by
    // ';', and one that is both case-insensitive and descending. The last two share the Text
    // field, so they can't be told apart by their first field.
    const QList<TIndexDef> indexes = {
        {QString(), QStringLiteral("Key"), TIndexOptions(TIndexOption::ixPrimary) | TIndexOption::ixUnique},
        {QStringLiteral("Datum"), QStringLiteral("Datum"), {}},
        {QStringLiteral("TextZahl"), QStringLiteral("Text;Zahl"), TIndexOption::ixUnique},
        {QStringLiteral("TextNocase"), QStringLiteral("Text"), TIndexOptions(TIndexOption::ixCaseInsensitive) | TIndexOption::ixDescending},
    };
    TTable source(QStringLiteral("Source"));
    source.SetDatabaseName(dir.path());
    source.SetTableName(QStringLiteral("QUELLE.DB"));
    source.FieldDefs = fields;
    source.IndexDefs = indexes;
    source.CreateTable();

    TTable reread(QStringLiteral("Reread"));
    reread.SetDatabaseName(dir.path());
    reread.SetTableName(QStringLiteral("quelle.db"));
    // The definitions are read without opening the table, and under a lower-case spelling of the
    // file name.
    reread.UpdateFieldDefs();
    reread.UpdateIndexDefs();
    QCOMPARE(reread.FieldDefs, fields);
    QCOMPARE(reread.IndexDefs.size(), indexes.size());
    // The indexes are looked up one by one and not compared as a list, since the order in which
    // they come back is not part of the promise. With equal sizes checked before, none can be
    // additional.
    for (const TIndexDef &def : indexes)
        QVERIFY2(reread.IndexDefs.contains(def), qPrintable(def.Name));

    // A copy made from the definitions read back has the same schema text.
    TTable copy(QStringLiteral("Copy"));
    copy.SetDatabaseName(dir.path());
    copy.SetTableName(QStringLiteral("Quelle2.DB"));
    copy.FieldDefs = reread.FieldDefs;
    copy.IndexDefs = reread.IndexDefs;
    copy.CreateTable();
    // The table's name appears in the schema text, so the 2 of the copy is taken out before
    // comparing. Entries that begin with "sqlite" are SQLite's own and are left out. What remains
    // must match letter for letter.
    const QString schemaSql = QStringLiteral("SELECT type, replace(name, 'Quelle2', 'Quelle'), replace(sql, 'Quelle2', 'Quelle') FROM sqlite_schema "
                                             "WHERE name NOT LIKE 'sqlite%' ORDER BY name");
    QStringList a = rawRows(dir.filePath(QStringLiteral("QUELLE.DB")), schemaSql);
    QStringList b = rawRows(dir.filePath(QStringLiteral("Quelle2.DB")), schemaSql);
    b.replaceInStrings(QStringLiteral("Quelle2_"), QStringLiteral("Quelle_"));
    QCOMPARE(b, a);
}

void TestTables::createTableReplacesSafely()
{
    QTemporaryDir dir;
    const QString file = makeTable(dir.path());
    // Another spelling of the name replaces the same file.
    TTable fresh(QStringLiteral("Fresh"));
    fresh.SetDatabaseName(dir.path());
    fresh.SetTableName(QStringLiteral("t.db"));
    fresh.FieldDefs = {{QStringLiteral("Nr"), TFieldType::ftInteger, 0, false},
                       {QStringLiteral("Name"), TFieldType::ftString, 20, false}};
    fresh.IndexDefs = {{QStringLiteral("Nr"), QStringLiteral("Nr"), {}}};

    // A table of this program is open on the file while it is replaced.
    TTable open(QStringLiteral("Open"));
    // This table stays open across the replacement and still holds the three old rows, which is
    // the situation the writes below have to deal with.
    open.SetDatabaseName(dir.path());
    open.SetTableName(QStringLiteral("T.DB"));
    open.Open();
    fresh.CreateTable();
    // One entry is left, under the old spelling T.DB: the replacement made no second file called
    // t.db, and no file used while building, not even a hidden one, was left over.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("T.DB")});
    QCOMPARE(rawRows(file, QStringLiteral("SELECT count(*) FROM T")), QStringList{QStringLiteral("0")});
    // Its next write finds the rows gone: nothing is written, the rows are
    // read anew and the record stays inserting; saving it again goes into
    // the new file, never into the old one.
    open.Append();
    open.FieldByName(QStringLiteral("Nr"))->SetAsInteger(99);
    // The first save fails and yet has an effect: the table now reads the new file. RecordCount
    // falls from 3 to 0, and the typed 99 is kept for the second save.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, open.Post());
    QCOMPARE(open.RecordCount(), 0);
    QCOMPARE(open.State(), TDataSetState::dsInsert);
    open.Post();
    QCOMPARE(rawRows(file, QStringLiteral("SELECT Nr FROM T")), QStringList{QStringLiteral("99")});
    QCOMPARE(rawRows(file, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    open.Close();

    // A failure while building leaves the old file as it was and nothing beside it.
    const QByteArray before = fileHash(file);
    fresh.FieldDefs = {{QStringLiteral("Nr"), TFieldType::ftInteger, 0, false}};
    // The index names a field that the table lacks, so the failure comes while the new file is
    // being built. That is the moment at which the old file must still be untouched, down to the
    // last byte.
    fresh.IndexDefs = {{QStringLiteral("X"), QStringLiteral("Gibtsnicht"), {}}};
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, fresh.CreateTable());
    QCOMPARE(fileHash(file), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("T.DB")});

    // A directory that does not exist.
    fresh.SetDatabaseName(dir.filePath(QStringLiteral("fehlt")));
    try {
        fresh.CreateTable();
        QFAIL("no error");
    } catch (const EDBEngineError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("existiert nicht")), qPrintable(e.message()));
    }
}

void TestTables::replacedFileIsReadBeforeWriting_data()
{
    // The table holds A (row 1) and C (row 3) after B was deleted; the new
    // file numbers its rows afresh, so the same row id names another record.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("newRows");
    QTest::addColumn<QString>("stateAfter");
    QTest::addColumn<QString>("fileAfter");
    // The new file gives these rows the ids 1, 2 and 3. C has moved from id 3 to id 2, and id 3
    // now belongs to X. A write that goes by the old id would hit X.
    const QString shifted = QStringLiteral("(1, 'A'), (3, 'C'), (4, 'X')");
    // Here D is appended after C, so D gets row id 3, which was C's id in the old file. The edit
    // of C that follows must change C and leave D alone.
    QTest::newRow("append, then edit the record whose row id moved")
        << QStringLiteral("append") << QStringLiteral("(1, 'A'), (3, 'C')") << QStringLiteral("insert")
        << QStringLiteral("A C2 D");
    QTest::newRow("edit follows its record to its new row id")
        << QStringLiteral("edit") << shifted << QStringLiteral("edit") << QStringLiteral("A C2 X");
    // No record of the new file matches C, so there is nothing to go on editing. The table returns
    // to browsing, and the repeated Post has no effect.
    QTest::newRow("edit of a record the new file lacks is dropped")
        << QStringLiteral("edit") << QStringLiteral("(1, 'A'), (4, 'X')") << QStringLiteral("browse")
        << QStringLiteral("A X");
    QTest::newRow("delete removes its own record, not the one at its old row id")
        << QStringLiteral("delete") << shifted << QStringLiteral("browse") << QStringLiteral("A X");
}

void TestTables::replacedFileIsReadBeforeWriting()
{
    QFETCH(QString, operation);
    QFETCH(QString, newRows);
    QFETCH(QString, stateAfter);
    QFETCH(QString, fileAfter);
    QTemporaryDir dir;
    const QString file = makeTable(dir.path(), false, false);
    rawExec(file, QStringLiteral("INSERT INTO T VALUES (1, 'A'), (2, 'B'), (3, 'C')"));
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    table.SetIndexFieldNames(QStringLiteral("Nr"));
    table.Open();
    TField *name = table.FieldByName(QStringLiteral("Name"));
    // Removing B leaves a gap in the old file, with A at row id 1 and C at 3. C becomes current
    // with the old id that the replacing file gives to something else.
    table.Next();
    table.Delete();
    QCOMPARE(name->AsString(), QStringLiteral("C"));
    if (operation == u"append") {
        table.Append();
        table.FieldByName(QStringLiteral("Nr"))->SetAsInteger(5);
        name->SetAsString(QStringLiteral("D"));
    } else if (operation == u"edit") {
        table.Edit();
        name->SetAsString(QStringLiteral("C2"));
    }

    const QString other = dir.filePath(QStringLiteral("other.db"));
    rawExec(other, QStringLiteral("CREATE TABLE T (Nr INTEGER, Name VARCHAR(20)); CREATE INDEX Nr ON T(Nr); "
                                  "INSERT INTO T VALUES %1;").arg(newRows));
    // The rename puts a different file under the same name in one step, as a program does that
    // writes a new copy and swaps it in. The table's open connection still refers to the old file,
    // so the engine has to notice the swap by itself.
    QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()) == 0);
    // Row id and name are joined, for example "1A,2C,3X", so that a row which changes its place is
    // noticed as well as one that changes its text.
    const QString before = rawRows(file, QStringLiteral("SELECT group_concat(rowid || Name) FROM T")).join(u' ');
    try {
        operation == u"delete" ? table.Delete() : table.Post();
        QFAIL("the write went through");
    } catch (const EDBEngineError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("ersetzt")) && e.message().contains(file), qPrintable(e.message()));
        // The message says that a change was discarded just in the case where an edit lost its
        // record. A delete also ends in browsing, but there is no input that could be lost.
        QCOMPARE(e.message().contains(QStringLiteral("die Änderung wurde verworfen")), stateAfter == u"browse" && operation == u"edit");
    }
    QCOMPARE(rawRows(file, QStringLiteral("SELECT group_concat(rowid || Name) FROM T")).join(u' '), before);
    QCOMPARE(stateText(table).section(u' ', 0, 0), stateAfter);
    // The opening brackets in the row list count the rows of the new file. The table must already
    // show these, although the operation itself failed.
    QCOMPARE(table.RecordCount(), static_cast<int>(newRows.count(u'(')));

    // Done again, the operation meets the records as the new file holds them.
    operation == u"delete" ? table.Delete() : table.Post();
    // The appended record is stored by now. By Nr the rows are 1, 3 and 5, so one step from the
    // first leads to C.
    if (operation == u"append") {
        table.First();
        table.Next();
        QCOMPARE(name->AsString(), QStringLiteral("C"));
        table.Edit();
        name->SetAsString(QStringLiteral("C2"));
        table.Post();
    }
    QCOMPARE(rawRows(file, QStringLiteral("SELECT group_concat(Name, ' ') FROM (SELECT Name FROM T ORDER BY Nr)")),
             QStringList{fileAfter});
}

void TestTables::replacedFileWithoutTheIndex()
{
    // The table is ordered by an index that the replacing file lacks: it is
    // read in the order of the file's rows, not left empty.
    QTemporaryDir dir;
    const QString file = makeTable(dir.path());
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    table.SetIndexFieldNames(QStringLiteral("Name"));
    table.Open();
    const QString other = dir.filePath(QStringLiteral("other.db"));
    // The rows are written as y, then x. In the order of Name they would come as x, y, so the
    // result tells the file's order from a sorted one.
    rawExec(other, QStringLiteral("CREATE TABLE T (Nr INTEGER, Name VARCHAR(20)); "
                                  "INSERT INTO T VALUES (2, 'y'), (1, 'x');"));
    QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()) == 0);
    table.Refresh();
    QStringList names;
    for (table.First(); !table.Eof(); table.Next())
        names.append(table.FieldByName(QStringLiteral("Name"))->AsString());
    QCOMPARE(names, (QStringList{QStringLiteral("y"), QStringLiteral("x")}));
}

void TestTables::createTableWithRows()
{
    QTemporaryDir dir;
    // Makes a table of the given name in a file of that name, with a numbered key, and fills it
    // with raw SQL so that the key values are fixed by the test.
    auto makeTypes = [&](const QString &name, const QString &rows) {
        TTable t(name);
        t.SetDatabaseName(dir.path());
        t.SetTableName(name + QStringLiteral(".DB"));
        t.FieldDefs = {{QStringLiteral("Nr"), TFieldType::ftAutoInc, 0, false},
                       {QStringLiteral("Name"), TFieldType::ftString, 40, false}};
        t.IndexDefs = {{QString(), QStringLiteral("Nr"), TIndexOptions(TIndexOption::ixPrimary) | TIndexOption::ixUnique}};
        t.CreateTable();
        rawExec(dir.filePath(name + QStringLiteral(".DB")), rows);
    };
    makeTypes(QStringLiteral("A"), QStringLiteral("INSERT INTO A VALUES (1, 'eins'); INSERT INTO A VALUES (4, 'vier');"));
    makeTypes(QStringLiteral("B"), QStringLiteral("INSERT INTO B VALUES (4, 'alt'); INSERT INTO B VALUES (7, 'sieben');"));
    // A changes after it opened: the copy takes the rows as the file holds them.
    TTable a(QStringLiteral("A"));
    a.SetDatabaseName(dir.path());
    a.SetTableName(QStringLiteral("A.DB"));
    a.Open();
    // The open table a has read two rows, and this adds a third behind its back. The copy must
    // contain it, so the rows can't come from what a holds in memory.
    rawExec(dir.filePath(QStringLiteral("A.DB")), QStringLiteral("INSERT INTO A VALUES (6, 'sechs')"));
    TTable b(QStringLiteral("B"));
    b.SetDatabaseName(dir.path());
    b.SetTableName(QStringLiteral("B.DB"));
    // The definitions are taken from the existing B.DB, while its rows, 4 "alt" and 7 "sieben",
    // are not kept: the result below holds the rows of a alone.
    b.UpdateFieldDefs();
    b.UpdateIndexDefs();
    b.CreateTableWithRows(a);
    QCOMPARE(rawRows(dir.filePath(QStringLiteral("B.DB")), QStringLiteral("SELECT * FROM B ORDER BY Nr")),
             (QStringList{QStringLiteral("1|eins"), QStringLiteral("4|vier"), QStringLiteral("6|sechs")}));
    // The copied numbers are taken: the next added record gets a new one.
    b.Open();
    b.Append();
    b.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("neu"));
    b.Post();
    // The highest number copied is 6, so 7 follows. It is also the number that the former B had
    // used; the count starts from the copied rows and not from the replaced file.
    QCOMPARE(b.FieldByName(QStringLiteral("Nr"))->AsInteger(), 7);
    b.Close();
    a.Close();
    // The copy that worked before now fails because its source is closed: the rows are read
    // through the open table a.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, b.CreateTableWithRows(a));

    // Rows of a table without a key that share the new table's key: the
    // last one copied holds.
    makeTable(dir.path());
    // T now holds Nr 10 twice, first with "c" and then with "d". The new table makes Nr its
    // primary key, so one of the two has to give way, and "10|d" shows that the later one wins. No
    // error is raised, and the copy has one row fewer than its source.
    rawExec(dir.filePath(QStringLiteral("T.DB")), QStringLiteral("INSERT INTO T VALUES (10, 'd')"));
    TTable keyless(QStringLiteral("T"));
    keyless.SetDatabaseName(dir.path());
    keyless.SetTableName(QStringLiteral("T.DB"));
    keyless.Open();
    b.IndexDefs = {{QString(), QStringLiteral("Nr"), TIndexOptions(TIndexOption::ixPrimary) | TIndexOption::ixUnique}};
    // The number is now an ordinary integer that comes from the source, not one given out by the
    // store.
    b.FieldDefs[0].DataType = TFieldType::ftInteger;
    b.CreateTableWithRows(keyless);
    QCOMPARE(rawRows(dir.filePath(QStringLiteral("B.DB")), QStringLiteral("SELECT * FROM B ORDER BY Nr")),
             (QStringList{QStringLiteral("10|d"), QStringLiteral("20|b"), QStringLiteral("30|a")}));
}

void TestTables::openErrors_data()
{
    QTest::addColumn<QString>("content"); // how T.DB is made
    QTest::addColumn<QString>("declare"); // fields the dataset declares
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("message"); // a part of the message

    QTest::newRow("missing file") << "none" << "" << "" << "existiert nicht.";
    QTest::newRow("not a database") << "text" << "" << "" << "ist keine Tabelle: sie ist keine SQLite-Datenbank.";
    QTest::newRow("truncated") << "truncated" << "" << "" << "ist beschädigt";
    QTest::newRow("a database without the table") << "other" << "" << "" << "enthält keine Tabelle 'T'.";
    QTest::newRow("a declared field that the table lacks") << "good" << "Nr;Konto" << "" << "Feld 'Konto' nicht gefunden";
    // The fixture has an index on Name and one on Nr, but none over both in this order. Single
    // indexes don't add up to a combined one.
    QTest::newRow("an ordering that the table lacks")
        << "good" << "" << "Name;Nr" << "Tabelle 'T.DB' hat keinen Index für die Felder 'Name;Nr'";
}

void TestTables::openErrors()
{
    QFETCH(QString, content);
    QFETCH(QString, declare);
    QFETCH(QString, order);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("T.DB"));
    if (content == u"text") {
        writeFile(file, "Nr;Name\n10;a\n");
    } else if (content == u"truncated") {
        makeTable(dir.path());
        // The file has to be many pages long for the cut to matter. Two thousand rows with random
        // texts make sure of that, and half of the pages that SQLite expects are then gone.
        rawExec(file, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                     "INSERT INTO T SELECT i, hex(randomblob(8)) FROM n"));
        QVERIFY(::truncate(QFile::encodeName(file).constData(), QFileInfo(file).size() / 2) == 0);
    } else if (content == u"other") {
        rawExec(file, QStringLiteral("CREATE TABLE a (x); CREATE TABLE b (y);"));
    } else if (content == u"good") {
        makeTable(dir.path());
    }
    const QByteArray before = fileHash(file);
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    table.SetIndexFieldNames(order);
    for (const QString &f : declare.split(u';', Qt::SkipEmptyParts))
        table.AddField(f, TFieldType::ftInteger);
    try {
        table.Open();
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // Where the file itself is at fault, the message must lead the user to it and so contain
        // the directory. In the cases "good" and "other" the fault is a field, an index or a table
        // name, and the directory isn't asked for.
        if (content != u"good" && content != u"other")
            QVERIFY2(e.message().contains(dir.path()), qPrintable(e.message()));
    }
    QVERIFY(!table.Active());
    // The file is left as it was, and nothing is made beside it.
    QCOMPARE(fileHash(file), before);
    // SQLite by default creates a database that doesn't exist when it is opened. The count of 0
    // for the missing file shows that the engine prevents this, and the count of 1 in the other
    // cases shows that no journal or other helper file was left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), content == u"none" ? 0 : 1);
}

void TestTables::missingFileMessage_data()
{
    // Every way of reaching a missing table file names it as the user would
    // find it: in the table's directory, or in the working directory when
    // the table names none.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("inWorkingDirectory");
    // Two operations in two places give four rows. The texts are printf formats, with the
    // operation filled in for %s.
    for (const char *op : {"open", "field definitions"}) {
        QTest::addRow("%s, in a directory", op) << QString::fromLatin1(op) << false;
        QTest::addRow("%s, in the working directory", op) << QString::fromLatin1(op) << true;
    }
}

void TestTables::missingFileMessage()
{
    QFETCH(QString, operation);
    QFETCH(bool, inWorkingDirectory);
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The checks return from the test when they fail, so the old working directory is restored by
    // a guard and not by a last line. The guard is declared after the temporary directory and
    // therefore runs first, before that directory is deleted.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(inWorkingDirectory ? QString() : dir.path());
    table.SetTableName(QStringLiteral("FEHLT.DB"));
    // Without a directory the message says "./FEHLT.DB", so the user still sees a place and not a
    // bare file name.
    const QString expected = QStringLiteral("Die Datei '%1/FEHLT.DB' existiert nicht.")
                                 .arg(inWorkingDirectory ? QStringLiteral(".") : dir.path());
    try {
        operation == u"open" ? table.Open() : table.UpdateFieldDefs();
        QFAIL("no error");
    } catch (const EDBEngineError &e) {
        QCOMPARE(e.message(), expected);
    }
}

void TestTables::lockedByAnotherProgram()
{
    QTemporaryDir dir;
    const QString file = makeTable(dir.path());
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    table.Open();

    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
    // An exclusive transaction keeps other connections from both reading and writing until it
    // ends. It stands for another program in the middle of a long write.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    table.Append();
    table.FieldByName(QStringLiteral("Nr"))->SetAsInteger(40);
    try {
        table.Post();
        QFAIL("no error");
    } catch (const EDBEngineError &e) {
        QCOMPARE(e.message(), DbMessages::CheckbookLocked());
    }
    // A lock is a passing fault, so nothing typed may be lost by it: the record is still being
    // inserted with Nr 40, and the same Post works once the lock is gone.
    QCOMPARE(table.State(), TDataSetState::dsInsert);
    QCOMPARE(table.FieldByName(QStringLiteral("Nr"))->AsInteger(), 40);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    table.Post();
    QCOMPARE(rawRows(file, QStringLiteral("SELECT count(*) FROM T")), QStringList{QStringLiteral("4")});
}

void TestTables::queryBasics()
{
    QTemporaryDir dir;
    makeTable(dir.path());
    TTable master(QStringLiteral("Master"));
    master.SetDatabaseName(dir.path());
    master.SetTableName(QStringLiteral("T.DB"));
    master.SetIndexFieldNames(QStringLiteral("Nr"));
    TDataSource masterSource;
    masterSource.SetDataSet(&master);

    TQuery detail(QStringLiteral("Detail"));
    // The directory has a slash at its end here and none for the master. Both spellings must lead
    // to the same table file.
    detail.SetDatabaseName(dir.path() + u'/');
    detail.SetSQL({QStringLiteral("SELECT Name, Nr * 2 AS Doppelt"), QStringLiteral("FROM t"),
                   QStringLiteral("WHERE Nr = :Nr")});
    // The parameter :Nr has no value of its own, so it is filled from the field of the same name
    // in the master's current record. The query runs again when that record changes.
    detail.SetDataSource(&masterSource);
    QCOMPARE(detail.ParamNames(), QStringList{QStringLiteral("Nr")});
    master.Open();
    detail.Open();
    QCOMPARE(detail.RecordCount(), 1);
    QCOMPARE(detail.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("c"));
    QCOMPARE(detail.FieldByName(QStringLiteral("Doppelt"))->AsInteger(), 20);
    QVERIFY(!detail.CanModify());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, detail.Edit());

    master.Next();
    QCOMPARE(detail.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("b"));
    // Typing into the master does not run it again; saving does.
    master.Edit();
    master.FieldByName(QStringLiteral("Nr"))->SetAsInteger(30);
    // The master's field already reads 30 at this point, but the detail still shows the result for
    // the stored 20. Running it for each keystroke would show rows for values that may never be
    // saved.
    QCOMPARE(detail.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("b"));
    master.Post();
    // The save makes the master's record 30 as well, so two rows now match, "b" and "a".
    QCOMPARE(detail.RecordCount(), 2);
    // Its own value wins over the master's.
    detail.SetParam(QStringLiteral("nr"), 10);
    // The master is on 30, and yet the result is the row for 10. The parameter was set as "nr", so
    // its name is matched without regard to case.
    detail.Close();
    detail.Open();
    QCOMPARE(detail.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("c"));
    // An empty master gives an empty parameter and an empty result.
    detail.ClearParam(QStringLiteral("Nr"));
    rawExec(dir.filePath(QStringLiteral("T.DB")), QStringLiteral("DELETE FROM T"));
    // The master's refresh finds no record and runs the detail again by itself. The detail stays
    // open with no rows, so controls bound to it go empty without an error.
    master.Refresh();
    QVERIFY(detail.Active());
    QCOMPARE(detail.RecordCount(), 0);
    // Setting the text closes the query.
    detail.SetSQL({QStringLiteral("SELECT 1")});
    QVERIFY(!detail.Active());
}

void TestTables::queryErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    QTest::newRow("a table whose file is missing")
        << "SELECT * FROM Fehlt" << "Die Tabelle 'Fehlt' gibt es nicht: die Datei '%1/FEHLT.DB' fehlt.";
    QTest::newRow("a table file that holds no such table")
        << "SELECT * FROM Leer" << "Die Datei '%1/LEER.DB' enthält keine Tabelle 'Leer'.";
    // The last part of the message is SQLite's own English text, passed on behind the engine's
    // German one.
    QTest::newRow("a text that is no SQL")
        << "SELECT * FROM T WHERE Nr=" << "Die SQL-Anweisung kann nicht ausgeführt werden: incomplete input";
    QTest::newRow("a statement that writes")
        << "DELETE FROM T" << "Die SQL-Anweisung der Datenmenge 'Q' darf die Tabellen nur lesen.";
    // SQLite prepares one statement at a time and leaves the rest of the text over. The second
    // command must lead to an error and not be dropped silently, and it must not run.
    QTest::newRow("two statements")
        << "SELECT 1; DELETE FROM T" << "Die SQL-Anweisung der Datenmenge 'Q' enthält mehr als einen Befehl.";
    QTest::newRow("a parameter without value") << "SELECT * FROM T WHERE Nr = :Nr" << "Kein Wert für Parameter 'Nr'";
    // By default SQLite takes a double-quoted word that names no column as a text constant, which
    // would turn a misspelt column into a comparison that quietly finds something else. Here the
    // same text has to fail as an unknown column.
    QTest::newRow("a double-quoted text is a name, not a constant")
        << "SELECT * FROM T WHERE Name = \"a\"" << "Die SQL-Anweisung kann nicht ausgeführt werden: no such column: a";
}

void TestTables::queryErrors()
{
    QFETCH(QString, sql);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString file = makeTable(dir.path());
    rawExec(dir.filePath(QStringLiteral("LEER.DB")), QStringLiteral("CREATE TABLE Anders (x)"));
    TQuery query(QStringLiteral("Q"));
    query.SetDatabaseName(dir.path());
    query.SetSQL({sql});
    try {
        query.Open();
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        // The directory is put in only where the message has a place for it, because QString::arg
        // warns when there is none.
        QCOMPARE(e.message(), message.contains(QStringLiteral("%1")) ? message.arg(dir.path()) : message);
    }
    QVERIFY(!query.Active());
    // All three rows are still there, which matters for the two cases whose text contains a
    // DELETE.
    QCOMPARE(rawRows(file, QStringLiteral("SELECT count(*) FROM T")), QStringList{QStringLiteral("3")});
}

void TestTables::queryReusesUnchangedResult()
{
    QTemporaryDir dir;
    const QString file = makeTable(dir.path());
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    TDataSource source;
    source.SetDataSet(&table);
    TQuery sum(QStringLiteral("Sum"));
    sum.SetDatabaseName(dir.path());
    sum.SetSQL({QStringLiteral("SELECT SUM(Nr) AS S FROM T")});
    // The text has no parameter, so the master's position can't influence the sum. It is linked
    // all the same, and each move of the master is therefore a reason to look whether it must run.
    sum.SetDataSource(&source);
    QStringList log;
    TDataSource sumSource;
    sumSource.SetDataSet(&sum);
    // This link listens to the query and not to the table, so the log shows what a control bound
    // to the sum would hear.
    LogLink link(log);
    link.SetDataSource(&sumSource);
    table.Open();
    sum.Open();
    QCOMPARE(sum.ExecutionCount(), 1);
    log.clear();

    // Moves: the result is provably the same, the SQL does not run, and the
    // listeners hear of the run all the same.
    table.Next();
    table.Next();
    QCOMPARE(sum.ExecutionCount(), 1);
    QCOMPARE(log.join(u' '), QStringLiteral("changed changed"));
    QCOMPARE(sum.FieldByName(QStringLiteral("S"))->AsInteger(), 60);
    // Our own save changes the file: the SQL runs.
    table.Edit();
    table.FieldByName(QStringLiteral("Nr"))->SetAsInteger(31);
    // The two moves led to record 30, which becomes 31, so the sum goes from 60 to 61.
    table.Post();
    QCOMPARE(sum.FieldByName(QStringLiteral("S"))->AsInteger(), 61);
    // The count after the save is noted and not fixed to a number, since what matters from here on
    // is that the next change costs exactly one more run.
    const int afterPost = sum.ExecutionCount();
    // Another program's write is seen too.
    rawExec(file, QStringLiteral("UPDATE T SET Nr = 11 WHERE Nr = 10"));
    // Writing from outside runs nothing by itself; the next move is the occasion on which the
    // query finds the file changed. The sum is then 11 + 20 + 31 = 62.
    table.First();
    QCOMPARE(sum.FieldByName(QStringLiteral("S"))->AsInteger(), 62);
    QCOMPARE(sum.ExecutionCount(), afterPost + 1);
    // And so is a file that another one replaced.
    const QString other = dir.filePath(QStringLiteral("other.db"));
    rawExec(other, QStringLiteral("CREATE TABLE T (Nr INTEGER, Name VARCHAR(20)); INSERT INTO T VALUES (1000, 'x');"));
    QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()) == 0);
    // Even closing and opening the query could reuse the last result, if the new file were taken
    // for the old one. The sum of 1000 shows that the swap was noticed.
    sum.Close();
    sum.Open();
    QCOMPARE(sum.FieldByName(QStringLiteral("S"))->AsInteger(), 1000);
}

void TestTables::masterRunFailsWhileLocked()
{
    // Another program holds the file longer than the busy timeout while the
    // master moves and starts editing: the master's operation goes through
    // whole, the detail stands empty, the engine's message naming the file
    // comes once the operation is over, and the next change runs it again.
    QTemporaryDir dir;
    const QString file = makeTable(dir.path());
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    table.SetIndexFieldNames(QStringLiteral("Nr"));
    TDataSource source;
    source.SetDataSet(&table);
    TQuery sum(QStringLiteral("Sum"));
    sum.SetDatabaseName(dir.path() + u'/');
    sum.SetSQL({QStringLiteral("SELECT SUM(Nr) AS S FROM T")});
    sum.SetDataSource(&source); // the first link of the source
    QStringList log;
    // The link is attached after the query, so the source tells the query first. If the query's
    // failure broke off the round of notifications, this link's entries would be absent from the
    // log.
    LogLink link(log);
    link.SetDataSource(&source);
    table.AfterEdit = handler(QStringLiteral("AfterEdit"), QString(), log);
    QStringList shown;
    // The sink takes the messages that an application would show to the user. It refers to the
    // local list, so it must be taken off before the list goes out of scope.
    SetErrorSink([&shown](const QString &message) { shown << message; });
    table.Open();
    sum.Open();
    TField *s = sum.FieldByName(QStringLiteral("S"));
    QCOMPARE(s->AsInteger(), 60);

    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    log.clear();
    // Both operations work while the file can't even be read, because the master needs nothing
    // from the file for them. Just the detail query has to read, and it fails.
    table.Next();
    table.Edit();
    // The full sequence up to AfterEdit shows that the failing query didn't cut the operation
    // short at any step.
    QCOMPARE(log.join(u' '), QStringLiteral("scrolled state:edit record AfterEdit"));
    QCOMPARE(table.FieldByName(QStringLiteral("Nr"))->AsInteger(), 20);
    // The query stays open and shows an empty value, and not the 60 from before, which could no
    // longer be vouched for.
    QVERIFY(sum.Active());
    QVERIFY(s->IsNull());
    // The message is held back until the event loop runs. Shown at once, it would come up in the
    // middle of the master's operation, with the master half changed.
    QVERIFY(shown.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(shown, QStringList{QStringLiteral("Die Datei '%1' ist von einem anderen Programm gesperrt.").arg(file)});
    // Opened outright, a query fails at once with the same message.
    TQuery fresh(QStringLiteral("Fresh"));
    fresh.SetDatabaseName(dir.path());
    fresh.SetSQL({QStringLiteral("SELECT Name FROM T")});
    try {
        // Here the caller itself asked for the query and can deal with an exception, so the error
        // is thrown directly and doesn't go to the sink.
        fresh.Open();
        QFAIL("no error");
    } catch (const EDBEngineError &e) {
        QCOMPARE(e.message(), shown.value(0));
    }

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Cancelling is the next change of the master and makes the query run again. Nothing was
    // saved, so the sum is 60 as before.
    table.Cancel();
    QCOMPARE(s->AsInteger(), 60);
    QCoreApplication::processEvents();
    // The successful run adds no message, and the first one is not repeated.
    QCOMPARE(shown.size(), 1);
    SetErrorSink(nullptr);
}

void TestTables::disabledControls()
{
    // A loop over all records (printing) tells the controls and the detail
    // queries nothing until it is done; then they hear of it once.
    QTemporaryDir dir;
    makeTable(dir.path());
    TTable table(QStringLiteral("Tbl"));
    table.SetDatabaseName(dir.path());
    table.SetTableName(QStringLiteral("T.DB"));
    table.SetIndexFieldNames(QStringLiteral("Nr"));
    TDataSource source;
    source.SetDataSet(&table);
    TQuery detail(QStringLiteral("Detail"));
    detail.SetDatabaseName(dir.path());
    detail.SetSQL({QStringLiteral("SELECT Name FROM T WHERE Nr = :Nr")});
    detail.SetDataSource(&source);
    QStringList log;
    LogLink link(log);
    link.SetDataSource(&source);
    table.Open();
    detail.Open();
    log.clear();
    // The calls are counted: two here need two EnableControls before anything is told.
    table.DisableControls();
    table.DisableControls();
    for (table.First(); !table.Eof(); table.Next()) {
    }
    // One of the two calls is still open, so the log is empty and the detail still belongs to
    // record 10, with the name "c", although the loop has gone on to 30.
    table.EnableControls();
    QVERIFY(log.isEmpty());
    QCOMPARE(detail.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("c"));
    // The last call brings one "changed" for the whole loop, and the detail runs for the record on
    // which the loop ended, 30, with the name "a".
    table.EnableControls();
    QCOMPARE(log.join(u' '), QStringLiteral("changed"));
    QCOMPARE(detail.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("a"));
}

// The tests need no window system, but they do need an application object, since one of them runs
// the event loop to have a held-back message delivered.
QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
