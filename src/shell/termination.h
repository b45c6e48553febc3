// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the program on SIGTERM, SIGINT and SIGHUP (the session ending,
// a shutdown, Ctrl+C in the terminal): as a confirmed close, without the
// question no one is there to answer, and within a second whatever the
// program is doing. The end runs on the user-interface thread in whichever
// event loop runs there, a dialog's too; when that thread does not come to
// an event loop in time (a long run, a blocked call), a watchdog thread ends
// the process itself. What it cuts short is safe to cut: every write of a
// table is a transaction, every other file is replaced atomically and the
// temporaries left go with the next write.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class TerminationWatcher {
public:
    // The time from the signal until the watchdog ends the process.
    static constexpr int GraceMs = 800;

    // Installs the signal handlers and starts the watchdog. A signal before
    // Watch() waits for it (the windows are being made), within the grace
    // time as any other.
    TerminationWatcher();
    // Stops the watchdog and restores the default handlers.
    ~TerminationWatcher();
    TerminationWatcher(const TerminationWatcher &) = delete;
    TerminationWatcher &operator=(const TerminationWatcher &) = delete;

    // end runs once, on the user-interface thread, after the first signal:
    // it writes what must be kept and leaves the event loops. Should the
    // process still run when the grace time is over, it exits with status
    // 0 once end has run, otherwise with 128 plus the signal's number and a
    // message on the error output; so does a second signal at once. An
    // empty end stops the watching before what end would touch goes.
    void Watch(std::function<void()> end);

private:
    void watch();
    void post();
    [[noreturn]] void force();

    std::thread m_thread;
    std::mutex m_mutex;
    std::function<void()> m_end; // set by Watch, under m_mutex
    bool m_signalled = false;    // under m_mutex
    bool m_posted = false;       // under m_mutex
    std::atomic<int> m_signal{0};
    std::atomic<bool> m_ended{false};
};
