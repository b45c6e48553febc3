// SPDX-License-Identifier: GPL-3.0-or-later
// The mode rule, the XDG directories and the seeding of a user's program
// directory.
#include "shell/installation.h"

#include "base/fileio.h"
#include "base/filenames.h"
#include "shell/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// Decides from the executable's directory whether the program runs installed or from its own
// folder, and derives from that where files are read and written. LayoutFor() gets the compiled-in
// paths and the user's environment as arguments, so the rule can be run with other values;
// CurrentProgramLayout() supplies the real ones. PrepareProgramDirectory() then acts on a finished
// layout: it creates the directories first, copies what is missing and hands failures back as
// text.
const QString ProgramFolder = QStringLiteral("talvero");

// The files a user's directory receives are small; a larger one is no copy
// of ours.
constexpr qint64 MaxSeededFileBytes = 256 * 1024 * 1024;

// Canonical when the directory exists, cleaned otherwise, so that /bin and
// /usr/bin compare equal on a merged-/usr system.
QString ComparablePath(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

QString DataBesideExecutable(const QString &executableDirectory, const InstallPaths &paths)
{
    if (paths.dataFromBin.isEmpty())
        return QString();
    return QDir::cleanPath(JoinPath(executableDirectory, paths.dataFromBin));
}

QString AbsoluteOrEmpty(const QString &path)
{
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

// Creates directory and its missing parents with mode 0700.
bool MakePrivatePath(const QString &directory)
{
    const QFileInfo info(directory);
    if (info.isDir())
        return true;
    if (info.exists())
        return false;
    const QString parent = info.absolutePath();
    // mkdir() below makes a single level, so the missing parents are made first, from the
    // outermost inwards. The comparison ends the recursion at a root, which is its own parent.
    if (parent != directory && !MakePrivatePath(parent))
        return false;
    // mkdir() also fails when the directory has appeared since the check above, for instance
    // through a second start of the program; the second look counts that as success.
    return QDir().mkdir(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(directory).isDir();
}

// Copies source to target through a temporary file beside target, so that a
// failed copy leaves no half file that would later count as present; the
// final rename refuses to replace a file. The reason of a failure, empty
// when the copy is there.
QString CopyWithoutReplacing(const QString &source, const QString &target)
{
    try {
        // The source is read before the call that creates the target begins, so a source that
        // cannot be read leaves the target untouched.
        CreateFileAtomically(target, ReadRegularFile(source, MaxSeededFileBytes), 0600);
    } catch (const EFileWriteError &error) {
        // The caller puts this text after a full stop, so it is made a sentence of its own.
        QString reason = error.reason();
        if (!reason.isEmpty())
            reason[0] = reason[0].toUpper();
        return reason + u'.';
    } catch (const EInOutError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

InstallPaths CompiledInstallPaths()
{
    return {QStringLiteral(TALVERO_INSTALL_BINDIR), QStringLiteral(TALVERO_INSTALL_DATADIR),
            QStringLiteral(TALVERO_DATA_FROM_BIN)};
}

UserEnvironment ProcessUserEnvironment()
{
    UserEnvironment env{qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_DATA_HOME"),
                        qEnvironmentVariable("XDG_CONFIG_HOME")};
    // An empty or relative HOME counts as none. If the account lookup fails as well, home keeps
    // the value from the environment.
    if (!QDir::isAbsolutePath(env.home)) {
        // Without HOME the account's home directory is the user's.
        if (const passwd *account = ::getpwuid(::getuid()); account && account->pw_dir)
            env.home = QString::fromLocal8Bit(account->pw_dir);
    }
    return env;
}

QString XdgDataHome(const UserEnvironment &env)
{
    const QString given = AbsoluteOrEmpty(env.xdgDataHome);
    return given.isEmpty() ? JoinPath(QDir::cleanPath(env.home), QStringLiteral(".local/share")) : given;
}

QString XdgConfigHome(const UserEnvironment &env)
{
    const QString given = AbsoluteOrEmpty(env.xdgConfigHome);
    return given.isEmpty() ? JoinPath(QDir::cleanPath(env.home), QStringLiteral(".config")) : given;
}

ProgramMode ProgramModeOf(const QString &executableDirectory, const InstallPaths &paths)
{
    const QString beside = DataBesideExecutable(executableDirectory, paths);
    if (!beside.isEmpty() && QFileInfo(beside).isDir())
        return ProgramMode::Installed;
    // Reached when no data directory lies beside the executable: being in the compiled-in binary
    // directory is then enough to count as installed.
    if (!paths.binDirectory.isEmpty() && ComparablePath(executableDirectory) == ComparablePath(paths.binDirectory))
        return ProgramMode::Installed;
    return ProgramMode::ProgramDirectory;
}

ProgramLayout LayoutFor(const QString &executableDirectory, const InstallPaths &paths, const UserEnvironment &env)
{
    ProgramLayout layout;
    layout.mode = ProgramModeOf(executableDirectory, paths);
    if (layout.mode == ProgramMode::ProgramDirectory) {
        layout.programDirectory = executableDirectory;
        layout.settingsDirectory = executableDirectory;
        layout.filesDirectory = executableDirectory;
        return layout;
    }
    const QString beside = DataBesideExecutable(executableDirectory, paths);
    // The mode may be Installed through the binary directory alone, so the directory beside is
    // tested again. From /opt/t/bin, "../share/talvero" gives /opt/t/share/talvero; if that is no
    // directory, the compiled-in one is taken, without a check that it exists.
    layout.filesDirectory = !beside.isEmpty() && QFileInfo(beside).isDir() ? beside : paths.dataDirectory;
    layout.programDirectory = JoinPath(XdgDataHome(env), ProgramFolder);
    layout.settingsDirectory = JoinPath(XdgConfigHome(env), ProgramFolder);
    return layout;
}

ProgramLayout CurrentProgramLayout()
{
    return LayoutFor(ProgramDirectoryOf(ExecutablePath()), CompiledInstallPaths(), ProcessUserEnvironment());
}

const QStringList &SeededFileNames()
{
    static const QStringList names = {QStringLiteral("SCHECK.DB"), QStringLiteral("SCHECKAR.DB"),
                                      QStringLiteral("SCHECK.lst")};
    return names;
}

QStringList PrepareProgramDirectory(const ProgramLayout &layout)
{
    QStringList failures;
    if (layout.mode != ProgramMode::Installed)
        return failures;
    if (!MakePrivatePath(layout.settingsDirectory))
        failures << QStringLiteral("Das Verzeichnis für die Einstellungen '%1' kann nicht angelegt werden.")
                        .arg(layout.settingsDirectory);
    if (!MakePrivatePath(layout.programDirectory)) {
        failures << QStringLiteral("Das persönliche Programmverzeichnis '%1' kann nicht angelegt werden.")
                        .arg(layout.programDirectory);
        // Without the target directory no copy could succeed, so this one message stands for all
        // of them.
        return failures;
    }
    for (const QString &name : SeededFileNames()) {
        const QString source = FindFileNoCase(layout.filesDirectory, name);
        if (source.isEmpty() || !QFileInfo(source).isFile())
            continue;
        // A scheck.db already there keeps SCHECK.DB from being copied; otherwise two files
        // differing only in case could lie side by side.
        if (!FindFileNoCase(layout.programDirectory, name).isEmpty())
            continue;
        // The copy takes the spelling the source has on disk, which may differ in case from name.
        const QString reason = CopyWithoutReplacing(source, JoinPath(layout.programDirectory, QFileInfo(source).fileName()));
        if (!reason.isEmpty())
            failures << QStringLiteral("Die Datei '%1' kann nicht nach '%2' kopiert werden. %3")
                            .arg(source, layout.programDirectory, reason);
    }
    return failures;
}
