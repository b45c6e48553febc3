// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file reader on any bytes as TALVERO.CFG. What it reads is
// what the writer would write back: the directory of at most 255
// characters, never a split surrogate pair, and the file written from the
// values read reads back as the same values.
// Links: shell
#include "fuzzsupport.h"

#include "shell/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    AppState state;
    state.checkbookDirectory = QStringLiteral("/vorher");
    ParseSettings(bytes, state);
    const QString &dir = state.checkbookDirectory;
    FUZZ_CHECK(dir.size() <= 255, dir);
    FUZZ_CHECK(dir.isEmpty() || !dir.back().isHighSurrogate(), dir);
    FUZZ_CHECK(!dir.contains(u'\r') && !dir.contains(u'\n') && !dir.contains(QChar(26)), dir);

    AppState back;
    ParseSettings(SettingsText(state, dir), back);
    FUZZ_CHECK(back.checkbookDirectory == dir, back.checkbookDirectory);
    FUZZ_CHECK(back.toolbarShown == state.toolbarShown, dir);
    FUZZ_CHECK(back.navigatorShown == state.navigatorShown, dir);
    FUZZ_CHECK(back.gridColour == state.gridColour, QString::number(state.gridColour));
    return 0;
}
