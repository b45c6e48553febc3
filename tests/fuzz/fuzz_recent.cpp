// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of the last checkbooks' list on any bytes as ZULETZT.CFG. What
// it lists is at most four different directories that may be listed (no
// control characters, absolute, cleaned, not too long), and the file
// written from them reads back as the same list.
// Links: shell
#include "fuzzsupport.h"

#include "shell/recentcheckbooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList list = ParseRecentCheckbooks(bytes);
    FUZZ_CHECK(list.size() <= MaxRecentCheckbooks, QString::number(list.size()));
    QStringList once = list;
    FUZZ_CHECK(once.removeDuplicates() == 0, list.join(u'|'));
    for (const QString &directory : list)
        FUZZ_CHECK(IsListableCheckbook(directory), directory);
    FUZZ_CHECK(ParseRecentCheckbooks(RecentCheckbooksText(list)) == list, list.join(u'|'));
    return 0;
}
