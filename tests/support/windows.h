// SPDX-License-Identifier: GPL-3.0-or-later
// Bounded waits for windows. A test that answers a window (a message box, a
// dialog, the designer, the preview, the chooser) waits until that window is
// shown and is the active window before it acts in it, and sends its keys to
// that window: a key or a shortcut that reaches a window before it is active
// is lost (shortcuts serve the active window only), and the window's own
// event loop then waits for ever. The slower the machine, the likelier that.
//
// Every wait here gives up after WaitMs, fails the running test with a
// message that names what it waited for, at the line of the test that asked,
// and closes the modal windows still open, so that no nested event loop is
// left waiting. The functions that return bool have reported their failure
// already: a caller returns on false (QVERIFY would report it twice).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <source_location>
#include <utility>

namespace testsupport {

// The bound of every wait for a window, in milliseconds.
inline constexpr int WaitMs = 20000;

// Where a test asked for a wait; its failure is reported there.
using Where = std::source_location;

inline void failAt(const QString &message, const Where &at)
{
    QTest::qFail(qPrintable(message), at.file_name(), int(at.line()));
}

// Shown, and the window that keys go to.
inline bool isActive(const QWidget *window)
{
    return window && window->isVisible() && window->isActiveWindow();
}

// Ends every modal window still open, the top one first: done(Rejected)
// for a dialog (reject() may ask a question of its own), close() for
// anything else. A window that refuses stays; the walk stops there.
inline void closeModalWindows()
{
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            return;
    }
}

// Lets the work the code under test has queued run: posted events and
// zero-time timers, and what they queue in turn, rounds deep. For a check
// that something did not happen afterwards, where a fixed sleep would see
// less of it the slower the machine.
inline void runQueuedWork(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Waits until window is shown and active. On a miss: the failure names
// what, and the modal windows are closed.
[[nodiscard]] inline bool waitForActive(QWidget *window, const QString &what, Where at = Where::current())
{
    const QPointer<QWidget> w(window);
    if (w && QTest::qWaitFor([&] { return isActive(w); }, WaitMs))
        return true;
    failAt(QStringLiteral("%1 did not become active within %2 s").arg(what).arg(WaitMs / 1000), at);
    closeModalWindows();
    return false;
}

// Gives the activation back to window and waits for it: the offscreen
// platform leaves it with a dialog that has closed, so a key meant for the
// main window after a dialog would reach no window.
[[nodiscard]] inline bool activate(QWidget *window, const QString &what, Where at = Where::current())
{
    window->activateWindow();
    return waitForActive(window, what, at);
}

// The modal window on top, when find accepts it. The usual finders follow.
using WindowFinder = std::function<QWidget *()>;

template <typename T> WindowFinder modalOfType()
{
    return [] { return qobject_cast<T *>(QApplication::activeModalWidget()); };
}

inline WindowFinder modalWindow(QWidget *window)
{
    const QPointer<QWidget> wanted(window);
    return [wanted]() -> QWidget * {
        return wanted && QApplication::activeModalWidget() == wanted ? wanted.data() : nullptr;
    };
}

inline WindowFinder messageBoxWithText(const QString &text)
{
    return [text]() -> QWidget * {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        return box && box->text() == text ? box : nullptr;
    };
}

// Acts in a window once it is shown and active, while the event loop runs,
// also the nested loop of a modal window: find names the window (null while
// it is not there), act gets it, once, and should close it. After WaitMs
// without the window, or with the window still open WaitMs after act, the
// failure names what and the modal windows are closed. Set up before the
// command that shows the window and kept until that command returns; when
// it goes out of scope without having acted, the window was not shown,
// which fails the test too unless it was made with Shown::Maybe.
class WhenActive {
public:
    enum class Shown { Surely, Maybe };

    WhenActive(WindowFinder find, std::function<void(QWidget *)> act, QString what, Where at = Where::current(),
               Shown shown = Shown::Surely)
        : m_find(std::move(find)), m_act(std::move(act)), m_what(std::move(what)), m_at(at), m_shown(shown)
    {
        m_since.start();
        QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
        m_poll.start(10);
    }

    ~WhenActive()
    {
        if (!m_checked && m_shown == Shown::Surely && !QTest::currentTestFailed())
            (void)ran(m_at);
    }

    WhenActive(const WhenActive &) = delete;
    WhenActive &operator=(const WhenActive &) = delete;

    bool acted() const { return m_acted; }

    // After the command: true when act ran and nothing was reported.
    // Otherwise a failure (unless the miss was reported already) says that
    // no such window was shown.
    [[nodiscard]] bool ran(Where at = Where::current())
    {
        m_poll.stop();
        m_checked = true;
        if (!m_acted && !m_missed)
            failAt(QStringLiteral("%1 was not shown").arg(m_what), at);
        return m_acted && !m_missed;
    }

private:
    void look()
    {
        if (m_acted) {
            // An answer that did not close the window leaves its loop
            // waiting for ever.
            if (!m_window || !m_window->isVisible()) {
                m_poll.stop();
            } else if (m_since.elapsed() > WaitMs) {
                m_poll.stop();
                m_missed = true;
                failAt(QStringLiteral("%1 was still open %2 s after it was answered").arg(m_what).arg(WaitMs / 1000),
                       m_at);
                closeModalWindows();
            }
            return;
        }
        QWidget *window = m_find();
        if (isActive(window)) {
            m_poll.stop();
            m_acted = true;
            m_window = window;
            m_act(window);
            // A check in act that failed returned from it, perhaps before it
            // closed the window: nobody else would.
            if (QTest::currentTestFailed())
                closeModalWindows();
            else if (m_window && m_window->isVisible() && !m_checked) {
                m_since.start();
                m_poll.start(100);
            }
            return;
        }
        if (m_since.elapsed() < WaitMs)
            return;
        m_poll.stop();
        m_missed = true;
        failAt(window ? QStringLiteral("%1 was shown but did not become active within %2 s").arg(m_what).arg(WaitMs / 1000)
                      : QStringLiteral("no %1 became active within %2 s").arg(m_what).arg(WaitMs / 1000),
               m_at);
        closeModalWindows();
    }

    WindowFinder m_find;
    std::function<void(QWidget *)> m_act;
    QString m_what;
    Where m_at;
    Shown m_shown;
    QTimer m_poll;
    QElapsedTimer m_since;
    QPointer<QWidget> m_window;
    bool m_acted = false;
    bool m_missed = false;
    bool m_checked = false;
};

// What to make of a window that act leaves open.
enum class LeftOpen {
    Close, // reject it quietly: staying open may be what the test checks
    Fail,  // reject it and fail
};

// Runs open, a command that shows dialog modally and returns once it is
// closed, and act inside dialog once it is active. True when act ran and
// nothing had to be reported.
[[nodiscard]] inline bool inModal(QDialog &dialog, const std::function<void()> &open, const std::function<void()> &act,
                                  const QString &what, LeftOpen leftOpen = LeftOpen::Close, Where at = Where::current())
{
    bool stayed = false;
    WhenActive when(
        modalWindow(&dialog),
        [&](QWidget *) {
            act();
            if (dialog.isVisible()) {
                stayed = true;
                dialog.reject();
            }
        },
        what, at);
    open();
    if (!when.ran(at))
        return false;
    if (stayed && leftOpen == LeftOpen::Fail) {
        failAt(QStringLiteral("%1 stayed open").arg(what), at);
        return false;
    }
    return !QTest::currentTestFailed();
}

// Shows dialog with exec() and runs act inside it; see inModal.
[[nodiscard]] inline bool execWith(QDialog &dialog, const std::function<void()> &act, const QString &what,
                                   LeftOpen leftOpen = LeftOpen::Close, Where at = Where::current())
{
    return inModal(dialog, [&dialog] { dialog.exec(); }, act, what, leftOpen, at);
}

// Runs command and tells the object name of the modal dialog it showed,
// which is rejected once it is active; empty when none was shown. A dialog
// that is shown but never becomes active fails as in WhenActive.
inline QString modalShownBy(const std::function<void()> &command, Where at = Where::current())
{
    QString shown;
    WhenActive when(
        modalOfType<QDialog>(),
        [&](QWidget *window) {
            shown = window->objectName();
            static_cast<QDialog *>(window)->reject();
        },
        QStringLiteral("modal dialog"), at, WhenActive::Shown::Maybe);
    command();
    return shown;
}

// Answers the modal windows that come up while it lives, each once, once it
// is active: answer looks at the window and may close it. A window shown but
// not active within WaitMs fails and is closed. skip names a window the test
// drives itself.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> answer, Where at = Where::current())
        : m_answer(std::move(answer)), m_at(at)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
        m_poll.start(10);
    }

    QPointer<QWidget> skip;

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == skip || modal == m_answered) {
            m_waiting.invalidate();
            return;
        }
        if (!isActive(modal)) {
            if (m_waitingFor != modal || !m_waiting.isValid()) {
                m_waitingFor = modal;
                m_waiting.start();
            } else if (m_waiting.elapsed() > WaitMs) {
                failAt(QStringLiteral("the modal window %1 (%2) did not become active within %3 s")
                           .arg(modal->objectName(), QString::fromLatin1(modal->metaObject()->className()))
                           .arg(WaitMs / 1000),
                       m_at);
                m_waiting.invalidate();
                closeModalWindows();
            }
            return;
        }
        m_waiting.invalidate();
        m_answered = modal;
        m_answer(modal);
        if (QTest::currentTestFailed())
            closeModalWindows();
    }

    std::function<void(QWidget *)> m_answer;
    Where m_at;
    QTimer m_poll;
    QPointer<QWidget> m_answered;
    QPointer<QWidget> m_waitingFor;
    QElapsedTimer m_waiting;
};

// Closes a modal window that stays open, the same one, longer than WaitMs
// while it lives, and fails the test naming it: for a test whose windows are
// each meant to be open for a moment only.
class ModalWatchdog {
public:
    explicit ModalWatchdog(Where at = Where::current()) : m_at(at)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
        m_poll.start(100);
    }

    bool fired() const { return m_fired; }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != m_open) {
            m_open = modal;
            m_since.start();
            return;
        }
        if (!modal || m_since.elapsed() < WaitMs)
            return;
        m_fired = true;
        failAt(QStringLiteral("the modal window %1 (%2) was left open for %3 s")
                   .arg(modal->windowTitle(), QString::fromLatin1(modal->metaObject()->className()))
                   .arg(WaitMs / 1000),
               m_at);
        closeModalWindows();
    }

    Where m_at;
    QTimer m_poll;
    QPointer<QWidget> m_open;
    QElapsedTimer m_since;
    bool m_fired = false;
};

} // namespace testsupport
