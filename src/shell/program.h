// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program as one object: the checkbook with its datasets, the
// windows (the main window at start, each other one once, when it is first
// shown), the register's controls placed into the main window, and the main
// window's commands wired to the layers that carry them out.
#pragma once

#include "shell/lazywindow.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Checkbook;
class QTimer;
class RecentCheckbooks;
class CheckbookCommands;
class TAboutBox;
class TBuchauswahl;
class TBuchen;
class TDBGrid;
class TDataLink;
class TDBNavigator;
class TDiagramm;
class TDruckerausgabe;
class TEntryRow;
class THauptfenster;
class TScheckArt;
class TScheckListe;
class TRegisterSearch;
class TReportLib;
class TTSummen;

struct AppState;

class TalveroProgram {
public:
    // setProgramDirectory: the main window's hook that sets the program
    // directory (the executable's by default); known this early, it lets the
    // reading of the checkbook begin while the windows are being made.
    explicit TalveroProgram(std::function<void(AppState &)> setProgramDirectory = {});
    ~TalveroProgram();
    TalveroProgram(const TalveroProgram &) = delete;
    TalveroProgram &operator=(const TalveroProgram &) = delete;

    std::unique_ptr<Checkbook> Book;
    // Owned by the program; the dialogs are children of the main window.
    std::unique_ptr<THauptfenster> Hauptfenster;
    // The main window's report component (field definitions, the designer).
    std::unique_ptr<TReportLib> ReportLib1;
    // The dialogs, children of the main window, each made when it is first
    // wanted; the printing dialog at start, for its report job.
    LazyWindow<TScheckListe> ScheckListe;
    LazyWindow<TScheckArt> ScheckArt;
    LazyWindow<TAboutBox> AboutBox;
    LazyWindow<TTSummen> TSummen;
    LazyWindow<TBuchauswahl> Buchauswahl;
    TDruckerausgabe *Druckerausgabe = nullptr;
    LazyWindow<TBuchen> Buchen;
    // The chart window; not modal.
    LazyWindow<TDiagramm> Diagramm;

    // Whether both report components got a job; without one the program
    // ends after the library's "Report Error" box.
    bool HasReportJobs() const;

    // The register's controls in the main window.
    TDBGrid *DBGrid1 = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    TDBNavigator *DBNavigator2 = nullptr;
    TEntryRow *EntryRow = nullptr;
    // The search field above the register.
    TRegisterSearch *Search = nullptr;

    // Opening and creating checkbooks.
    std::unique_ptr<CheckbookCommands> Commands;
    // The last checkbooks opened or created, in "&Datei".
    std::unique_ptr<RecentCheckbooks> Recent;

    // The question about a typed check that is not saved, asked before the
    // program ends and before another checkbook is opened or created. "Ja"
    // saves it (a failing save shows its message), "Nein" leaves it to be
    // dropped by what follows, "Abbrechen" stops. Nothing is asked for the
    // untouched new check. Whether to go on.
    bool SettlePendingCheck();

    // Every way of opening a checkbook comes here: a checkbook still in the
    // old Paradox format is offered for conversion first, then all datasets
    // are bound to directory (the engine's error when that fails), which
    // then heads the last checkbooks.
    void OpenCheckbook(const QString &directory);

    // Picks the file of the CSV export; empty: the export is cancelled. The
    // save dialog unless a test answers in its place.
    std::function<QString(const QString &suggested)> ChooseCsvFile;

private:
    // The list of the last checkbooks with directory first, or without it,
    // shown in the menu; a file that cannot be written is reported once a
    // run, and the list of the run is kept all the same.
    void wireRecentCheckbooks();
    void changeRecent(const QString &directory, bool add);
    bool m_recentWriteReported = false;

    void exportCsv();
    void placeRegister();
    // The register's and the overview's columns show the widest amount of
    // the checkbook and the type names whole (up to MaxTypeNameShown
    // characters; a longer name is cut, with its whole text as tool tip).
    void watchColumnWidths();
    // Opens the widest amount once its run ahead is done, asking again
    // every WidestAmountPollMs until then, so that the event loop never
    // waits for it.
    void openWidestAmount();
    static constexpr int WidestAmountPollMs = 10;
    std::unique_ptr<QTimer> m_widestTimer;
    // widest: the largest amount either way known now.
    void fitAmountColumns(double widest);
    void fitTypeColumns();
    // The overview's columns take the samples known when it is made.
    QString m_amountSample;
    QString m_typeSample;
    void makeWindows();
    static constexpr int MaxTypeNameShown = 30;
    double m_widestAmount = 0;
    std::vector<std::unique_ptr<TDataLink>> m_widthLinks;
    void placeSearch();
    void watchOtherPrograms();
    void wireCommands();
    void setCheckOrder(const QString &indexField);
    // The layout designer on the check list, with the current check's fields.
    void Ausdruckanpassen1Click();
};
