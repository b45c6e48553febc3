// SPDX-License-Identifier: GPL-3.0-or-later
// The thirteen datasets of the checkbook with their SQL texts, fields, data
// sources and master links, and their binding to a checkbook directory.
#include "store/checkbook.h"

#include "store/checkbookfiles.h"

#include "tables/dberrors.h"
#include "base/fileio.h"
#include "base/filenames.h"

#include <QFile>
#include <QScopeGuard>

HauptfensterData::HauptfensterData()
{
    Tbl_Scheck_Art.SetTableName(ScheckarFileName());

    Tbl_Scheck.SetTableName(ScheckFileName());
    Tbl_Scheck.SetIndexFieldNames(QStringLiteral("Ausstelldatum"));
    Tbl_ScheckAusstelldatum = Tbl_Scheck.AddField(QStringLiteral("Ausstelldatum"), TFieldType::ftDate);
    Tbl_ScheckSchecknummer = Tbl_Scheck.AddField(QStringLiteral("Schecknummer"), TFieldType::ftInteger);
    Tbl_ScheckVerwendungszweck = Tbl_Scheck.AddField(QStringLiteral("Verwendungszweck"), TFieldType::ftString, 60);
    Tbl_ScheckVerwendungszweck->SetDisplayWidth(25);
    Tbl_ScheckGebucht = Tbl_Scheck.AddField(QStringLiteral("Gebucht"), TFieldType::ftString, 10);
    Tbl_ScheckGebucht->SetDisplayWidth(8);
    Tbl_ScheckArt = Tbl_Scheck.AddCalculatedField(QStringLiteral("Art"), TFieldType::ftString, 40);
    Tbl_ScheckArt->SetDisplayWidth(12);
    Tbl_ScheckBetrag = Tbl_Scheck.AddField(QStringLiteral("Betrag"), TFieldType::ftCurrency);
    // Amounts beyond ten trillion are typing errors, and beyond them a
    // double no longer holds every cent.
    Tbl_ScheckBetrag->SetRange(-MaxAmount, MaxAmount);
    Tbl_ScheckScheck_art = Tbl_Scheck.AddField(QStringLiteral("Scheck_art"), TFieldType::ftInteger);
    Tbl_ScheckScheck_art->SetVisible(false);
    Tbl_ScheckBuchdatum = Tbl_Scheck.AddField(QStringLiteral("Buchdatum"), TFieldType::ftDate);
    Tbl_ScheckKonto = Tbl_Scheck.AddField(QStringLiteral("Konto"), TFieldType::ftInteger);
    Tbl_ScheckKonto->SetVisible(false);

    // No parameter: the link to Scr_Schecks only makes the sum follow every
    // change of the check table's current record.
    SQL_Schecks.SetSQL({QStringLiteral("SELECT SUM(Betrag) As Summe"), QStringLiteral("FROM Scheck"),
                        QStringLiteral("WHERE Gebucht='Nein'"), QString()});
    SQL_SchecksSumme = SQL_Schecks.AddField(QStringLiteral("Summe"), TFieldType::ftCurrency);

    // Other checks with a number, through the number's index.
    SQL_Nummer.SetSQL({QStringLiteral("SELECT Ausstelldatum FROM Scheck"),
                       QStringLiteral("WHERE Schecknummer = :Schecknummer"),
                       QStringLiteral("ORDER BY Ausstelldatum DESC"), QStringLiteral("LIMIT 1")});
    SQL_NummerAusstelldatum = SQL_Nummer.AddField(QStringLiteral("Ausstelldatum"), TFieldType::ftDate);
    // Earlier purposes: the newest checks through the date's index, then
    // the purposes among them that begin with the typed text, compared in
    // lower case (the pattern comes lowered, its wildcards escaped).
    SQL_Zwecke.SetSQL({QStringLiteral("SELECT Verwendungszweck FROM"),
                       QStringLiteral("  (SELECT Verwendungszweck, Ausstelldatum FROM Scheck"),
                       QStringLiteral("   ORDER BY Ausstelldatum DESC LIMIT %1) AS Neueste").arg(RecentChecks),
                       QStringLiteral("WHERE lower(Verwendungszweck) LIKE :Anfang ESCAPE '\\'"),
                       QStringLiteral("GROUP BY Verwendungszweck"),
                       QStringLiteral("ORDER BY max(Ausstelldatum) DESC, Verwendungszweck"),
                       QStringLiteral("LIMIT :Anzahl")});
    SQL_ZweckeVerwendungszweck = SQL_Zwecke.AddField(QStringLiteral("Verwendungszweck"), TFieldType::ftString, 60);
    // The widest amount of the checkbook when it is opened: one pass over
    // the amounts, on a thread of its own once the binding is done, which
    // nothing at the start waits for (the window opens the query when the
    // pass is over). The register widens its columns for the checks saved
    // later itself; only another program's commits need the pass again.
    SQL_Breite.SetSQL({QStringLiteral("SELECT max(abs(Betrag)) AS Betrag FROM Scheck")});
    SQL_BreiteBetrag = SQL_Breite.AddField(QStringLiteral("Betrag"), TFieldType::ftCurrency);
    Scr_Breite.SetDataSet(&SQL_Breite);

    Scr_Schecks.SetDataSet(&Tbl_Scheck);
    Scr_Scheck_art.SetDataSet(&Tbl_Scheck_Art);
    Scr_Sql_Schecks.SetDataSet(&SQL_Schecks);
    SQL_Schecks.SetDataSource(&Scr_Schecks);
}

ScheckListeData::ScheckListeData()
{
    // The types by number and the checks of a type by issue date, then
    // number: a stable order in both grids of the overview.
    Query1.SetSQL({QStringLiteral("Select"), QStringLiteral("  scheckar.\"Scheck_art\","),
                   QStringLiteral("  scheckar.\"Scheckart\""), QStringLiteral("From scheckar"),
                   QStringLiteral("As scheckar"), QStringLiteral("Order By scheckar.\"Scheck_art\"")});
    Query2.SetSQL({QStringLiteral("Select"), QStringLiteral("  scheck.\"Schecknummer\","), QStringLiteral("  "),
                   QStringLiteral("  scheck.\"Ausstelldatum\","), QStringLiteral("  scheck.\"Verwendungszweck\","),
                   QStringLiteral("  scheck.\"Gebucht\","), QStringLiteral("  scheck.\"Betrag\""),
                   QStringLiteral("From Scheck As scheck"), QStringLiteral("Where  scheck.Scheck_art =:Scheck_art"),
                   // The date as text sorts the same; it keeps the planner
                   // from walking the date index with a lookup per check
                   // instead of one pass and a sort, three times faster.
                   QStringLiteral("Order By scheck.\"Ausstelldatum\" || '', scheck.\"Schecknummer\""), QString()});
    Query2Schecknummer = Query2.AddField(QStringLiteral("Schecknummer"), TFieldType::ftInteger);
    Query2Ausstelldatum = Query2.AddField(QStringLiteral("Ausstelldatum"), TFieldType::ftDate);
    Query2Verwendungszweck = Query2.AddField(QStringLiteral("Verwendungszweck"), TFieldType::ftString, 60);
    Query2Verwendungszweck->SetDisplayWidth(25);
    Query2Gebucht = Query2.AddField(QStringLiteral("Gebucht"), TFieldType::ftString, 10);
    Query2Betrag = Query2.AddField(QStringLiteral("Betrag"), TFieldType::ftCurrency);

    SQL_Gesamt.SetSQL({QStringLiteral("SELECT SUM(Betrag) As Summe"), QStringLiteral("FROM Scheck"),
                       QStringLiteral("Where  scheck.Scheck_art =:Scheck_art"), QString()});
    SQL_Offen.SetSQL({QStringLiteral("SELECT SUM(Betrag) As Summe"), QStringLiteral("FROM Scheck"),
                      QStringLiteral("Where  scheck.Scheck_art =:Scheck_art AND  Gebucht='Nein'"), QString()});
    SQL_Bezahlt.SetSQL({QStringLiteral("SELECT SUM(Betrag) As Summe"), QStringLiteral("FROM Scheck"),
                        QStringLiteral("Where  scheck.Scheck_art =:Scheck_art AND  Gebucht='Ja'")});
    SQL_GesamtSumme = SQL_Gesamt.AddField(QStringLiteral("Summe"), TFieldType::ftCurrency);
    SQL_OffenSumme = SQL_Offen.AddField(QStringLiteral("Summe"), TFieldType::ftCurrency);
    SQL_BezahltSumme = SQL_Bezahlt.AddField(QStringLiteral("Summe"), TFieldType::ftCurrency);

    DataSource1.SetDataSet(&Query1);
    DataSource2.SetDataSet(&Query2);
    DataSource3.SetDataSet(&SQL_Gesamt);
    DataSource4.SetDataSet(&SQL_Offen);
    DataSource5.SetDataSet(&SQL_Bezahlt);
    Query2.SetDataSource(&DataSource1);
    SQL_Gesamt.SetDataSource(&DataSource1);
    SQL_Offen.SetDataSource(&DataSource1);
    SQL_Bezahlt.SetDataSource(&DataSource1);
}

std::optional<QString> HauptfensterData::IssueDateOfNumber(qint32 number)
{
    SQL_Nummer.Close();
    SQL_Nummer.SetParam(QStringLiteral("Schecknummer"), number);
    SQL_Nummer.Open();
    std::optional<QString> date;
    if (!SQL_Nummer.IsEmpty())
        date = SQL_NummerAusstelldatum->AsString();
    SQL_Nummer.Close();
    return date;
}

QStringList HauptfensterData::PurposesBeginningWith(const QString &prefix, int limit)
{
    QString pattern = prefix.toLower();
    pattern.replace(u'\\', QStringLiteral("\\\\"));
    pattern.replace(u'%', QStringLiteral("\\%"));
    pattern.replace(u'_', QStringLiteral("\\_"));
    SQL_Zwecke.Close();
    SQL_Zwecke.SetParam(QStringLiteral("Anfang"), QString(pattern + u'%'));
    SQL_Zwecke.SetParam(QStringLiteral("Anzahl"), limit);
    SQL_Zwecke.Open();
    QStringList purposes;
    for (int row = 0; row < SQL_Zwecke.RowCount(); ++row)
        purposes << SQL_Zwecke.RowText(row, SQL_ZweckeVerwendungszweck, false);
    SQL_Zwecke.Close();
    return purposes;
}

void ScheckListeData::Reopen()
{
    Query1.Close();
    Query2.Close();
    SQL_Gesamt.Close();
    SQL_Offen.Close();
    SQL_Bezahlt.Close();
    Query1.Open();
    Query2.Open();
    SQL_Gesamt.Open();
    SQL_Offen.Open();
    SQL_Bezahlt.Open();
}

void TSummenData::Reopen()
{
    SQL_Offen.Close();
    SQL_Bezahlt.Close();
    SQL_Gesamt.Close();
    SQL_Offen.Open();
    SQL_Bezahlt.Open();
    SQL_Gesamt.Open();
}

TSummenData::TSummenData()
{
    SQL_Offen.SetSQL({QStringLiteral("SELECT SUM(Betrag) As Summe1"), QStringLiteral("FROM Scheck"),
                      QStringLiteral("Where  Gebucht='Nein'"), QString()});
    SQL_Bezahlt.SetSQL({QStringLiteral("SELECT SUM(Betrag) As Summe2"), QStringLiteral("FROM Scheck"),
                        QStringLiteral("Where  Gebucht='Ja'")});
    SQL_Gesamt.SetSQL({QStringLiteral("SELECT SUM(Betrag) As Summe3"), QStringLiteral("FROM Scheck")});
    SQL_OffenSumme1 = SQL_Offen.AddField(QStringLiteral("Summe1"), TFieldType::ftCurrency);
    SQL_BezahltSumme2 = SQL_Bezahlt.AddField(QStringLiteral("Summe2"), TFieldType::ftCurrency);
    SQL_GesamtSumme3 = SQL_Gesamt.AddField(QStringLiteral("Summe3"), TFieldType::ftCurrency);
    DataSource1.SetDataSet(&SQL_Offen);
    DataSource2.SetDataSet(&SQL_Bezahlt);
    DataSource3.SetDataSet(&SQL_Gesamt);
}

ScheckArtData::ScheckArtData()
{
    TBL_ScheckArt.SetTableName(ScheckarFileName());
    TBL_ScheckArtScheck_art = TBL_ScheckArt.AddField(QStringLiteral("Scheck_art"), TFieldType::ftInteger);
    TBL_ScheckArtScheck_art->SetVisible(false);
    TBL_ScheckArtScheckart = TBL_ScheckArt.AddField(QStringLiteral("Scheckart"), TFieldType::ftString, 40);
    TBL_ScheckArtScheckart->SetDisplayWidth(20);
    Src_ScheckArt.SetDataSet(&TBL_ScheckArt);
}

DiagrammData::DiagrammData()
{
    SQL_Ausstellung.SetSQL({QStringLiteral("SELECT Scheck_art, Ausstelldatum, SUM(Betrag) As Summe,"),
                            QStringLiteral("  SUM(CASE WHEN Gebucht = 'Nein' OR (Gebucht = 'Ja' AND Buchdatum > Ausstelldatum)"),
                            QStringLiteral("      THEN Betrag ELSE 0 END) As Zugang"),
                            QStringLiteral("FROM Scheck"),
                            QStringLiteral("GROUP BY Scheck_art, Ausstelldatum")});
    SQL_AusstellungScheck_art = SQL_Ausstellung.AddField(QStringLiteral("Scheck_art"), TFieldType::ftInteger);
    SQL_AusstellungAusstelldatum = SQL_Ausstellung.AddField(QStringLiteral("Ausstelldatum"), TFieldType::ftDate);
    SQL_AusstellungSumme = SQL_Ausstellung.AddField(QStringLiteral("Summe"), TFieldType::ftCurrency);
    SQL_AusstellungZugang = SQL_Ausstellung.AddField(QStringLiteral("Zugang"), TFieldType::ftCurrency);

    SQL_Buchung.SetSQL({QStringLiteral("SELECT Buchdatum, SUM(Betrag) As Summe"), QStringLiteral("FROM Scheck"),
                        QStringLiteral("WHERE Gebucht = 'Ja' AND Ausstelldatum < Buchdatum"),
                        QStringLiteral("GROUP BY Buchdatum")});
    SQL_BuchungBuchdatum = SQL_Buchung.AddField(QStringLiteral("Buchdatum"), TFieldType::ftDate);
    SQL_BuchungSumme = SQL_Buchung.AddField(QStringLiteral("Summe"), TFieldType::ftCurrency);

    SQL_Arten.SetSQL({QStringLiteral("SELECT Scheck_art, Scheckart"), QStringLiteral("FROM Scheckar")});
    SQL_ArtenScheck_art = SQL_Arten.AddField(QStringLiteral("Scheck_art"), TFieldType::ftInteger);
    SQL_ArtenScheckart = SQL_Arten.AddField(QStringLiteral("Scheckart"), TFieldType::ftString, 40);
}

Checkbook::Checkbook()
{
    // The open balance sums every check: it is computed while the check
    // table reads its order, once the table's file is open and settled (a
    // file another program left in WAL mode is switched first).
    Hauptfenster.Tbl_Scheck.OnConnected = [this] { Hauptfenster.SQL_Schecks.RunAhead(); };
    Hauptfenster.SQL_Schecks.OnRunAheadDone = [this] {
        QMetaObject::invokeMethod(
            &m_arrivals,
            [this] {
                if (m_balanceDue && BalanceComputed)
                    BalanceComputed();
            },
            Qt::QueuedConnection);
    };
    Hauptfenster.Tbl_Scheck.ConflictMessage = QStringLiteral(
        "Der Scheck wurde inzwischen in einem anderen Programm geändert oder gelöscht. Die Liste zeigt jetzt den "
        "gespeicherten Stand.");
    const QString typeConflict = QStringLiteral("Die Scheckart wurde inzwischen in einem anderen Programm geändert oder "
                                                "gelöscht. Die Liste zeigt jetzt den gespeicherten Stand.");
    // A check's row id may go to a new check once it is deleted; its number
    // tells whether the row found after a refused save is still that check.
    Hauptfenster.Tbl_Scheck.IdentityFields = QStringLiteral("Schecknummer");
    Hauptfenster.Tbl_Scheck_Art.ConflictMessage = typeConflict;
    ScheckArt.TBL_ScheckArt.ConflictMessage = typeConflict;
    // Tables first: a query that its master has read again is current.
    for (TDataSet *dataSet : {static_cast<TDataSet *>(&Hauptfenster.Tbl_Scheck_Art),
                              static_cast<TDataSet *>(&Hauptfenster.Tbl_Scheck),
                              static_cast<TDataSet *>(&ScheckArt.TBL_ScheckArt)})
        Monitor.Watch(dataSet);
    for (TDataSet *dataSet : CheckbookDatasets()) {
        if (dynamic_cast<TQuery *>(dataSet))
            Monitor.Watch(dataSet);
    }

    // The Art column's text; the main window may hang its own handler here.
    // A type number that is no integer (a file written by another program)
    // is an unknown type: the grid paints this text and cannot show an error.
    Hauptfenster.Tbl_ScheckArt->OnGetText = [this](TField &, QString &text, bool) {
        try {
            text = ArtText(Hauptfenster.Tbl_ScheckScheck_art->AsInteger());
        } catch (const EDatabaseError &) {
            text = QStringLiteral("unbekannt");
        }
    };
}

std::array<TDataSet *, 13> Checkbook::CheckbookDatasets()
{
    return {&Hauptfenster.Tbl_Scheck_Art, &Hauptfenster.Tbl_Scheck, &Hauptfenster.SQL_Schecks,
            &ScheckListe.Query1,          &ScheckListe.Query2,      &ScheckListe.SQL_Gesamt,
            &ScheckListe.SQL_Offen,       &ScheckListe.SQL_Bezahlt, &TSummen.SQL_Gesamt,
            &TSummen.SQL_Offen,           &TSummen.SQL_Bezahlt,     &ScheckArt.TBL_ScheckArt,
            &ScheckArt.TSQL};
}

std::array<TDataSet *, 3> Checkbook::ChartDatasets()
{
    return {&Diagramm.SQL_Ausstellung, &Diagramm.SQL_Buchung, &Diagramm.SQL_Arten};
}

void Checkbook::CloseCheckbookDatasets()
{
    m_balanceDue = false;
    for (TDataSet *dataSet : CheckbookDatasets())
        dataSet->Close();
    for (TDataSet *dataSet : ChartDatasets())
        dataSet->Close();
    for (TDataSet *dataSet : Hauptfenster.RegisterLookups())
        dataSet->Close();
}

bool Checkbook::OpenedAtBinding(size_t position)
{
    // Tbl_Scheck_Art, Tbl_Scheck, SQL_Schecks and TBL_ScheckArt.
    return position <= 2 || position == 11;
}

namespace {

// The name every dataset of the checkbook at directory is bound to.
QString BindingName(const QString &directory)
{
    const bool directoryName = !IsServerLocation(directory) && !directory.isEmpty() && !directory.endsWith(u'/');
    return directoryName ? directory + u'/' : directory;
}

// Whether file is an SQLite database in rollback-journal mode, one that a
// read may begin on before the table engine has opened it (a file another
// program left in WAL mode is switched by the engine first).
bool ReadyToRead(const QString &file)
{
    if (file.isEmpty() || KindOfFile(file) != FileKind::Regular)
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = in.read(20);
    return head.size() == 20 && head.startsWith(QByteArrayLiteral("SQLite format 3")) && head[18] == 1
        && head[19] == 1;
}

} // namespace

void Checkbook::AnticipateBinding(const QString &directory)
{
    TQuery &balance = Hauptfenster.SQL_Schecks;
    if (IsServerLocation(directory) || directory.isEmpty() || Hauptfenster.Tbl_Scheck.Active() || balance.Active())
        return;
    try {
        if (!ReadyToRead(FindFileNoCase(directory, QStringLiteral("Scheck.DB"))))
            return;
        balance.SetDatabaseName(BindingName(directory));
        balance.RunAhead();
    } catch (const std::exception &) {
        // Only a head start: the binding meets whatever failed here.
    }
}

void Checkbook::BindCheckbook(const QString &directory, BalanceOpening balance)
{
    CloseCheckbookDatasets();
    const QString name = BindingName(directory);
    const auto dataSets = CheckbookDatasets();
    for (TDataSet *dataSet : dataSets)
        dataSet->SetDatabaseName(name);
    // The chart opens its own when it is shown; a checkbook without it
    // shown reads nothing for it.
    for (TDataSet *dataSet : ChartDatasets())
        dataSet->SetDatabaseName(name);
    for (TDataSet *dataSet : Hauptfenster.RegisterLookups())
        dataSet->SetDatabaseName(name);
    // While the open balance is summed, the check table's whole order waits:
    // the two readings side by side took longer each than one after the
    // other.
    const bool balanceLater = balance == BalanceOpening::WhenComputed && BalanceComputed;
    Hauptfenster.Tbl_Scheck.ReadOrderLater = balanceLater;
    const auto readOrder = qScopeGuard([this] {
        Hauptfenster.Tbl_Scheck.ReadOrderLater = false;
        if (!m_balanceDue)
            Hauptfenster.Tbl_Scheck.StartReadingOrder();
    });
    for (size_t i = 0; i < dataSets.size(); ++i) {
        if (!OpenedAtBinding(i))
            continue;
        if (dataSets[i] == &Hauptfenster.SQL_Schecks && balanceLater && Hauptfenster.SQL_Schecks.RunningAhead()) {
            m_balanceDue = true;
            continue;
        }
        dataSets[i]->Open();
    }
    // Only after the open balance's pass, for which the start waits: beside
    // it, it made that pass take twice as long.
    if (!m_balanceDue)
        Hauptfenster.SQL_Breite.RunAhead();
}

void Checkbook::OpenBalanceIfDue()
{
    if (!m_balanceDue)
        return;
    m_balanceDue = false;
    if (!Hauptfenster.Tbl_Scheck.Active())
        return;
    Hauptfenster.Tbl_Scheck.StartReadingOrder();
    // The widest amount follows, whether the balance opens or fails.
    try {
        Hauptfenster.SQL_Schecks.Open();
    } catch (...) {
        Hauptfenster.SQL_Breite.RunAhead();
        throw;
    }
    Hauptfenster.SQL_Breite.RunAhead();
}

int ShownScheckArt(int scheckArt)
{
    const int number = static_cast<qint16>(scheckArt);
    return number < 1 ? 1 : number;
}

QString Checkbook::ArtText(int scheckArt) const
{
    const int number = ShownScheckArt(scheckArt);
    const QVariant name = Hauptfenster.Tbl_Scheck_Art.LookupKey(number, QStringLiteral("Scheckart"));
    if (!name.isValid())
        return QStringLiteral("unbekannt");
    return name.toString();
}

void Checkbook::CreateTableLike(TTable &source, const QString &directory, const QString &fileName)
{
    ::CreateTableLike(Hauptfenster.New_Tbl, source, directory, fileName);
}

void Checkbook::CreateTableLikeWithRows(TTable &source, const QString &directory, const QString &fileName)
{
    ::CreateTableLikeWithRows(Hauptfenster.New_Tbl, source, directory, fileName);
}

void SetInUseQuery(TQuery &query, const TField &scheckArtField)
{
    query.SetSQL({QStringLiteral("SELECT * FROM Scheck WHERE Scheck_art=:Scheck_art")});
    if (scheckArtField.IsNull())
        query.ClearParam(QStringLiteral("Scheck_art"));
    else
        query.SetParam(QStringLiteral("Scheck_art"), scheckArtField.AsInteger());
}
