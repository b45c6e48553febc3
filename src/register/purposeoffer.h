// SPDX-License-Identifier: GPL-3.0-or-later
// The offer of earlier purposes under the purpose field: a small list that
// shows, while the user types, the earlier texts that begin with what is
// typed. It only offers: the field's text changes only when the user picks
// an offer (Down/Up and Enter, or a click), and every other key goes where
// it goes without the list. The list never takes the focus, so a user who
// types on through the row finds each key where it would land without it.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

class TPurposeOffer : public QFrame {
    Q_OBJECT
public:
    // Offers below edit what lookup gives for the typed text (at most
    // MaxOffers texts, the best first); lookup runs once the typing pauses.
    TPurposeOffer(QLineEdit *edit, std::function<QStringList(const QString &typed, int limit)> lookup);
    ~TPurposeOffer() override;

    static constexpr int MaxOffers = 8;
    // How long the typing pauses before the offers are looked up.
    static constexpr int PauseMs = 120;

    // The offers shown now; empty while the list is hidden.
    QStringList Offers() const;
    // The offer chosen with the arrow keys, -1 for none.
    int ChosenRow() const;
    QListWidget *List() const { return m_list; }

    // Hides the list and forgets a lookup not yet run.
    void Withdraw();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typed(const QString &text);
    void lookUp();
    void place();
    void take(const QListWidgetItem *item);
    void choose(int step);

    QPointer<QLineEdit> m_edit;
    QPointer<QWidget> m_window; // the field's window, watched while offering
    std::function<QStringList(const QString &, int)> m_lookup;
    QListWidget *m_list;
    QTimer m_pause;
    QString m_typed; // the text the user typed last, which the offers follow
};
