// SPDX-License-Identifier: GPL-3.0-or-later
// The navigator: a row of buttons that move through a dataset and change it
// (first, prior, next, last, insert, delete, edit, post, cancel, refresh), each
// navigator showing its own choice of them, enabled as the dataset's state
// allows, with German hints; delete asks "Datensatz löschen?" first, and the
// click event runs after every action.
#pragma once

#include "tables/datasource.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QToolButton;

enum class TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget *parent = nullptr);
    ~TDBNavigator() override;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);

    // The buttons shown, in the fixed order of TNavigateBtn; all by default.
    QList<TNavigateBtn> VisibleButtons() const;
    void SetVisibleButtons(const QList<TNavigateBtn> &buttons);

    // Flat buttons show their frame only while the mouse is over them.
    bool Flat() const;
    void SetFlat(bool flat);

    // The delete button asks first.
    bool ConfirmDelete = true;

    // Runs a button's action, shown or not, as a click does: nothing on a
    // closed dataset; delete only after the question (when ConfirmDelete)
    // was answered OK. Then OnClick, also when the question was answered
    // Abbrechen; an error of the action propagates and OnClick does not run.
    void BtnClick(TNavigateBtn button);
    std::function<void(TNavigateBtn button)> OnClick;

    // The button itself (for layout, hints and tests).
    QToolButton *Button(TNavigateBtn button) const;
    // "Erster Datensatz", ..., "Daten aktualisieren".
    static QString Hint(TNavigateBtn button);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Link;
    friend class Link;
    void updateButtons();
    // Gives the button at index its symbol in the present text colour.
    void drawIcon(int index);

    std::unique_ptr<Link> m_link;
    std::array<QToolButton *, 10> m_buttons{};
};
