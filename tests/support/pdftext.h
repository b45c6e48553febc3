// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a PDF that the program wrote, as Qt Pdf reads it, for tests
// that check what a print run or a preview put on the pages.
#pragma once

#include <QPdfDocument>
#include <QString>

namespace testsupport {

// The texts of a PDF's pages, joined in page order; empty when it does not load.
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
