// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a PDF as Qt Pdf reads it, for tests that look at what a run
// printed or previewed (missing fonts give blank pages without a warning).
#pragma once

#include <QPdfDocument>
#include <QString>

namespace testsupport {

// The texts of a PDF's pages, joined in page order, each ended by a line
// break; empty when the file does not load.
inline QString pdfText(const QString &path)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return QString();
    QString text;
    for (int page = 0; page < document.pageCount(); ++page)
        text += document.getAllText(page).text() + u'\n';
    return text;
}

} // namespace testsupport
