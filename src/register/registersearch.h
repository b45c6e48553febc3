// SPDX-License-Identifier: GPL-3.0-or-later
// The search in the register: a field above the register in which every
// word typed narrows the register to the checks whose number, purpose,
// amount or issue date shows it, the count of the checks shown in the status
// bar and their sum beside the open balance. Escape, or an empty field,
// shows every check again on the same current check.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <memory>

class Checkbook;
class QLabel;
class TDataLink;

// The search field. It applies the search to the check table as the user
// types: each change is taken up once the keys that came with it are
// handled, so that keys typed while the register is read again are taken
// together and the field never falls behind (a search over 100,000 checks
// takes a few dozen milliseconds). Enter takes the focus to the register.
class TRegisterSearch : public QLineEdit {
    Q_OBJECT

public:
    // book: the checkbook whose check table is searched. sumPlace: where the
    // sum of the checks shown goes (the entry row, where it follows the right
    // end of the open balance's text, openBalance, and takes its caption's
    // and its font). statusBar: the status bar, which gets the count of the
    // checks shown on its right.
    TRegisterSearch(Checkbook &book, QWidget *sumPlace, QLabel *openBalance, QLabel *statusBar,
                    QWidget *parent = nullptr);
    ~TRegisterSearch() override;

    // Strg+F: the focus into the field, its text selected.
    void Focus();
    // Empties the field and shows every check on the same current check
    // (Escape, or the field emptied).
    void Clear();
    // Before another checkbook is bound: the search is given up and a check
    // being typed is dropped, as the change of checkbook drops it (its
    // question was asked before), never saved on the way.
    void Forget();
    // The search text in force, as typed; empty while every check is shown.
    QString AppliedText() const { return m_applied; }
    // Applies the field's text now (the change that is due, if any).
    void ApplyNow();

    // Where the focus goes after Enter or Escape (the register grid).
    QPointer<QWidget> Register;

    // Beside the open balance, as the entry row shows its items: the caption
    // "Summe der gezeigten Schecks:" above, the sum below.
    QLabel *ShownSumCaption = nullptr;
    QLabel *ShownSum = nullptr;
    QLabel *ShownCount = nullptr; // "%1 von %2 Schecks"

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    void showTotals();
    void placeSum();
    void rememberCurrent();

    // The check that was current last, for when a search found none and
    // the next one finds it again (Escape after "nothing found" included).
    qint64 m_lastCurrent = 0;

    Checkbook &m_book;
    QLabel *m_openBalance;
    QPointer<QLabel> m_balanceCaption; // "offener Bestand"
    QTimer m_due;
    QString m_applied;
    std::unique_ptr<TDataLink> m_link;
};
