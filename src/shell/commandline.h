// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, decided before any application object exists,
// so that the commands for scripts, the help and the version need no
// display. Every option is one row of one table (commandline.cpp): its
// name, the arguments it takes, one line for the usage, and what runs it. A
// command that comes with the program adds its row there, and the usage and
// the manual page list it.
#pragma once

#include <QString>

#include <optional>

// What the command line asks for. An option of ours (anywhere after the
// options Qt takes for the windows, such as -platform NAME) runs here and
// gives the exit status: --help and -h print the usage (0), --version the
// program's version (0), a command for scripts its own result. Anything
// else is refused with the usage on standard error and the status 2.
// Without an option of ours: nothing, and the windows start.
std::optional<int> RunCommandLine(int argc, char *argv[]);

// The usage as --help prints it: German, one line per option.
QString CommandLineUsage();
