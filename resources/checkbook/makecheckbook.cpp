// SPDX-License-Identifier: GPL-3.0-or-later
// Lays out the default checkbook in the directory given as the one argument.
#include "store/checkbookfiles.h"

#include "base/errors.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "Aufruf: make_default_checkbook <Verzeichnis>\n";
        return 2;
    }
    try {
        QTextStream out(stdout);
        for (const QString &line : CreateDefaultCheckbook(args.at(1)))
            out << line << '\n';
    } catch (const Exception &error) {
        err << error.message() << '\n';
        return 1;
    }
    return 0;
}
