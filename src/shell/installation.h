// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's files are: the one rule that tells an installed
// program from a program directory, the per-user directories of an
// installed program, and the copies a new user's directory receives.
#pragma once

#include <QString>
#include <QStringList>

// Program-directory mode: the executable's directory holds the program's
// files and is written into (the build's talvero/ folder, a portable copy).
// Installed mode: the executable lies in PREFIX/bin, its files in
// PREFIX/share/talvero, and what a user writes goes under the XDG
// directories of that user. Whether a directory may be written never
// decides.
enum class ProgramMode { ProgramDirectory, Installed };

// The places the build compiled in: the binary directory and the data
// directory of the install prefix, and the path from the first to the
// second ("../share/talvero" for the usual layout).
struct InstallPaths {
    QString binDirectory;
    QString dataDirectory;
    QString dataFromBin;
};
InstallPaths CompiledInstallPaths();

// The variables of the environment the per-user directories follow.
struct UserEnvironment {
    QString home;
    QString xdgDataHome;
    QString xdgConfigHome;
};
UserEnvironment ProcessUserEnvironment();

// The XDG base directories of a user: the variable when it holds an
// absolute path, else HOME/.local/share and HOME/.config.
QString XdgDataHome(const UserEnvironment &env);
QString XdgConfigHome(const UserEnvironment &env);

struct ProgramLayout {
    ProgramMode mode = ProgramMode::ProgramDirectory;
    // Written by the program: the default checkbook, the report project, the
    // preview files, intl.ini.
    QString programDirectory;
    // Holds TALVERO.CFG.
    QString settingsDirectory;
    // The program's own files, read in place (the help); in installed mode
    // also the originals of the copies a user receives.
    QString filesDirectory;
};

// Installed mode when PREFIX/share/talvero exists beside the executable's
// directory (bin/../share/talvero) or the executable's directory is the
// compiled-in binary directory; program-directory mode otherwise.
ProgramMode ProgramModeOf(const QString &executableDirectory, const InstallPaths &paths);

// The layout for an executable directory; in installed mode the program's
// files are found beside the executable first, then in the compiled-in
// data directory.
ProgramLayout LayoutFor(const QString &executableDirectory, const InstallPaths &paths,
                        const UserEnvironment &env);

// The layout of the running executable in the environment of the process.
ProgramLayout CurrentProgramLayout();

// The files a user's program directory receives from the program's files:
// the default checkbook and the report project.
const QStringList &SeededFileNames();

// In installed mode: creates the per-user directories (mode 0700 where they
// are new) and copies every file of SeededFileNames() that the program's
// files hold and the user's directory lacks (in any case of its name),
// owner-writable, never replacing a file. A copy appears whole or not at
// all. Does nothing in program-directory mode. Returns a German message per
// failure; what could be done is done.
QStringList PrepareProgramDirectory(const ProgramLayout &layout);
