// SPDX-License-Identifier: GPL-3.0-or-later
// The checkbook: the thirteen datasets of the five windows that read the two
// tables of a checkbook directory, their data sources and master links, and
// the binding of all of them to one directory; beside them the chart's
// datasets, bound with them but opened only while the chart is shown. The
// windows own nothing of this; each takes a reference to its part
// (Hauptfenster, ScheckListe, TSummen, ScheckArt, Diagramm) and hangs its
// handlers on the events.
#pragma once

#include "tables/changemonitor.h"
#include "tables/datasource.h"
#include "tables/query.h"
#include "tables/table.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

// The largest amount a check may be given in the register, either sign.
inline constexpr double MaxAmount = 1e13;

// THauptfenster: the register and its entry row.
struct HauptfensterData {
    HauptfensterData();

    TTable Tbl_Scheck_Art{QStringLiteral("Tbl_Scheck_Art")}; // SCHECKAR.DB, all fields
    TTable Tbl_Scheck{QStringLiteral("Tbl_Scheck")};         // SCHECK.DB, the fields below
    TQuery SQL_Schecks{QStringLiteral("SQL_Schecks")};       // open balance, master Scr_Schecks
    TDataSource Scr_Schecks{QStringLiteral("Scr_Schecks")};
    TDataSource Scr_Scheck_art{QStringLiteral("Scr_Scheck_art")};
    TDataSource Scr_Sql_Schecks{QStringLiteral("Scr_Sql_Schecks")};
    // The spare cursor through which a new checkbook's tables are created.
    TTable New_Tbl{QStringLiteral("New_Tbl")};

    // Field objects of Tbl_Scheck, in the order of the register grid's
    // columns; Konto and Scheck_art are not shown there.
    TField *Tbl_ScheckAusstelldatum;
    TField *Tbl_ScheckSchecknummer;
    TField *Tbl_ScheckVerwendungszweck;
    TField *Tbl_ScheckGebucht;
    TField *Tbl_ScheckArt; // calculated: the type's name (see Checkbook::ArtText)
    TField *Tbl_ScheckBetrag;
    TField *Tbl_ScheckScheck_art;
    TField *Tbl_ScheckBuchdatum;
    TField *Tbl_ScheckKonto;
    // The open balance; empty when no check is open.
    TField *SQL_SchecksSumme;

    // The entry row's lookups, bound with the datasets above and run when
    // asked; each reads through the table's indexes or a bounded part of
    // the table, never the whole register row by row.
    TQuery SQL_Nummer{QStringLiteral("SQL_Nummer")}; // the newest check with a number
    TQuery SQL_Zwecke{QStringLiteral("SQL_Zwecke")}; // recent purposes that begin with a text
    TQuery SQL_Breite{QStringLiteral("SQL_Breite")}; // the largest amount either way, run ahead at the opening
    TField *SQL_NummerAusstelldatum;
    TField *SQL_ZweckeVerwendungszweck;
    TField *SQL_BreiteBetrag;
    TDataSource Scr_Breite{QStringLiteral("Scr_Breite")};
    std::array<TDataSet *, 3> RegisterLookups() { return {&SQL_Nummer, &SQL_Zwecke, &SQL_Breite}; }

    // Whether a stored check has this number, and then the issue date of
    // the newest such check as text (empty for a check without a date).
    std::optional<QString> IssueDateOfNumber(qint32 number);
    // The purposes of this checkbook that begin with prefix (without regard
    // to case), each once, the most recently issued first, at most limit of
    // them; only the newest RecentChecks checks are looked at, so that
    // typing stays quick in a register of any size.
    QStringList PurposesBeginningWith(const QString &prefix, int limit);
    static constexpr int RecentChecks = 20000;
};

// TScheckListe: the overview by check type. Query1 is the master of the
// four others through DataSource1.
struct ScheckListeData {
    ScheckListeData();
    // Closes and opens the five queries in the window's order, as every
    // showing of the window does.
    void Reopen();

    TQuery Query1{QStringLiteral("Query1")};
    TQuery Query2{QStringLiteral("Query2")};
    TQuery SQL_Gesamt{QStringLiteral("SQL_Gesamt")};
    TQuery SQL_Offen{QStringLiteral("SQL_Offen")};
    TQuery SQL_Bezahlt{QStringLiteral("SQL_Bezahlt")};
    TDataSource DataSource1{QStringLiteral("DataSource1")}; // Query1
    TDataSource DataSource2{QStringLiteral("DataSource2")}; // Query2
    TDataSource DataSource3{QStringLiteral("DataSource3")}; // SQL_Gesamt
    TDataSource DataSource4{QStringLiteral("DataSource4")}; // SQL_Offen
    TDataSource DataSource5{QStringLiteral("DataSource5")}; // SQL_Bezahlt

    TField *Query2Schecknummer;
    TField *Query2Ausstelldatum;
    TField *Query2Verwendungszweck;
    TField *Query2Gebucht;
    TField *Query2Betrag;
    TField *SQL_GesamtSumme;
    TField *SQL_OffenSumme;
    TField *SQL_BezahltSumme;
};

// TTSummen: the sums dialog.
struct TSummenData {
    TSummenData();
    // Closes and opens the three sums, open, paid and total, as every
    // showing of the window does.
    void Reopen();

    TQuery SQL_Gesamt{QStringLiteral("SQL_Gesamt")};
    TQuery SQL_Offen{QStringLiteral("SQL_Offen")};
    TQuery SQL_Bezahlt{QStringLiteral("SQL_Bezahlt")};
    TDataSource DataSource1{QStringLiteral("DataSource1")}; // SQL_Offen
    TDataSource DataSource2{QStringLiteral("DataSource2")}; // SQL_Bezahlt
    TDataSource DataSource3{QStringLiteral("DataSource3")}; // SQL_Gesamt

    TField *SQL_OffenSumme1;
    TField *SQL_BezahltSumme2;
    TField *SQL_GesamtSumme3;
};

// TScheckArt: the check type dialog. TSQL has no text of its own; see
// SetInUseQuery.
struct ScheckArtData {
    ScheckArtData();

    TTable TBL_ScheckArt{QStringLiteral("TBL_ScheckArt")};
    TQuery TSQL{QStringLiteral("TSQL")};
    TDataSource Src_ScheckArt{QStringLiteral("Src_ScheckArt")};

    TField *TBL_ScheckArtScheck_art;
    TField *TBL_ScheckArtScheckart;
};

// TDiagramm: the chart of the checks per month. Plain SQL that any server
// runs as it stands: no date functions, and every check is read in one pass
// over the table without a range of dates (a range over most of the table
// would cost a lookup per check); the days are folded into months, and the
// sums before the months shown into the open amount at their start, by the
// caller (store/chartsums.h).
struct DiagrammData {
    DiagrammData();

    // Per check type and issue day: the amount of the checks (Summe) and
    // the part of it that was open at the end of the issue day (Zugang):
    // not booked, or booked on a later day.
    TQuery SQL_Ausstellung{QStringLiteral("SQL_Ausstellung")};
    // Per booking day: the amount of the checks booked on it that were open
    // before it, having been issued on an earlier day.
    TQuery SQL_Buchung{QStringLiteral("SQL_Buchung")};
    // The check types' names.
    TQuery SQL_Arten{QStringLiteral("SQL_Arten")};

    TField *SQL_AusstellungScheck_art;
    TField *SQL_AusstellungAusstelldatum;
    TField *SQL_AusstellungSumme;
    TField *SQL_AusstellungZugang;
    TField *SQL_BuchungBuchdatum;
    TField *SQL_BuchungSumme;
    TField *SQL_ArtenScheck_art;
    TField *SQL_ArtenScheckart;
};

class Checkbook {
    // Receives, on the thread that uses the checkbook, the news that the
    // open balance is computed; made first, so that it goes last.
    QObject m_arrivals;

public:
    Checkbook();
    Checkbook(const Checkbook &) = delete;
    Checkbook &operator=(const Checkbook &) = delete;

    HauptfensterData Hauptfenster;
    ScheckListeData ScheckListe;
    TSummenData TSummen;
    ScheckArtData ScheckArt;
    DiagrammData Diagramm;

    // Datasets 1 to 13, in the order of every step of the binding.
    std::array<TDataSet *, 13> CheckbookDatasets();
    // The chart's datasets: bound with the thirteen, opened by the chart.
    std::array<TDataSet *, 3> ChartDatasets();

    // Closes datasets 1 to 13 in order, then the chart's and the register's
    // lookups; a record being typed is dropped.
    void CloseCheckbookDatasets();
    // Closes all, sets directory (or server connection) on 1 to 13, on the
    // chart's datasets and on the register's lookups, and opens what the
    // main window shows at start: the two type tables, the check table and
    // the open balance, in that order. Then the widest amount (SQL_Breite)
    // for the register's columns starts on a thread of its own and stays
    // closed: the window opens it once RunningAhead() says that it would
    // not wait. The overview's, the sums window's and the chart's queries
    // are bound and opened when their window is shown (it runs them anew at
    // every showing anyway); TSQL stays closed. A failure
    // stops at the failing dataset: the ones before it stay open, it and the
    // ones after it stay closed, and the engine's error reaches the caller.
    //
    // With BalanceOpening::WhenComputed, the open balance, if it is still
    // being summed on its own thread, is opened only when that is done (the
    // main window shows at once, its balance a moment later): BalanceComputed
    // runs then, from the event loop, and is to call OpenBalanceIfDue. Until
    // then the check table's whole order and the widest amount wait (beside
    // the sum, each reading made the other slower); whatever needs the order
    // meanwhile has it read at once.
    enum class BalanceOpening { AtBinding, WhenComputed };
    void BindCheckbook(const QString &directory, BalanceOpening balance = BalanceOpening::AtBinding);
    // Whether dataset is one BindCheckbook opens.
    static bool OpenedAtBinding(size_t position);
    // A head start for the first binding, to directory, that is about to
    // come: the open balance begins to be summed on its own thread (not on
    // a server, and only for a file whose header shows it needs no settling
    // first). Does nothing once a checkbook is bound; never fails.
    void AnticipateBinding(const QString &directory);
    std::function<void()> BalanceComputed;
    // Opens SQL_Schecks if the last binding left it to its sum (and nothing
    // closed the check table since): the engine's error reaches the caller.
    void OpenBalanceIfDue();
    // Whether the open balance is still on its way.
    bool BalancePending() const { return m_balanceDue; }

    // Notices other programs' commits to the checkbook while the program is
    // idle and has the datasets read again (the shell starts it).
    TChangeMonitor Monitor;

    // The name of check type scheckArt for the Art column: the Scheckart of
    // the type record in Tbl_Scheck_Art whose key is scheckArt (a number
    // below 1, taken as 16-bit signed, counts as 1), "unbekannt" when there
    // is none. Moves nothing.
    QString ArtText(int scheckArt) const;

    // Part of creating a checkbook, on New_Tbl (see store/checkbookfiles.h).
    void CreateTableLike(TTable &source, const QString &directory, const QString &fileName);
    void CreateTableLikeWithRows(TTable &source, const QString &directory, const QString &fileName);

private:
    bool m_balanceDue = false;
};

// The type number under which a check of type scheckArt is shown: taken as
// 16-bit signed, and a number below 1 counts as 1.
int ShownScheckArt(int scheckArt);

// Gives TSQL the query that counts the checks of the type in scheckArtField:
// "SELECT * FROM Scheck WHERE Scheck_art=:Scheck_art" with the type's number
// bound as the parameter. A type without a number leaves the parameter
// without value, so opening TSQL fails and nothing is deleted.
void SetInUseQuery(TQuery &query, const TField &scheckArtField);
