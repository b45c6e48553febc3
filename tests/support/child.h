// SPDX-License-Identifier: GPL-3.0-or-later
// Work in a child process of the test, for what must not touch the test's
// own process: a file size limit, a mount namespace, another user, a signal.
// The child is forked, so it starts with everything the test has set up,
// and it ends with _exit, so that nothing the test owns is torn down twice.
// What the work returns comes back through a pipe; the wait for it is
// bounded, and a child that does not end in time is killed.
#pragma once

#include "base/errors.h"

#include "support/windows.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <functional>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

struct ChildRun {
    bool ended = false; // exited by itself within the wait
    int code = -1;      // its exit code; 0 after work returned
    QByteArray output;  // what work returned, or the text of what it raised
};

// Runs work in a forked child. The child exits with 0 once work has
// returned, with 4 when work raised one of our errors (output: its text)
// and with 5 for anything else.
inline ChildRun runInChild(const std::function<QByteArray()> &work, int waitMs = WaitMs)
{
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0)
        return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        int code = 0;
        QByteArray out;
        try {
            out = work();
        } catch (const Exception &error) {
            out = error.what();
            code = 4;
        } catch (...) {
            code = 5;
        }
        const char *p = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, static_cast<size_t>(left));
            if (n <= 0)
                break;
            p += n;
            left -= n;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return run;
    }
    QElapsedTimer since;
    since.start();
    char buffer[4096];
    bool open = true;
    while (open && since.elapsed() < waitMs) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(waitMs - since.elapsed()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            run.output.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            open = false;
    }
    ::close(fds[0]);
    int status = 0;
    if (open) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return run;
    }
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.ended = true;
        run.code = WEXITSTATUS(status);
    }
    return run;
}

} // namespace testsupport
