// SPDX-License-Identifier: GPL-3.0-or-later
// The navigator: each button's action and the click event after it, the
// delete question, buttons enabled by the dataset's state, hints.
#include "boundfixture.h"

#include "boundwidgets/dbnavigator.h"
#include "tables/dberrors.h"

#include <QTest>
#include <QToolButton>

// Runs a navigator against a small check table and compares the current check, the dataset state,
// the stored numbers and the recorded events. An action is started either by clicking a button or
// by calling BtnClick, and the two paths differ in what a disabled button and an error do. The
// click handler and the box recorder write into members that the tests read afterwards, so init
// must have run before a test acts. The declaration below lets TNavigateBtn be a column type in
// the test data.
Q_DECLARE_METATYPE(TNavigateBtn)

namespace {
// Reads the buttons by casting 0 up to nbRefresh, so the result follows the enum's order and has
// ten entries. The expected lists in enabledByState depend on both.
QList<bool> enabledButtons(const TDBNavigator &navigator)
{
    QList<bool> enabled;
    for (int i = 0; i <= static_cast<int>(TNavigateBtn::nbRefresh); ++i)
        enabled.append(navigator.Button(static_cast<TNavigateBtn>(i))->isEnabled());
    return enabled;
}
} // namespace

class TestDBNavigator : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void actions_data();
    void actions();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void refusedDeleteRunsNoClickEvent();
    void enabledByState();
    void hintsAndVisibleButtons();

private:
    std::unique_ptr<BoundFixture> m_fixture;
    std::unique_ptr<TDBNavigator> m_navigator;
    // Filled by the OnClick handler; comparing the whole list also catches an event that runs
    // twice.
    QList<TNavigateBtn> m_clicks;
    QStringList m_questions;
    QStringList m_errors;
    // The reply to the delete question, true for OK. Tests change it after init has handed it to
    // RecordBoxes, so the recorder has to see the later value.
    bool m_answer = true;
};

void TestDBNavigator::init()
{
    // The actions test calls init again while a navigator already exists. It must go before the
    // assignment below destroys the fixture whose source it points to.
    m_navigator.reset();
    m_fixture = std::make_unique<BoundFixture>();
    m_navigator = std::make_unique<TDBNavigator>();
    m_navigator->SetDataSource(&m_fixture->CheckSource);
    m_navigator->OnClick = [this](TNavigateBtn button) {
        m_clicks.append(button);
    };
    m_clicks.clear();
    m_answer = true;
    RecordBoxes(m_errors, m_questions, m_answer);
}

void TestDBNavigator::cleanup()
{
    m_navigator.reset();
    m_fixture.reset();
    RestoreBoxes();
}

// Each action from check 20 (the second of 10, 20, 30, 40), pressed as a
// click and from code; the number current afterwards and the state.
void TestDBNavigator::actions_data()
{
    QTest::addColumn<TNavigateBtn>("button");
    QTest::addColumn<bool>("changeFirst");
    QTest::addColumn<int>("expectedNumber");
    // The state travels as an int, so TDataSetState needs no metatype declaration of its own here.
    QTest::addColumn<int>("expectedState");
    const int browse = static_cast<int>(TDataSetState::dsBrowse);
    QTest::newRow("first") << TNavigateBtn::nbFirst << false << 10 << browse;
    QTest::newRow("prior") << TNavigateBtn::nbPrior << false << 10 << browse;
    QTest::newRow("next") << TNavigateBtn::nbNext << false << 30 << browse;
    QTest::newRow("last") << TNavigateBtn::nbLast << false << 40 << browse;
    // A new record has no number yet, which reads as 0.
    QTest::newRow("insert") << TNavigateBtn::nbInsert << false << 0 << static_cast<int>(TDataSetState::dsInsert);
    QTest::newRow("edit") << TNavigateBtn::nbEdit << false << 20 << static_cast<int>(TDataSetState::dsEdit);
    QTest::newRow("post saves the change") << TNavigateBtn::nbPost << true << 25 << browse;
    QTest::newRow("cancel drops the change") << TNavigateBtn::nbCancel << true << 20 << browse;
    // The change from 20 to 25 is posted before the move, so the table holds 25 while check 30 is
    // current.
    QTest::newRow("next saves the change first") << TNavigateBtn::nbNext << true << 30 << browse;
}

void TestDBNavigator::actions()
{
    QFETCH(TNavigateBtn, button);
    QFETCH(bool, changeFirst);
    QFETCH(int, expectedNumber);
    QFETCH(int, expectedState);
    // Each pass needs an untouched table, so the loop calls init and cleanup itself. Qt Test has
    // already run init once and runs cleanup once more at the end, when both pointers are empty
    // and resetting them does nothing.
    for (const bool fromCode : {false, true}) {
        init();
        m_fixture->GoToNumber(20);
        if (changeFirst) {
            m_fixture->Checks.Edit();
            m_fixture->Checks.FieldByName(QStringLiteral("Schecknummer"))->SetAsInteger(25);
        }
        if (fromCode)
            m_navigator->BtnClick(button);
        else
            m_navigator->Button(button)->click();
        QCOMPARE(m_fixture->CurrentNumber(), expectedNumber);
        QCOMPARE(static_cast<int>(m_fixture->Checks.State()), expectedState);
        QCOMPARE(m_clicks, QList<TNavigateBtn>{button});
        QVERIFY(m_errors.isEmpty());
        if (changeFirst) {
            // Post and next must both store 25 in place of 20; only cancel leaves 10, 20, 30, 40.
            const bool saved = button != TNavigateBtn::nbCancel;
            QCOMPARE(m_fixture->StoredNumbers(), saved ? (QList<int>{10, 25, 30, 40}) : (QList<int>{10, 20, 30, 40}));
        }
        cleanup();
    }
}

void TestDBNavigator::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QList<int>>("remaining");
    QTest::addColumn<int>("currentAfter");
    QTest::newRow("OK deletes, the next check is current") << true << QList<int>{10, 30, 40} << 30;
    QTest::newRow("Abbrechen deletes nothing") << false << QList<int>{10, 20, 30, 40} << 20;
}

void TestDBNavigator::deleteAsksFirst()
{
    QFETCH(bool, answer);
    QFETCH(QList<int>, remaining);
    QFETCH(int, currentAfter);
    // Must be set before the click, because the question is answered while click() is still
    // running.
    m_answer = answer;
    m_fixture->GoToNumber(20);
    m_navigator->Button(TNavigateBtn::nbDelete)->click();
    QCOMPARE(m_questions, QStringList{QStringLiteral("Datensatz löschen?")});
    QCOMPARE(m_fixture->StoredNumbers(), remaining);
    QCOMPARE(m_fixture->CurrentNumber(), currentAfter);
    // The click event runs whatever the answer was.
    QCOMPARE(m_clicks, QList<TNavigateBtn>{TNavigateBtn::nbDelete});

    // A new record being inserted is only dropped.
    m_answer = true;
    // The answer is back to true, so the row that declined the first question cannot hold up this
    // delete. The stored numbers must stay as the first part left them.
    m_fixture->Checks.Append();
    m_navigator->BtnClick(TNavigateBtn::nbDelete);
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsBrowse);
    QCOMPARE(m_fixture->StoredNumbers(), remaining);
}

// On an empty table the store refuses after the question: from code the
// error reaches the caller, from a click the error box; no click event.
void TestDBNavigator::refusedDeleteRunsNoClickEvent()
{
    // This fixture is local and the navigator outlives it, which is why the source is set to
    // nullptr at the end.
    BoundFixture empty(QList<FixtureCheck>{});
    m_navigator->SetDataSource(&empty.CheckSource);
    try {
        m_navigator->BtnClick(TNavigateBtn::nbDelete);
        QFAIL("the delete went through");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), DbMessages::DataSetEmpty());
    }
    // The question came before the refusal, so it is recorded although nothing could be deleted.
    QCOMPARE(m_questions.size(), 1);
    QVERIFY(m_clicks.isEmpty());

    // QAbstractButton::click does nothing on a disabled button, so without this the error path
    // would never be reached.
    m_navigator->Button(TNavigateBtn::nbDelete)->setEnabled(true); // a click the state would not allow
    m_navigator->Button(TNavigateBtn::nbDelete)->click();
    QCOMPARE(m_errors, QStringList{DbMessages::DataSetEmpty()});
    QVERIFY(m_clicks.isEmpty());
    m_navigator->SetDataSource(nullptr);
}

void TestDBNavigator::enabledByState()
{
    //                       first  prior  next   last   insert delete edit   post   cancel refresh
    QCOMPARE(enabledButtons(*m_navigator), (QList<bool>{false, false, true, true, true, true, true, false, false, true}));
    // On the first check only the backward moves are off; on the last check it is the forward
    // ones.
    m_fixture->Checks.Last();
    QCOMPARE(enabledButtons(*m_navigator), (QList<bool>{true, true, false, false, true, true, true, false, false, true}));
    // Editing switches edit off and post and cancel on, while the move buttons still follow the
    // position, here the last check.
    m_fixture->Checks.Edit();
    QCOMPARE(enabledButtons(*m_navigator), (QList<bool>{true, true, false, false, true, true, false, true, true, true}));
    m_fixture->Checks.Cancel();
    m_fixture->Checks.Close();
    QCOMPARE(enabledButtons(*m_navigator), QList<bool>(10, false));
    // An action on a closed dataset does nothing, and the click event runs.
    m_navigator->BtnClick(TNavigateBtn::nbNext);
    QCOMPARE(m_clicks, QList<TNavigateBtn>{TNavigateBtn::nbNext});
}

void TestDBNavigator::hintsAndVisibleButtons()
{
    // Listed in enum order, because the loop below turns each index into a button.
    const QStringList hints = {QStringLiteral("Erster Datensatz"),     QStringLiteral("Vorheriger Datensatz"),
                               QStringLiteral("Nächster Datensatz"),   QStringLiteral("Letzter Datensatz"),
                               QStringLiteral("Datensatz einfügen"),   QStringLiteral("Datensatz löschen"),
                               QStringLiteral("Datensatz bearbeiten"), QStringLiteral("Nachbearbeiten"),       QStringLiteral("Bearbeiten abbrechen"),
                               QStringLiteral("Daten aktualisieren")};
    QStringList shown;
    for (int i = 0; i < hints.size(); ++i)
        shown.append(m_navigator->Button(static_cast<TNavigateBtn>(i))->toolTip());
    QCOMPARE(shown, hints);

    const QList<TNavigateBtn> moves = {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                       TNavigateBtn::nbLast};
    m_navigator->SetVisibleButtons(moves);
    m_navigator->resize(193, 25);
    m_navigator->show();
    // isVisible and the shared widths mean something only once the window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));
    QCOMPARE(m_navigator->VisibleButtons(), moves);
    QVERIFY(!m_navigator->Button(TNavigateBtn::nbInsert)->isVisible());
    // The buttons share the width.
    QVERIFY(m_navigator->Button(TNavigateBtn::nbLast)->width() >= 193 / 4 - 1);
    // A hidden button still acts from code (F4 inserts through it).
    m_navigator->BtnClick(TNavigateBtn::nbInsert);
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsInsert);

    // Every button shown has its symbol, in the text colour of the moment,
    // also one shown later or after the colours changed.
    auto symbolColours = [this] {
        QStringList colours;
        for (int i = 0; i <= static_cast<int>(TNavigateBtn::nbRefresh); ++i) {
            const QToolButton *button = m_navigator->Button(static_cast<TNavigateBtn>(i));
            if (!button->isVisible())
                continue;
            // The symbol's darkest pixel is its colour.
            const QImage image = button->icon().pixmap(16, 16).toImage();
            QColor darkest(Qt::white);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Half-transparent edge pixels are left out, as their colour need not be the
                    // pure symbol colour. An image with no opaque pixel stays white and shows up
                    // as a wrong colour.
                    if (c.alpha() == 255 && c.lightness() < darkest.lightness())
                        darkest = c;
                }
            }
            colours << darkest.name();
        }
        return colours;
    };
    // Taken from the palette and not written out, so the check follows the desktop's colours.
    const QString text = m_navigator->palette().color(QPalette::ButtonText).name();
    QCOMPARE(symbolColours(), QStringList(4, text));
    // Insert and refresh were hidden until now, so this covers symbols first shown later.
    m_navigator->SetVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbInsert, TNavigateBtn::nbRefresh});
    QCOMPARE(symbolColours(), QStringList(3, text));
    QPalette red = m_navigator->palette();
    red.setColor(QPalette::ButtonText, QColor(0x90, 0, 0));
    m_navigator->setPalette(red);
    QCOMPARE(symbolColours(), QStringList(3, QStringLiteral("#900000")));
    // Prior, next and last were hidden while the palette changed; they must come back in the new
    // colour and not with a symbol drawn earlier.
    m_navigator->SetVisibleButtons(moves);
    QCOMPARE(symbolColours(), QStringList(4, QStringLiteral("#900000")));
}

QTEST_MAIN(TestDBNavigator)
#include "tst_dbnavigator.moc"
