// Start of the program: the application object, the German translations and
// the regional settings, then the main window and the message loop.
#pragma once

int RunTalvero(int argc, char *argv[]);
