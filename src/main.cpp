// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: hands over to the shell.
#include "shell/application.h"

int main(int argc, char *argv[])
{
    return RunTalvero(argc, argv);
}
