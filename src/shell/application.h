// Start of the program: the application object, the German translations and
// the regional settings, then the main window and the message loop.
#pragma once

class QTranslator;

// Loads Qt's own German texts (qtbase_de, from Qt's translation directory)
// into translator and installs it in the application. False when the
// translation cannot be loaded; Qt's texts then stay English.
bool InstallQtTranslations(QTranslator &translator);

int RunTalvero(int argc, char *argv[]);
