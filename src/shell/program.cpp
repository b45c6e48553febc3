// SPDX-License-Identifier: GPL-3.0-or-later
// Creating the windows in the program's order and connecting them.
#include "shell/program.h"

#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dblookupcombo.h"
#include "boundwidgets/dbnavigator.h"
#include "boundwidgets/dbtext.h"
#include "chart/diagramm.h"
#include "dateedit/dateedit.h"
#include "printing/checkfields.h"
#include "printing/druckerausgabe.h"
#include "register/buchen.h"
#include "register/checksaverules.h"
#include "reportui/designer.h"
#include "reportui/reportwindows.h"
#include "reportlib/reportlib.h"
#include "register/entryrow.h"
#include "register/registersearch.h"
#include "reports/scheckart.h"
#include "reports/scheckliste.h"
#include "reports/tsummen.h"
#include "shell/aboutbox.h"
#include "shell/hauptfenster.h"
#include "shell/kennwortdialog.h"
#include "shell/messageboxes.h"
#include "shell/buchauswahl.h"
#include "shell/checkbookcommands.h"
#include "shell/recentcheckbooks.h"
#include "shell/settings.h"
#include "shell/umwandlung.h"
#include "base/filenames.h"
#include "legacy/csvexport.h"
#include "store/checkbook.h"
#include "dates/regional.h"
#include "tables/datasource.h"
#include "tables/serverlocation.h"
#include "ui/errorreport.h"
#include "base/errorsink.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QTimer>

#include <QHBoxLayout>

namespace {

// The register grid's columns: the check record's fields as the grid shows
// them; the type number and the account stay hidden.
const QStringList GridColumns = {
    QStringLiteral("Ausstelldatum"), QStringLiteral("Schecknummer"), QStringLiteral("Verwendungszweck"),
    QStringLiteral("Gebucht"),       QStringLiteral("Art"),          QStringLiteral("Betrag"),
    QStringLiteral("Buchdatum"),
};

// Tells of every change of its source's dataset that may change what it
// holds: opened or closed, read again, another record written.
class ChangeLink : public TDataLink {
public:
    explicit ChangeLink(std::function<void()> changed) : m_changed(std::move(changed)) {}

protected:
    void ActiveChanged() override { m_changed(); }
    void DataSetChanged() override { m_changed(); }
    void DataSetScrolled() override {}

private:
    std::function<void()> m_changed;
};

// Tells when its source's dataset opens or closes, and of nothing else.
class ActiveLink : public TDataLink {
public:
    explicit ActiveLink(std::function<void()> changed) : m_changed(std::move(changed)) {}

protected:
    void ActiveChanged() override { m_changed(); }
    void DataSetChanged() override {}
    void DataSetScrolled() override {}

private:
    std::function<void()> m_changed;
};

QString UnsavedCheckQuestion()
{
    return QStringLiteral("Der Scheck in der Eingabezeile ist noch nicht gespeichert. Soll er gespeichert werden?");
}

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

TalveroProgram::TalveroProgram(std::function<void(AppState &)> setProgramDirectory)
    : Book(std::make_unique<Checkbook>())
{
    if (setProgramDirectory) {
        const QString directory = GuessStartCheckbook(setProgramDirectory);
        if (!directory.isEmpty())
            Book->AnticipateBinding(directory);
    }
    Hauptfenster = std::make_unique<THauptfenster>();
    THauptfenster *main = Hauptfenster.get();
    if (setProgramDirectory)
        main->hooks().setProgramDirectory = std::move(setProgramDirectory);
    // The main window's report component: the check fields and the designer.
    reportlib::InstallReportWindows();
    reportlib::InstallListDesigner();
    ReportLib1 = std::make_unique<TReportLib>(main);
    SetUpReportLib(*ReportLib1);
    makeWindows();
    Book->BalanceComputed = [this] { RunGuarded(Hauptfenster.get(), [this] { Book->OpenBalanceIfDue(); }); };
    // A server that asks for a password asks through the main window.
    InstallServerPasswordDialog(main);
    Commands = std::make_unique<CheckbookCommands>(*Book, *main, [this]() -> TBuchauswahl & { return *Buchauswahl; });

    placeRegister();
    watchColumnWidths();
    placeSearch();
    wireCommands();
    watchOtherPrograms();
    wireRecentCheckbooks();
}

void TalveroProgram::makeWindows()
{
    THauptfenster *main = Hauptfenster.get();
    ScheckListe.SetMaker([this, main] {
        auto *window = new TScheckListe(Book->ScheckListe, main);
        window->DBGrid2->SetColumnSample(QStringLiteral("Betrag"), m_amountSample);
        window->DBGrid1->SetColumnSample(QStringLiteral("Scheckart"), m_typeSample);
        return window;
    });
    ScheckArt.SetMaker([this, main] {
        auto *window = new TScheckArt(Book->ScheckArt, main);
        window->ShowMessage = [](const QString &text) { ShowMessage(text); };
        return window;
    });
    AboutBox.SetMaker([main] { return new TAboutBox(main); });
    main->MakeAboutBox = [this] { return AboutBox.get(); };
    TSummen.SetMaker([this, main] { return new TTSummen(Book->TSummen, main); });
    Buchauswahl.SetMaker([main] { return new TBuchauswahl(main); });
    // Made at start: its report job is one of the two the program needs.
    Druckerausgabe = new TDruckerausgabe(*Book, *ReportLib1, [main] { return main->appState().programDirectory; }, main);
    Buchen.SetMaker([this, main] {
        auto *window = new TBuchen(Book->Hauptfenster, main);
        window->CheckDescription = [this] { return EntryRow->DescribeCurrentCheck(); };
        return window;
    });
    Diagramm.SetMaker([this, main] {
        auto *window = new TDiagramm(*Book, main);
        window->ShowMessage = [](const QString &text) { ShowMessage(text); };
        return window;
    });
}

TalveroProgram::~TalveroProgram()
{
    // The engine asks for no password through the main window any more.
    SetServerPasswordPrompt({});
    // The windows go first: their controls are linked to the datasets. The
    // main window's report component closes its job before its window goes.
    m_widestTimer.reset();
    m_widthLinks.clear();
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

    EntryRow->ShowStatus = [main](const QString &text) { main->ShowHint(text); };
    DBNavigator1->OnClick = [this](TNavigateBtn) { EntryRow->DBNavigator1Click(); };
    DBGrid1->OnKeyPress = [this](QChar &key) { EntryRow->DBGrid1KeyPress(key); };
    EntryRow->Rules().AskDeleteWithoutNumber = [] {
        return AskQuestion(QStringLiteral("Der Scheck hat keine Schecknummer mehr. Soll er gelöscht werden?"))
            == MessageBoxAnswer::Ja;
    };
    // Moving away from a typed check without number: "Ja" asks for the
    // number, "Nein" gives the check up, "Abbrechen" stays on it.
    EntryRow->Rules().AskLeaveWithoutNumber = [] {
        switch (AskQuestionWithCancel(UnsavedCheckQuestion())) {
        case MessageBoxAnswer::Ja:
            return CheckSaveRules::WithoutNumber::Number;
        case MessageBoxAnswer::Nein:
            return CheckSaveRules::WithoutNumber::Drop;
        default:
            return CheckSaveRules::WithoutNumber::Stay;
        }
    };
}

void TalveroProgram::watchColumnWidths()
{
    HauptfensterData &data = Book->Hauptfenster;
    // The widest amount is computed ahead from every binding on, and
    // nothing waits for it, neither the start nor its first paint: the
    // query opens once its result is there, and the columns widen then.
    m_widestTimer = std::make_unique<QTimer>();
    m_widestTimer->setSingleShot(true);
    QObject::connect(m_widestTimer.get(), &QTimer::timeout, Hauptfenster.get(), [this] { openWidestAmount(); });
    auto bound = std::make_unique<ActiveLink>([this] {
        if (Book->Hauptfenster.Tbl_Scheck.Active())
            m_widestTimer->start(0);
        else
            m_widestTimer->stop();
    });
    bound->SetDataSource(&data.Scr_Schecks);
    m_widthLinks.push_back(std::move(bound));
    // The checkbook's widest amount as the opening found it...
    auto opened = std::make_unique<ChangeLink>([this] {
        const HauptfensterData &d = Book->Hauptfenster;
        const TField *widest = d.SQL_BreiteBetrag;
        m_widestAmount = d.SQL_Breite.Active() && !widest->IsNull() ? std::fabs(widest->AsFloat()) : 0;
        fitAmountColumns(m_widestAmount);
    });
    opened->SetDataSource(&data.Scr_Breite);
    m_widthLinks.push_back(std::move(opened));
    // ... and every check saved since: a wider amount widens the columns at
    // once, without a pass over the checkbook.
    auto saved = std::make_unique<ChangeLink>([this] {
        const HauptfensterData &d = Book->Hauptfenster;
        if (!d.Tbl_Scheck.Active() || d.Tbl_ScheckBetrag->IsNull())
            return;
        const double amount = std::fabs(d.Tbl_ScheckBetrag->AsFloat());
        if (amount > m_widestAmount) {
            m_widestAmount = amount;
            fitAmountColumns(m_widestAmount);
        }
    });
    saved->SetDataSource(&data.Scr_Schecks);
    m_widthLinks.push_back(std::move(saved));
    auto types = std::make_unique<ChangeLink>([this] { fitTypeColumns(); });
    types->SetDataSource(&data.Scr_Scheck_art);
    m_widthLinks.push_back(std::move(types));
}

void TalveroProgram::openWidestAmount()
{
    HauptfensterData &data = Book->Hauptfenster;
    // Closed meanwhile: the next binding starts anew. Open already: another
    // program's commit had it read.
    if (!data.Tbl_Scheck.Active() || data.SQL_Breite.Active())
        return;
    if (data.SQL_Breite.RunningAhead() || Book->BalancePending()) {
        m_widestTimer->start(WidestAmountPollMs);
        return;
    }
    // Takes the result of the run ahead (or runs anew when a check was
    // saved since, and on a server, which computes it itself).
    RunGuarded(Hauptfenster.get(), [&data] { data.SQL_Breite.Open(); });
}

void TalveroProgram::fitAmountColumns(double widest)
{
    // Shown as a negative amount, the widest text of that size.
    const QString sample = widest > 0 && std::isfinite(widest) ? FormatCurrency(-widest) : QString();
    m_amountSample = sample;
    DBGrid1->SetColumnSample(QStringLiteral("Betrag"), sample);
    if (TScheckListe *overview = ScheckListe.IfMade())
        overview->DBGrid2->SetColumnSample(QStringLiteral("Betrag"), sample);
}

void TalveroProgram::fitTypeColumns()
{
    const HauptfensterData &data = Book->Hauptfenster;
    const TTable &types = data.Tbl_Scheck_Art;
    QString sample;
    if (types.Active()) {
        // A few dozen types at most: the type table is read in place.
        const TField *name = types.FindField(QStringLiteral("Scheckart"));
        const QFontMetrics metrics = DBGrid1->fontMetrics();
        for (int row = 0; name && row < types.RowCount(); ++row) {
            const QString text = types.RowText(row, name).left(MaxTypeNameShown);
            if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(sample))
                sample = text;
        }
    }
    m_typeSample = sample;
    DBGrid1->SetColumnSample(QStringLiteral("Art"), sample);
    if (TScheckListe *overview = ScheckListe.IfMade())
        overview->DBGrid1->SetColumnSample(QStringLiteral("Scheckart"), sample);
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
        const auto wasRead = [&read](const TDataSet &dataSet) {
            return std::find(read.begin(), read.end(), &dataSet) != read.end();
        };
        if (wasRead(Book->Hauptfenster.Tbl_Scheck_Art))
            DBGrid1->GridModel()->InvalidateTexts();
        // Another program's checks may be wider than any seen here.
        if (wasRead(Book->Hauptfenster.Tbl_Scheck)) {
            TQuery &widest = Book->Hauptfenster.SQL_Breite;
            widest.Close();
            widest.Open();
        }
    };
    monitor.OnError = [](const QString &message) { ReportError(message); };
    monitor.Start();
}

bool TalveroProgram::SettlePendingCheck()
{
    if (!EntryRow->HasUnsavedCheck())
        return true;
    switch (AskQuestionWithCancel(UnsavedCheckQuestion())) {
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
    TTable &checks = Book->Hauptfenster.Tbl_Scheck;
    try {
        checks.SetIndexFieldNames(indexField);
    } catch (const EAbort &) {
        // The leave rule gave up the check in the entry row (the untouched
        // new check, or one the user gave up when asked): the order the
        // user asked for follows all the same.
        if (checks.State() != TDataSetState::dsBrowse)
            throw;
        checks.SetIndexFieldNames(indexField);
    }
}

void TalveroProgram::OpenCheckbook(const QString &directory)
{
    // The list is known once the program directory is: at the first binding.
    Hauptfenster->SetRecentCheckbooks(Recent->List());
    // Another checkbook opens showing every check.
    Search->Forget();
    OfferConversion(Hauptfenster.get(), directory);
    // The window is drawn while the open balance is summed; the balance
    // follows when its sum is done.
    Book->BindCheckbook(directory, Checkbook::BalanceOpening::WhenComputed);
    changeRecent(directory, true);
}

void TalveroProgram::wireRecentCheckbooks()
{
    THauptfenster *main = Hauptfenster.get();
    Recent = std::make_unique<RecentCheckbooks>([main] { return RecentCheckbooksFilePath(main->appState()); });
    Commands->CheckbookChanged = [this](const QString &directory) { changeRecent(directory, true); };
    Commands->CheckbookGone = [this](const QString &directory) { changeRecent(directory, false); };
    main->hooks().openRecentCheckbook = [this](const QString &directory) { Commands->OpenRecent(directory); };
}

void TalveroProgram::changeRecent(const QString &directory, bool add)
{
    try {
        if (add)
            Recent->Add(directory);
        else
            Recent->Remove(directory);
    } catch (const Exception &error) {
        if (!m_recentWriteReported) {
            m_recentWriteReported = true;
            ShowErrorBox(error.message());
        }
    }
    Hauptfenster->SetRecentCheckbooks(Recent->List());
}

void TalveroProgram::exportCsv()
{
    const QString directory = Hauptfenster->appState().checkbookDirectory;
    // Beside a directory checkbook; for one on a server, in the home directory.
    const QString suggested = JoinPath(IsServerLocation(directory) ? QDir::homePath() : directory,
                                       QStringLiteral("Schecks.csv"));
    const QString file = ChooseCsvFile ? ChooseCsvFile(suggested)
                                       : QFileDialog::getSaveFileName(Hauptfenster.get(),
                                                                      QStringLiteral("Als CSV exportieren"), suggested,
                                                                      QStringLiteral("CSV-Dateien (*.csv)"));
    if (file.isEmpty())
        return;
    // The register's order at this moment; a check still being typed is
    // not stored and not exported.
    QStringList notNumbers;
    const int checks = ExportChecksCsv(directory, Book->Hauptfenster.Tbl_Scheck.IndexFieldNames(), file, &notNumbers);
    QString report = QStringLiteral("%1 Schecks nach '%2' exportiert.").arg(checks).arg(file);
    if (!notNumbers.isEmpty())
        report += QStringLiteral("\n\n") + NotNumbersReport(notNumbers);
    ShowMessage(report);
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
    hooks.checkOrder = [&checks] { return checks.IndexFieldNames(); };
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
    hooks.showChart = [this] { Diagramm->ShowChart(); };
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
