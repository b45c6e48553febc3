// SPDX-License-Identifier: GPL-3.0-or-later
// The entry row's controls, their places, and the keys of the register.
#include "register/entryrow.h"

#include "ui/errorreport.h"
#include "ui/fonts.h"
#include "boundwidgets/dbedit.h"
#include "boundwidgets/dblookupcombo.h"
#include "boundwidgets/dbtext.h"
#include "dateedit/dateedit.h"
#include "dates/datetext.h"
#include "dates/regional.h"
#include "register/checksaverules.h"
#include "register/purposeoffer.h"
#include "store/checkbook.h"

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int LabelTop = 5;
constexpr int ControlTop = 25;
constexpr int ControlHeight = 22;

} // namespace

TEntryRow::TEntryRow(Checkbook &book, QWidget *parent) : QWidget(parent), m_book(book)
{
    setObjectName(QStringLiteral("EntryRow"));
    // Arial at the size of the original's small dialog font, so that the
    // labels fit above their controls.
    setFont(ArialFont(12));
    HauptfensterData &checks = m_book.Hauptfenster;

    addLabel(QStringLiteral("Datum"), 5);
    DateEdit1 = new TDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setGeometry(5, ControlTop, 90, ControlHeight);
    DateEdit1->setToolTip(QStringLiteral("Ausstelldatum"));
    DateEdit1->OnKeyPress = [this](QChar &key) { DateEdit1KeyPress(key); };

    struct EditPlace {
        TDBEdit **edit;
        const char *name;
        const char16_t *field;
        const char16_t *label;
        const char16_t *hint;
        int left;
        int width;
    };
    const EditPlace edits[] = {
        {&DBEdit1, "DBEdit1", u"Schecknummer", u"Scheck-Nr.", u"Schecknummer", 100, 81},
        {&DBEdit2, "DBEdit2", u"Verwendungszweck", u"Verwendungszweck", u"Verwendungszweck", 185, 155},
        {&DBEdit3, "DBEdit3", u"Betrag", u"Betrag", u"Scheckhöhe", 343, 71},
        {&DBEdit4, "DBEdit4", u"Gebucht", u"Gebucht", u"ist der Scheck schon abgebucht (j/n)", 418, 36},
    };
    for (const EditPlace &place : edits) {
        addLabel(QString::fromUtf16(place.label), place.left);
        auto *edit = new TDBEdit(this);
        edit->setObjectName(QString::fromLatin1(place.name));
        edit->setGeometry(place.left, ControlTop, place.width, ControlHeight);
        edit->setToolTip(QString::fromUtf16(place.hint));
        edit->SetDataSource(&checks.Scr_Schecks);
        edit->SetDataField(QString::fromUtf16(place.field));
        edit->OnKeyPress = [this, edit](QChar &key) { DBEdit1KeyPress(edit, key); };
        *place.edit = edit;
    }

    addLabel(QStringLiteral("Scheckart"), 458);
    DBLookupCombo1 = new TDBLookupCombo(this);
    DBLookupCombo1->setObjectName(QStringLiteral("DBLookupCombo1"));
    DBLookupCombo1->setGeometry(458, ControlTop, 90, ControlHeight);
    DBLookupCombo1->setToolTip(QStringLiteral("Art des Schecks"));
    DBLookupCombo1->SetDataSource(&checks.Scr_Schecks);
    DBLookupCombo1->SetDataField(QStringLiteral("Scheck_art"));
    DBLookupCombo1->SetLookupSource(&checks.Scr_Scheck_art);
    DBLookupCombo1->SetLookupField(QStringLiteral("Scheck_art"));
    DBLookupCombo1->SetLookupDisplay(QStringLiteral("Scheckart"));
    DBLookupCombo1->OnKeyPress = [this](QChar &key) { DBLookupCombo1KeyPress(key); };

    addLabel(QStringLiteral("offener Bestand"), 557);
    DBText1 = new TDBText(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setGeometry(557, ControlTop, 107, 17);
    DBText1->setFont(ArialFont(15, true));
    DBText1->setStyleSheet(QStringLiteral("color: red;"));
    DBText1->setFocusPolicy(Qt::NoFocus);
    DBText1->SetDataSource(&checks.Scr_Sql_Schecks);
    DBText1->SetDataField(QStringLiteral("Summe"));
    // A balance of hundreds of millions is shown whole.
    DBText1->SetAutoSize(true);

    setTabOrder(DateEdit1, DBEdit1);
    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, DBEdit3);
    setTabOrder(DBEdit3, DBEdit4);
    setTabOrder(DBEdit4, DBLookupCombo1);

    m_rules = std::make_unique<CheckSaveRules>(m_book, *DateEdit1);
    PurposeOffer = new TPurposeOffer(DBEdit2, [this](const QString &typed, int limit) {
        return m_book.Hauptfenster.PurposesBeginningWith(typed, limit);
    });
    m_rules->NumberMissing = [this] { numberMissing(); };
    DBEdit1->OnExit = [this] { DBEdit1Exit(); };
}

TEntryRow::~TEntryRow() = default;

QLabel *TEntryRow::addLabel(const QString &caption, int left)
{
    auto *label = new QLabel(caption, this);
    label->setFont(ArialFont(10));
    label->move(left, LabelTop);
    label->adjustSize();
    return label;
}

void TEntryRow::DateEdit1KeyPress(QChar &key)
{
    if (key.unicode() != 13)
        return;
    key = QChar(0);
    // A text that is no date keeps the focus here, before anything typed
    // after this Enter could reach the number or the purpose.
    if (!DateEdit1->CheckText())
        return;
    // An empty date is today's, and Enter goes on with it: the focus does
    // not come back for it, so that the number typed next lands in the
    // number field.
    if (DateEdit1->text().trimmed().isEmpty())
        DateEdit1->setText(FormatDate(DateEdit1->DateFormat, Today()));
    DBEdit1->setFocus(Qt::TabFocusReason);
}

void TEntryRow::DBEdit1KeyPress(QWidget *sender, QChar &key)
{
    if (key.unicode() != 13)
        return;
    key = QChar(0);
    // Queued, as a posted message: the move happens after the key is handled.
    QWidget *next = nullptr;
    if (sender == DBEdit1)
        next = DBEdit2;
    else if (sender == DBEdit2)
        next = DBEdit3;
    else if (sender == DBEdit3)
        next = DBEdit4;
    else
        next = DBLookupCombo1;
    // A move that finds the focus elsewhere is stale: a refused text has
    // brought the focus back to its edit meanwhile, and it stays there.
    QPointer<QWidget> from = sender;
    QMetaObject::invokeMethod(
        next,
        [from, next] {
            if (from && QApplication::focusWidget() == from)
                next->setFocus(Qt::TabFocusReason);
        },
        Qt::QueuedConnection);
}

void TEntryRow::DBLookupCombo1KeyPress(QChar &key)
{
    if (key.unicode() == 13)
        SaveAndContinue();
}

void TEntryRow::DBGrid1KeyPress(QChar &key)
{
    if (key.unicode() == 13)
        DateEdit1->setFocus(Qt::OtherFocusReason);
}

void TEntryRow::DBNavigator1Click()
{
    // A record being edited or inserted keeps its date field: a delete that
    // was answered Cancel must not take a typed date away.
    if (m_book.Hauptfenster.Tbl_Scheck.State() == TDataSetState::dsBrowse)
        m_rules->CopyDateToField();
}

void TEntryRow::DBEdit1Exit()
{
    HauptfensterData &checks = m_book.Hauptfenster;
    const TTable &table = checks.Tbl_Scheck;
    QString status;
    // Only a number the user gave the check: a stored check's own number
    // names that check itself.
    if (table.Active() && table.State() != TDataSetState::dsBrowse && !checks.Tbl_ScheckSchecknummer->IsNull()) {
        const qint32 number = checks.Tbl_ScheckSchecknummer->AsInteger();
        const QVariant stored = checks.Tbl_ScheckSchecknummer->OldValue();
        const bool own = table.State() == TDataSetState::dsEdit && stored.isValid() && stored.toInt() == number;
        if (number != 0 && !own) {
            if (const std::optional<QString> date = checks.IssueDateOfNumber(number)) {
                status = date->isEmpty()
                    ? QStringLiteral("Die Schecknummer %1 gibt es schon.").arg(number)
                    : QStringLiteral("Die Schecknummer %1 gibt es schon (Scheck vom %2).").arg(number).arg(*date);
            }
        }
    }
    // Nothing to say, and nothing said before: the status bar keeps the
    // hint it shows.
    if (status.isEmpty() && m_numberStatus.isEmpty())
        return;
    m_numberStatus = status;
    if (ShowStatus)
        ShowStatus(status);
}

bool TEntryRow::HasUnsavedCheck() const
{
    const HauptfensterData &checks = m_book.Hauptfenster;
    const TTable &table = checks.Tbl_Scheck;
    if (!table.Active() || table.State() == TDataSetState::dsBrowse)
        return false;
    const bool controlTyped = DBEdit1->Modified() || DBEdit2->Modified() || DBEdit3->Modified()
        || DBEdit4->Modified() || (m_rules->DateTyped() && !DateEdit1->text().isEmpty());
    if (controlTyped)
        return true;
    if (table.State() == TDataSetState::dsEdit)
        return table.Modified() || m_rules->DateTyped();
    return m_rules->NewCheckHoldsValues();
}

QString TEntryRow::DescribeCurrentCheck() const
{
    const HauptfensterData &checks = m_book.Hauptfenster;
    if (!checks.Tbl_Scheck.Active())
        return QString();
    // What the row's controls show is the check as typed: a text not yet
    // written into its field counts as it stands.
    const auto shown = [](const TDBEdit *edit, const TField *field) {
        return (edit->Modified() ? edit->text() : field->DisplayText()).trimmed();
    };
    const QString number = shown(DBEdit1, checks.Tbl_ScheckSchecknummer);
    const QString date = DateEdit1->text().trimmed();
    QString text = number.isEmpty() ? QStringLiteral("Scheck ohne Nummer") : QStringLiteral("Scheck %1").arg(number);
    if (!date.isEmpty())
        text += QStringLiteral(" vom %1").arg(date);
    // An amount still being typed is named as the register will show it.
    QString amount = shown(DBEdit3, checks.Tbl_ScheckBetrag);
    double typed = 0;
    if (DBEdit3->Modified() && ParseCurrency(amount, typed))
        amount = FormatCurrency(typed);
    for (const QString &part : {shown(DBEdit2, checks.Tbl_ScheckVerwendungszweck), amount}) {
        if (!part.isEmpty())
            text += QStringLiteral(", ") + part;
    }
    return text;
}

bool TEntryRow::NoChosenCheck() const
{
    const TTable &table = m_book.Hauptfenster.Tbl_Scheck;
    if (!table.Active() || table.IsEmpty())
        return true;
    return table.State() == TDataSetState::dsInsert && !HasUnsavedCheck();
}

void TEntryRow::SavePendingCheck()
{
    HauptfensterData &checks = m_book.Hauptfenster;
    TTable &table = checks.Tbl_Scheck;
    table.UpdateRecord();
    const bool noNumber = DBEdit1->text().isEmpty() || checks.Tbl_ScheckSchecknummer->AsInteger() == 0;
    if (noNumber) {
        DBEdit1->setFocus(Qt::OtherFocusReason);
        throw Exception(CheckSaveRules::NumberMissingMessage());
    }
    if (DBEdit2->text().isEmpty()) {
        DBEdit2->setFocus(Qt::OtherFocusReason);
        throw Exception(QStringLiteral("Der Scheck kann ohne Schecknummer und Verwendungszweck nicht gespeichert "
                                       "werden."));
    }
    table.Edit();
    table.Post();
}

void TEntryRow::SaveAndContinue()
{
    m_numberRefused = false;
    TTable &table = m_book.Hauptfenster.Tbl_Scheck;
    if (!DBEdit1->text().isEmpty() && !DBEdit2->text().isEmpty()) {
        RunGuarded(this, [&table] {
            table.Edit();
            table.Post();
            table.Append();
        });
    } else if (DBEdit1->text().isEmpty() && table.Active() && table.State() == TDataSetState::dsInsert
               && HasUnsavedCheck()) {
        // Nothing is saved and nothing is lost: the number is asked for.
        RunGuarded(this, [this] {
            numberMissing();
            throw Exception(CheckSaveRules::NumberMissingMessage());
        });
    }
    if (!m_numberRefused)
        DateEdit1->setFocus(Qt::OtherFocusReason);
}

void TEntryRow::numberMissing()
{
    m_numberRefused = true;
    // Once the message is closed; never inside the save that asked.
    QTimer::singleShot(0, DBEdit1, [this] {
        DBEdit1->setFocus(Qt::OtherFocusReason);
        DBEdit1->selectAll();
    });
}
