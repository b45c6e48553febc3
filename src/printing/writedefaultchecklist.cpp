// SPDX-License-Identifier: GPL-3.0-or-later
// Build step: writes the default check list project to the path given;
// with --if-missing only where no project lies yet, so that a layout the
// user designed in a program directory is never replaced.
#include "printing/checklistproject.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool ifMissing = argc == 3 && std::strcmp(argv[1], "--if-missing") == 0;
    if (argc != 2 && !ifMissing) {
        std::fprintf(stderr, "Aufruf: %s [--if-missing] ZIELDATEI\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[argc - 1]);
    if (ifMissing && QFileInfo::exists(path))
        return 0;
    QString message;
    if (!reportlib::SaveListProject(DefaultCheckListProject(), path, &message)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
        return 1;
    }
    return 0;
}
