// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the command line is decided first, without a display
// (the help, the version, the commands for scripts); everything else hands
// over to the shell and its windows.
#include "shell/application.h"
#include "shell/commandline.h"

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = RunCommandLine(argc, argv))
        return *status;
    return RunTalvero(argc, argv);
}
