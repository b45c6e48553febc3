// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the commands for scripts run without a display on the
// widget-free libraries; everything else hands over to the shell.
#include "legacy/commands.h"
#include "printing/printpdf.h"
#include "shell/application.h"
#include "shell/installation.h"

#include <csignal>

int main(int argc, char *argv[])
{
    // A write beyond the file size limit fails with EFBIG and is reported
    // as a full disk; the signal would end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (IsPrintPdfCommand(argc, argv))
        return RunPrintPdfCommand(argc, argv, [] { return CurrentProgramLayout().programDirectory; });
    if (IsTalveroCommand(argc, argv))
        return RunTalveroCommand(argc, argv, [] { return CurrentProgramLayout().programDirectory; });
    return RunTalvero(argc, argv);
}
