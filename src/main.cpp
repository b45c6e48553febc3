// The program's entry: the commands for scripts run without a display on the
// widget-free libraries; everything else hands over to the shell.
#include "legacy/commands.h"
#include "shell/application.h"

int main(int argc, char *argv[])
{
    if (IsTalveroCommand(argc, argv))
        return RunTalveroCommand(argc, argv);
    return RunTalvero(argc, argv);
}
