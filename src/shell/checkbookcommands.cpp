// SPDX-License-Identifier: GPL-3.0-or-later
// The change of checkbook: choosing, checking, creating, binding.
#include "shell/checkbookcommands.h"

#include "shell/buchauswahl.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/umwandlung.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "tables/serverlocation.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

CheckbookCommands::CheckbookCommands(Checkbook &book, THauptfenster &main, std::function<TBuchauswahl &()> chooser)
    : m_book(book), m_main(main), m_chooser(std::move(chooser))
{
}

QString CheckbookCommands::chooseDirectory()
{
    m_chooser().SetProgramDirectory(m_main.appState().programDirectory);
    const QString typed = m_chooser().ChooseCheckbookDirectory();
    if (typed.isEmpty())
        return QString();
    // On the text as typed, before anything takes it for a path.
    if (const QString problem = ControlCharacterProblem(typed); !problem.isEmpty()) {
        ShowMessage(problem);
        return QString();
    }
    const QString directory = ResolveCheckbookDirectory(typed, m_chooser().Directory(), QDir::homePath());
    const QString problem = CheckbookDirectoryProblem(directory);
    if (!problem.isEmpty()) {
        ShowMessage(problem);
        return QString();
    }
    return directory;
}

bool CheckbookCommands::LeaveCheckbook()
{
    return !SettlePendingCheck || SettlePendingCheck();
}

void CheckbookCommands::changeTo(const QString &directory)
{
    m_book.CloseCheckbookDatasets();
    m_main.appState().checkbookDirectory = directory;
    m_main.ShowCheckbook(directory);
    m_book.BindCheckbook(directory);
    m_book.Hauptfenster.Tbl_Scheck.Append();
    if (m_main.DateEdit1)
        m_main.DateEdit1->setFocus();
    if (CheckbookChanged)
        CheckbookChanged(directory);
}

void CheckbookCommands::OpenItemClick()
{
    const QString directory = chooseDirectory();
    if (directory.isEmpty())
        return;
    OpenDirectory(directory);
}

void CheckbookCommands::OpenRecent(const QString &directory)
{
    // A directory that is there but cannot be read may hold the checkbook
    // still: it stays listed.
    if (QFileInfo(directory).isDir()) {
        const QString problem = CheckbookDirectoryProblem(directory);
        if (!problem.isEmpty()) {
            ShowMessage(problem);
            return;
        }
    }
    if (!HasCheckbook(directory)) {
        if (CheckbookGone)
            CheckbookGone(directory);
        ShowMessage(QStringLiteral("Das Scheckbuch %1 gibt es nicht mehr. Es wurde aus der Liste der zuletzt "
                                   "geöffneten Scheckbücher entfernt.")
                        .arg(directory));
        return;
    }
    OpenDirectory(directory);
}

void CheckbookCommands::OpenDirectory(const QString &directory)
{
    const bool server = IsServerLocation(directory);
    if (!HasCheckbook(directory)) {
        ShowMessage(server ? QStringLiteral("In der Datenbank %1 gibt es kein Scheckbuch. Legen Sie es erst mit "
                                            "\"Neu\" an!")
                                 .arg(ServerLocationForDisplay(directory))
                           : QStringLiteral("Das Scheckbuch existiert nicht! Legen Sie es erste mit \"Neu\" an!"));
        return;
    }
    if (!LeaveCheckbook())
        return;
    // A checkbook of the old days is converted first, if the user wants it;
    // a failed conversion stops here and the open checkbook stays.
    OfferConversion(&m_main, directory);
    changeTo(directory);
}

void CheckbookCommands::Neu1Click()
{
    const QString directory = chooseDirectory();
    if (directory.isEmpty())
        return;
    const bool exists = HasCheckbook(directory);
    // Only "&Ja" overwrites: the question's close box is "&Nein", since a
    // checkbook with its checks must not go without a yes.
    if (exists
        && AskQuestion(QStringLiteral("Das Scheckbuch existiert bereits! Möchten Sie es überschreiben?"))
            != MessageBoxAnswer::Ja)
        return;
    if (!LeaveCheckbook())
        return;
    // An existing checkbook is overwritten without a write test; a database
    // on a server is there already, and the server says what may be written.
    if (!exists && !IsServerLocation(directory) && !MakeCheckbookDirectory(directory)) {
        ShowMessage(QStringLiteral("Das Verzeichnis %1 konnte nicht erzeugt werden!").arg(directory));
        return;
    }
    HauptfensterData &data = m_book.Hauptfenster;
    // The open checkbook is the source of both tables: the type rows are
    // read from it before a table of the same directory is replaced.
    m_book.CreateTableLikeWithRows(data.Tbl_Scheck_Art, directory, ScheckarFileName());
    m_book.CreateTableLike(data.Tbl_Scheck, directory, ScheckFileName());
    changeTo(directory);
}
