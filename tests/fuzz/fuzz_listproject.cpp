// SPDX-License-Identifier: GPL-3.0-or-later
// The list project reader on any bytes as a project file. It never throws;
// a file it reads is written back by the writer as a file that reads as the
// same project (unknown keys included), and a refused file has a message
// naming it.
// Links: reportlib
#include "fuzzsupport.h"

#include "reportlib/listproject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace reportlib;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString name = QStringLiteral("SCHECK.lst");
    const TLoadResult read = ParseListProject(bytes, name);
    if (read.status != TLoadStatus::Loaded) {
        FUZZ_CHECK(read.status == TLoadStatus::Damaged, QString::fromUtf8(bytes.left(200)));
        FUZZ_CHECK(read.message.contains(name), read.message);
        return 0;
    }
    const QByteArray written = SerializeListProject(read.project);
    const TLoadResult back = ParseListProject(written, name);
    FUZZ_CHECK(back.status == TLoadStatus::Loaded, back.message);
    FUZZ_CHECK(back.project == read.project, QString::fromUtf8(written.left(400)));
    FUZZ_CHECK(read.project.pageWidthMm() >= 0 && read.project.pageHeightMm() >= 0, QString());
    return 0;
}
