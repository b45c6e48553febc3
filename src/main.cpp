// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the command line is decided first, without a display
// (the help, the version, the commands for scripts); everything else hands
// over to the shell and its windows.
#include "shell/application.h"
#include "shell/commandline.h"

#include <csignal>

int main(int argc, char *argv[])
{
    // A write beyond the file size limit fails with EFBIG and is reported
    // as a full disk, by the commands as by the windows; the signal would
    // end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const std::optional<int> status = RunCommandLine(argc, argv))
        return *status;
    return RunTalvero(argc, argv);
}
