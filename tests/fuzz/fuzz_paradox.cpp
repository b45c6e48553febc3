// SPDX-License-Identifier: GPL-3.0-or-later
// The Paradox reader on any bytes as a table (the first byte chooses
// whether the conversion runs as well, on a checkbook whose SCHECK.DB they
// are). Seeded with tables of the test's fixture writer. A refusal with its
// message is an answer. Faults: a crash, a hang, a sanitizer report; the
// check and the reader disagreeing on whether the bytes are a table; a row
// with another number of values than the table has fields; a failed
// conversion that leaves the directory changed, or one that went through
// and left a Paradox table behind.
// Links: legacy
#include "fuzzsupport.h"

#include "base/clock.h"
#include "base/errors.h"
#include "legacy/conversion.h"
#include "legacy/paradox.h"

#include <QDir>
#include <QMap>

namespace {

const QString &directory()
{
    static const QString dir = fuzz::ScratchDirectory() + QStringLiteral("/paradox");
    return dir;
}

// Every file under dir with its bytes, by its path below dir.
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    const QDir root(dir);
    for (const QString &entry : root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = root.filePath(entry);
        if (QFileInfo(path).isDir()) {
            const auto inner = snapshot(path);
            files.insert(entry + u'/', QByteArray());
            for (auto it = inner.begin(); it != inner.end(); ++it)
                files.insert(entry + u'/' + it.key(), it.value());
        } else {
            files.insert(entry, fuzz::ReadFile(path));
        }
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SetClock([] { return QDateTime(QDate(2026, 12, 20), QTime(9, 5, 7)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const bool convert = in.choice(4) == 0;
    const QByteArray bytes = in.rest();

    QString reason;
    const bool accepted = IsParadoxTable(bytes, &reason);
    FUZZ_CHECK(accepted || !reason.isEmpty(), QStringLiteral("a refusal without a reason"));
    try {
        const ParadoxTable table = ReadParadoxTable(bytes, QStringLiteral("SCHECK.DB"));
        FUZZ_CHECK(accepted, QStringLiteral("read what the check refuses: ") + reason);
        for (const auto &row : table.rows)
            FUZZ_CHECK(row.size() == static_cast<size_t>(table.fields.size()), QStringLiteral("a short row"));
    } catch (const EParadoxError &e) {
        FUZZ_CHECK(!e.message().isEmpty(), QStringLiteral("a refusal without a message"));
        // Only a text in a code page without a table of ours may fail after the checks.
        FUZZ_CHECK(!accepted || e.message().contains(QStringLiteral("Codepage")), e.message());
    }
    if (!convert || !accepted)
        return 0;

    QDir(directory()).removeRecursively();
    QDir().mkpath(directory());
    fuzz::WriteFile(QDir(directory()).filePath(QStringLiteral("SCHECK.DB")), bytes);
    // Read from the file by the sizes its header names, the table is the same.
    FUZZ_CHECK(IsParadoxFile(QDir(directory()).filePath(QStringLiteral("SCHECK.DB"))),
               QStringLiteral("the file reads otherwise than its bytes"));
    const auto before = snapshot(directory());
    try {
        ConvertCheckbook(directory(), QDir(directory()).filePath(QStringLiteral("Paradox-Sicherung")));
        FUZZ_CHECK(!InspectCheckbook(directory()).anyParadox(), QStringLiteral("a Paradox table left after the conversion"));
    } catch (const Exception &e) {
        FUZZ_CHECK(!e.message().isEmpty(), QStringLiteral("an error without a message"));
        FUZZ_CHECK(snapshot(directory()) == before, QStringLiteral("a failed conversion changed the directory: ") + e.message());
    }
    return 0;
}
