// SPDX-License-Identifier: GPL-3.0-or-later
// The table of the program's options and its dispatch.
#include "shell/commandline.h"

#include "legacy/commands.h"
#include "printing/printpdf.h"
#include "shell/installation.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Runner = int (*)(int argc, char *argv[]);

int printUsage(int, char *[]);
int printVersion(int, char *[]);

QString programDirectory()
{
    return CurrentProgramLayout().programDirectory;
}

// The commands for scripts run on the widget-free libraries, with the
// program directory's intl.ini: --convert, --export-csv, --copy-to-server.
int runScriptCommand(int argc, char *argv[])
{
    return RunTalveroCommand(argc, argv, programDirectory);
}

// The check list as a PDF file, on the offscreen platform, with the
// program directory's report project and intl.ini.
int runPrintPdf(int argc, char *argv[])
{
    return RunPrintPdfCommand(argc, argv, programDirectory);
}

struct Option {
    const char *name;      // as typed: "--convert"
    const char *alias;     // a short form, or nullptr
    const char *arguments; // as the usage names them
    const char *summary;   // what it does, in German, lines of at most 72 characters
    Runner run;
};

// One row per option, in the order of the usage.
const Option Options[] = {
    {"--convert", nullptr, "VERZEICHNIS",
     "wandelt ein Scheckbuch im alten Paradox-Format in das heutige um; die\n"
     "alten Dateien bleiben in einem Sicherungsordner im Scheckbuch",
     runScriptCommand},
    {"--export-csv", nullptr, "VERZEICHNIS|VERBINDUNG [DATEI]",
     "schreibt die Schecks des Scheckbuchs im VERZEICHNIS oder auf dem Server\n"
     "der VERBINDUNG als CSV-Datei, ohne DATEI auf die Standardausgabe",
     runScriptCommand},
    {"--print-pdf", nullptr, "SCHECKBUCH DATEI [--project PROJEKTDATEI]",
     "schreibt die Scheckliste des Scheckbuchs im Verzeichnis SCHECKBUCH als\n"
     "PDF-Datei DATEI, wie die Druckvorschau sie zeigt, nach SCHECK.lst oder\n"
     "nach PROJEKTDATEI",
     runPrintPdf},
    {"--copy-to-server", nullptr, "VERZEICHNIS VERBINDUNG",
     "kopiert das Scheckbuch im VERZEICHNIS mit allen Schecks und Scheckarten\n"
     "in die Datenbank der VERBINDUNG auf einem PostgreSQL-Server, ganz oder\n"
     "gar nicht; eine Datenbank mit einem Scheckbuch bleibt unberührt",
     runScriptCommand},
    {"--help", "-h", "", "zeigt diese Hilfe", printUsage},
    {"--version", nullptr, "", "zeigt die Fassung von Talvero", printVersion},
};

// The options Qt takes for the windows, with or without a value; they may
// be written with one dash or two, the value also after "=".
const char *const QtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "style", "stylesheet", "session", "display", "geometry", "title", "name", "visual", "fn", "font", "bg",
    "background", "fg", "foreground", "btn", "button", "im", "inputstyle", "qmljsdebugger",
};
const char *const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "cmap"};

// How many arguments the Qt option at argv[i] takes up (1 or 2); 0 when it
// is none of Qt's.
int qtOptionLength(int argc, char *argv[], int i)
{
    const char *arg = argv[i];
    if (arg[0] != '-' || arg[1] == '\0')
        return 0;
    const char *name = arg[1] == '-' ? arg + 2 : arg + 1;
    const char *equals = std::strchr(name, '=');
    const size_t length = equals ? size_t(equals - name) : std::strlen(name);
    for (const char *option : QtOptionsWithValue) {
        if (std::strlen(option) == length && std::strncmp(name, option, length) == 0)
            return equals || i + 1 >= argc ? 1 : 2;
    }
    for (const char *flag : QtFlags) {
        if (!equals && std::strcmp(name, flag) == 0)
            return 1;
    }
    return 0;
}

const Option *optionNamed(const char *arg)
{
    for (const Option &option : Options) {
        if (std::strcmp(arg, option.name) == 0 || (option.alias && std::strcmp(arg, option.alias) == 0))
            return &option;
    }
    return nullptr;
}

void write(std::FILE *stream, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
    std::fflush(stream);
}

int printUsage(int, char *[])
{
    write(stdout, CommandLineUsage());
    return 0;
}

int printVersion(int, char *[])
{
    write(stdout, QStringLiteral("Talvero %1\nFreie Software unter der GNU General Public License, Version 3 oder "
                                 "später.\n")
                      .arg(QStringLiteral(TALVERO_VERSION)));
    return 0;
}

} // namespace

QString CommandLineUsage()
{
    QString text = QStringLiteral("Aufruf: talvero [Qt-Optionen] [OPTION]\n\n"
                                  "Ohne Option startet Talvero mit dem Scheckbuch, das beim letzten Beenden geöffnet "
                                  "war.\n\nOptionen:\n");
    for (const Option &option : Options) {
        QString call = QString::fromLatin1(option.name);
        if (option.alias)
            call = QString::fromLatin1(option.alias) + QStringLiteral(", ") + call;
        if (*option.arguments)
            call += u' ' + QString::fromUtf8(option.arguments);
        text += QStringLiteral("  %1\n").arg(call);
        for (const QString &line : QString::fromUtf8(option.summary).split(u'\n'))
            text += QStringLiteral("        %1\n").arg(line);
    }
    text += QStringLiteral("\nEin Befehl endet mit dem Status 0, bei einem Fehler mit 1 und dem Grund auf der\n"
                           "Standardfehlerausgabe. Eine unbekannte Option oder ein Wort, das keine Option\n"
                           "ist, zeigt diese Hilfe dort und endet mit 2.\n");
    return text;
}

std::optional<int> RunCommandLine(int argc, char *argv[])
{
    for (int i = 1; i < argc;) {
        if (const int taken = qtOptionLength(argc, argv, i)) {
            i += taken;
            continue;
        }
        const Option *option = optionNamed(argv[i]);
        if (!option) {
            write(stderr, QStringLiteral("talvero: unbekannte Option '%1'\n\n").arg(QString::fromLocal8Bit(argv[i])));
            write(stderr, CommandLineUsage());
            return 2;
        }
        // The command sees itself as the first argument, with what follows
        // it; Qt's options before it are the windows', which do not start.
        std::vector<char *> arguments{argv[0]};
        arguments.insert(arguments.end(), argv + i, argv + argc);
        arguments.push_back(nullptr);
        return option->run(int(arguments.size()) - 1, arguments.data());
    }
    return std::nullopt;
}
