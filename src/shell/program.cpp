// SPDX-License-Identifier: GPL-3.0-or-later
// Creating the windows in the program's order and connecting them.
#include "shell/program.h"

#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dblookupcombo.h"
#include "boundwidgets/dbnavigator.h"
#include "boundwidgets/dbtext.h"
#include "dateedit/dateedit.h"
#include "printing/checkfields.h"
#include "printing/druckerausgabe.h"
#include "register/buchen.h"
#include "register/checksaverules.h"
#include "reportlib/designer.h"
#include "reportlib/reportlib.h"
#include "register/entryrow.h"
#include "register/registersearch.h"
#include "reports/scheckart.h"
#include "reports/scheckliste.h"
#include "reports/tsummen.h"
#include "shell/aboutbox.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/buchauswahl.h"
#include "shell/checkbookcommands.h"
#include "shell/umwandlung.h"
#include "base/filenames.h"
#include "legacy/csvexport.h"
#include "store/checkbook.h"
#include "ui/errorreport.h"
#include "base/errorsink.h"

#include <algorithm>

#include <QFileDialog>

#include <QHBoxLayout>

namespace {

// The register grid's columns: the check record's fields as the grid shows
// them; the type number and the account stay hidden.
const QStringList GridColumns = {
    QStringLiteral("Ausstelldatum"), QStringLiteral("Schecknummer"), QStringLiteral("Verwendungszweck"),
    QStringLiteral("Gebucht"),       QStringLiteral("Art"),          QStringLiteral("Betrag"),
    QStringLiteral("Buchdatum"),
};

void placeInto(QWidget *box, QWidget *child)
{
    QLayout *layout = box->layout();
    if (!layout) {
        layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(child);
}

} // namespace

TalveroProgram::TalveroProgram() : Book(std::make_unique<Checkbook>())
{
    Hauptfenster = std::make_unique<THauptfenster>();
    THauptfenster *main = Hauptfenster.get();
    // The main window's report component: the check fields and the designer.
    reportlib::InstallListDesigner();
    ReportLib1 = std::make_unique<TReportLib>(main);
    SetUpReportLib(*ReportLib1);
    ScheckListe = new TScheckListe(Book->ScheckListe, main);
    ScheckArt = new TScheckArt(Book->ScheckArt, main);
    ScheckArt->ShowMessage = [](const QString &text) { ShowMessage(text); };
    AboutBox = new TAboutBox(main);
    main->AboutBox = AboutBox;
    TSummen = new TTSummen(Book->TSummen, main);
    Buchauswahl = new TBuchauswahl(main);
    Druckerausgabe = new TDruckerausgabe(*Book, *ReportLib1, [main] { return main->appState().programDirectory; }, main);
    Buchen = new TBuchen(Book->Hauptfenster, main);
    Commands = std::make_unique<CheckbookCommands>(*Book, *main, *Buchauswahl);

    placeRegister();
    placeSearch();
    wireCommands();
    watchOtherPrograms();
}

TalveroProgram::~TalveroProgram()
{
    // The windows go first: their controls are linked to the datasets. The
    // main window's report component closes its job before its window goes.
    ReportLib1.reset();
    Hauptfenster.reset();
}

bool TalveroProgram::HasReportJobs() const
{
    return ReportLib1->hJob() >= 0 && Druckerausgabe->ReportLib1->hJob() >= 0;
}

void TalveroProgram::placeRegister()
{
    THauptfenster *main = Hauptfenster.get();
    HauptfensterData &data = Book->Hauptfenster;

    DBGrid1 = new TDBGrid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetColumns(GridColumns);
    DBGrid1->SetDataSource(&data.Scr_Schecks);
    main->PlaceGrid(DBGrid1);

    DBNavigator1 = new TDBNavigator;
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->SetVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                     TNavigateBtn::nbLast});
    DBNavigator1->SetDataSource(&data.Scr_Schecks);
    placeInto(main->DBNavigator1Box, DBNavigator1);

    DBNavigator2 = new TDBNavigator;
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->SetVisibleButtons({TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbPost,
                                     TNavigateBtn::nbCancel, TNavigateBtn::nbRefresh});
    DBNavigator2->SetDataSource(&data.Scr_Schecks);
    placeInto(main->DBNavigator2Box, DBNavigator2);

    EntryRow = new TEntryRow(*Book);
    placeInto(main->Panel2, EntryRow);
    main->DateEdit1 = EntryRow->DateEdit1;
    main->DBLookupCombo1 = EntryRow->DBLookupCombo1;

    DBNavigator1->OnClick = [this](TNavigateBtn) { EntryRow->DBNavigator1Click(); };
    DBGrid1->OnKeyPress = [this](QChar &key) { EntryRow->DBGrid1KeyPress(key); };
    EntryRow->Rules().AskDeleteWithoutNumber = [] {
        return AskQuestion(QStringLiteral("Der Scheck hat keine Schecknummer mehr. Soll er gelöscht werden?"))
            == MessageBoxAnswer::Ja;
    };
}

void TalveroProgram::placeSearch()
{
    THauptfenster *main = Hauptfenster.get();
    // Above the register, in the grid's place.
    Search = new TRegisterSearch(*Book, EntryRow, EntryRow->DBText1, main->StatusBar);
    Search->setMaximumWidth(320);
    auto *place = static_cast<QBoxLayout *>(main->Panel3->layout());
    place->insertWidget(0, Search);
    Search->Register = DBGrid1;
    main->hooks().search = [this] { Search->Focus(); };
    Druckerausgabe->ShownSearch = [this] { return Search->AppliedText(); };
}

void TalveroProgram::watchOtherPrograms()
{
    // Another program's commit (or the check type dialog's own table's)
    // reaches the register within half a second: the type names of the Art
    // column are read again with their table and drawn anew.
    TChangeMonitor &monitor = Book->Monitor;
    monitor.AfterRead = [this](const std::vector<TDataSet *> &read) {
        if (std::find(read.begin(), read.end(), &Book->Hauptfenster.Tbl_Scheck_Art) != read.end())
            DBGrid1->GridModel()->InvalidateTexts();
    };
    monitor.OnError = [](const QString &message) { ReportError(message); };
    monitor.Start();
}

bool TalveroProgram::SettlePendingCheck()
{
    if (!EntryRow->HasUnsavedCheck())
        return true;
    switch (AskQuestionWithCancel(
        QStringLiteral("Der Scheck in der Eingabezeile ist noch nicht gespeichert. Soll er gespeichert werden?"))) {
    case MessageBoxAnswer::Ja:
        return RunGuarded(Hauptfenster.get(), [this] { EntryRow->SavePendingCheck(); });
    case MessageBoxAnswer::Nein:
        return true;
    default:
        return false;
    }
}

void TalveroProgram::setCheckOrder(const QString &indexField)
{
    Book->Hauptfenster.Tbl_Scheck.SetIndexFieldNames(indexField);
}

void TalveroProgram::OpenCheckbook(const QString &directory)
{
    // Another checkbook opens showing every check.
    Search->Forget();
    OfferConversion(Hauptfenster.get(), directory);
    Book->BindCheckbook(directory);
}

void TalveroProgram::exportCsv()
{
    const QString directory = Hauptfenster->appState().checkbookDirectory;
    const QString suggested = JoinPath(directory, QStringLiteral("Schecks.csv"));
    const QString file = ChooseCsvFile ? ChooseCsvFile(suggested)
                                       : QFileDialog::getSaveFileName(Hauptfenster.get(),
                                                                      QStringLiteral("Als CSV exportieren"), suggested,
                                                                      QStringLiteral("CSV-Dateien (*.csv)"));
    if (file.isEmpty())
        return;
    // The register's order at this moment; a check still being typed is
    // not stored and not exported.
    const int checks = ExportChecksCsv(directory, Book->Hauptfenster.Tbl_Scheck.IndexFieldNames(), file);
    ShowMessage(QStringLiteral("%1 Schecks nach '%2' exportiert.").arg(checks).arg(file));
}

void TalveroProgram::wireCommands()
{
    HauptfensterHooks &hooks = Hauptfenster->hooks();
    TTable &checks = Book->Hauptfenster.Tbl_Scheck;
    hooks.bindCheckbook = [this](const QString &directory) { OpenCheckbook(directory); };
    hooks.exportCsv = [this] { exportCsv(); };
    hooks.appendCheck = [&checks] { checks.Append(); };
    hooks.insertCheck = [this] { DBNavigator1->BtnClick(TNavigateBtn::nbInsert); };
    hooks.deleteCheck = [this] { DBNavigator1->BtnClick(TNavigateBtn::nbDelete); };
    hooks.setCheckOrder = [this](const QString &field) { setCheckOrder(field); };
    hooks.showBooking = [this] {
        // Booking acts on the current check; the untouched new check is none
        // the user chose, and booking it would only drop it.
        if (EntryRow->NoChosenCheck()) {
            ShowMessage(QStringLiteral("Bitte wählen Sie in der Liste zuerst den Scheck, den Sie buchen möchten."));
            return;
        }
        Buchen->exec();
    };
    hooks.settlePendingCheck = [this] { return SettlePendingCheck(); };
    hooks.showSums = [this] { TSummen->exec(); };
    hooks.showOverview = [this] { ScheckListe->exec(); };
    hooks.showCheckTypes = [this] {
        ScheckArt->exec();
        // The register shows added, renamed and deleted types at once: the
        // type table is read again (the check table and the check being
        // typed are left alone) and the grid's Art column drawn anew.
        Book->Hauptfenster.Tbl_Scheck_Art.Refresh();
        DBGrid1->GridModel()->InvalidateTexts();
    };
    hooks.showPrinting = [this] { Druckerausgabe->exec(); };
    hooks.designLayout = [this] { Ausdruckanpassen1Click(); };
    Commands->SettlePendingCheck = [this] { return SettlePendingCheck(); };
    Druckerausgabe->SettlePendingCheck = [this] { return SettlePendingCheck(); };
    hooks.openCheckbook = [this] { Commands->OpenItemClick(); };
    hooks.createCheckbook = [this] { Commands->Neu1Click(); };
}

void TalveroProgram::Ausdruckanpassen1Click()
{
    THauptfenster *main = Hauptfenster.get();
    const QString project = CheckListProjectPath(main->appState().programDirectory);
    // The fields come from the register's current record as it stands; the
    // check table is not reopened.
    DefineCheckFields(*ReportLib1, *Book);
    ReportLib1->DesignLayout(ReportLib1->hJob(), main, QStringLiteral("Schecklisten entwurf"), reportlib::ProjectList,
                             project);
}
