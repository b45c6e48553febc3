// SPDX-License-Identifier: GPL-3.0-or-later
// Start of the program: the application object, the German translations and
// the regional settings, then the main window and the message loop.
#pragma once

#include <QTranslator>

// The names of the modifier keys as the menus show them beside a shortcut:
// "Umsch" for Shift ("Umsch+F1"); Qt's German texts say "Umschalt". Every
// other text is left to the translators installed before it.
class TKeyNames : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Loads Qt's own German texts (qtbase_de, from Qt's translation directory)
// into translator and installs it in the application, keyNames over it.
// False when the translation cannot be loaded; Qt's texts then stay
// English, the key names are installed all the same.
bool InstallQtTranslations(QTranslator &translator, TKeyNames &keyNames);

int RunTalvero(int argc, char *argv[]);
