// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a checkbook of 100,000 checks: the start until the
// window is shown and the entry row ready, against a bare Qt window plus the
// raw read of the same rows; 1,000 Down keys in the register grid against
// 1,000 moves of the table engine alone.
#include "bench/benchcommon.h"
#include "boundwidgets/dbgrid.h"
#include "dates/regional.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace bench;

namespace {

class FixedTextModel : public QAbstractTableModel {
public:
    FixedTextModel(int rows, int columns) : m_rows(rows), m_columns(columns) {}
    int rowCount(const QModelIndex &) const override { return m_rows; }
    int columnCount(const QModelIndex &) const override { return m_columns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("Zelle %1").arg(index.column())) : QVariant();
    }

private:
    int m_rows;
    int m_columns;
};

// Starts the whole program on directory and returns when the show handler
// has bound the checkbook and the entry row stands on a new check.
std::unique_ptr<TalveroProgram> startProgram(const QString &directory)
{
    auto program = std::make_unique<TalveroProgram>();
    program->Hauptfenster->hooks().setProgramDirectory = [directory](AppState &state) {
        state.programDirectory = directory;
        state.checkbookDirectory = directory;
    };
    program->Hauptfenster->show();
    QCoreApplication::processEvents();
    if (program->Book->Hauptfenster.Tbl_Scheck.State() != TDataSetState::dsInsert) {
        std::fprintf(stderr, "the program did not start on a new check\n");
        std::exit(1);
    }
    return program;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
    ScopedMessageBoxResponder noBoxes([](const MessageBoxRequest &request) {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(request.text));
        return MessageBoxAnswer::Ok;
    });
    QTemporaryDir dir;
    CreateDefaultCheckbook(dir.path());
    const QString file = dir.filePath(ScheckFileName());
    fill(file);
    std::printf("%d checks in %s\n", Checks, qPrintable(file));
    volatile long long sink = 0;

    {
        const double rawMs = best(5, [&] {
            QWidget window;
            window.resize(763, 447);
            window.show();
            QCoreApplication::processEvents();
            sqlite3 *db = rawOpen(file);
            sink = sink + rawSelect(db, "Ausstelldatum");
            sqlite3_close(db);
        });
        const double oursMs = best(5, [&] { startProgram(dir.path()); });
        report("start until the main window is ready", oursMs, rawMs);
    }

    auto program = startProgram(dir.path());
    TTable &checks = program->Book->Hauptfenster.Tbl_Scheck;
    checks.Cancel();
    TDBGrid *grid = program->DBGrid1;
    grid->setFocus();
    {
        checks.First();
        const double engineMs = best(1, [&] {
            for (int i = 0; i < 1000; ++i)
                checks.Next();
        });
        checks.First();
        QCoreApplication::processEvents();
        const double keysMs = best(1, [&] {
            for (int i = 0; i < 1000; ++i)
                QTest::keyClick(grid, Qt::Key_Down);
        });
        if (checks.RecNo() != 1001) {
            std::fprintf(stderr, "the Down keys moved to record %d\n", checks.RecNo());
            return 1;
        }
        report("1000 Down keys in the grid", keysMs, engineMs);

        // The same with the grid repainted after every key, as a slow typist
        // sees it, against a plain table view of as many rows and columns
        // whose model returns fixed texts.
        FixedTextModel model(Checks, grid->GridModel()->columnCount());
        QTableView plain;
        plain.setModel(&model);
        plain.setGeometry(grid->geometry());
        plain.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        plain.show();
        QCoreApplication::processEvents();
        const double plainMs = best(1, [&] {
            for (int i = 0; i < 1000; ++i) {
                QTest::keyClick(&plain, Qt::Key_Down);
                plain.viewport()->repaint();
            }
        });
        checks.First();
        QCoreApplication::processEvents();
        const double paintedMs = best(1, [&] {
            for (int i = 0; i < 1000; ++i) {
                QTest::keyClick(grid, Qt::Key_Down);
                grid->viewport()->repaint();
            }
        });
        report("1000 Down keys, each repainted (raw: plain table view)", paintedMs, plainMs);
    }
    return 0;
}
