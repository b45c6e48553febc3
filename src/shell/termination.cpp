// SPDX-License-Identifier: GPL-3.0-or-later
// The signal handlers, the watchdog thread and the end on the user-interface
// thread. The handler only writes the signal's number into a pipe; the
// watchdog reads it, asks the user-interface thread for the end and ends
// the process itself when the grace time is over.
#include "shell/termination.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Written by the handlers; the byte 0 asks the watchdog to stop.
int SignalPipe[2] = {-1, -1};

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void NoteSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
    errno = saved;
}

void writeAll(int fd, const QByteArray &text)
{
    const char *p = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

} // namespace

TerminationWatcher::TerminationWatcher()
{
    if (::pipe2(SignalPipe, O_CLOEXEC) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Signals)
        ::sigaction(signal, &action, nullptr);
    m_thread = std::thread([this] { watch(); });
}

TerminationWatcher::~TerminationWatcher()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (const int signal : Signals)
        ::sigaction(signal, &action, nullptr);
    if (m_thread.joinable()) {
        const unsigned char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &stop, 1);
        m_thread.join();
    }
    for (int &fd : SignalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationWatcher::Watch(std::function<void()> end)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_end = std::move(end);
    if (m_signalled)
        post();
}

// Under m_mutex.
void TerminationWatcher::post()
{
    if (!m_end || m_posted)
        return;
    m_posted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            std::function<void()> end;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                end = m_end;
            }
            try {
                if (end)
                    end();
            } catch (...) {
                // What end could not write it has said itself.
            }
            m_ended = true;
        },
        Qt::QueuedConnection);
}

void TerminationWatcher::watch()
{
    using Clock = std::chrono::steady_clock;
    const auto next = [](int timeoutMs) -> int {
        // The next byte: 0 to stop, a signal, or -1 when the time is over.
        for (;;) {
            pollfd p{SignalPipe[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, timeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return -1;
            unsigned char byte = 0;
            const ssize_t n = ::read(SignalPipe[0], &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            return n == 1 ? byte : 0;
        }
    };
    const int first = next(-1);
    if (first <= 0)
        return;
    m_signal = first;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
        post();
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(GraceMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int byte = next(static_cast<int>(std::max<long long>(left, 0)));
        // The program ended by itself.
        if (byte == 0)
            return;
        // The time is over, or a second signal insists.
        force();
    }
}

void TerminationWatcher::force()
{
    const int signal = m_signal;
    if (m_ended)
        ::_exit(0);
    const QString name = QString::fromLocal8Bit(::strsignal(signal));
    writeAll(STDERR_FILENO, QStringLiteral("talvero: beendet durch das Signal %1 (%2), ohne die Einstellungen zu schreiben: "
                                           "das Programm kam nicht rechtzeitig dazu.\n")
                                .arg(signal)
                                .arg(name)
                                .toLocal8Bit());
    ::_exit(128 + signal);
}
