// SPDX-License-Identifier: GPL-3.0-or-later
// Laid-out pages as vector drawings in millimetres: texts at their baseline,
// lines and filled rectangles, kept compactly (all texts in one buffer). A
// long run moves each finished page out of memory into a temporary file
// (spilling), so that its memory does not grow with its pages; the texts
// that wait for the page count are added to such a page afterwards and
// join it when it is played. The same pages are played onto a PDF writer, a
// printer or a widget, searched by the preview, and stored in the preview
// directory beside the PDF.
#pragma once

#include "reportlib/listproject.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QTemporaryFile;

namespace reportlib {

// Font metrics taken once at a fixed high resolution, in millimetres, so
// that layout does not depend on the device it is played onto.
class TFontMetricsMm {
public:
    explicit TFontMetricsMm(const TFontSpec &font);
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    double height() const { return m_ascent + m_descent; }
    // The advance of text, without kerning (never narrower than drawn).
    double width(QStringView text) const;
    // How many characters width() has measured in this process, so that a
    // test can tell how often a layout measures its text.
    static qint64 MeasuredCharacters();
    // The family actually used: a family that is not installed falls back
    // to a metric-compatible or a plain sans-serif face that is.
    const QString &family() const { return m_family; }

private:
    double advance(char16_t c) const;

    QFont m_font;
    QString m_family;
    double m_ascent = 0, m_descent = 0;
    std::array<float, 256> m_latin{};
    mutable QHash<char16_t, double> m_other;
};

// The family to draw a requested family with.
QString ResolveFontFamily(const QString &requested);

struct TPageItem {
    enum Kind : quint8 { Text, Line, Fill };
    quint8 kind = Text;
    enum Flag : quint8 { Clipped = 1, Continues = 2 };
    quint8 flags = 0;      // Text: Clipped to [a, b] horizontally; Continues the text before (a wrapped line)
    quint16 font = 0;      // Text: index into TPageList::fonts
    quint32 color = 0xFF000000;  // ARGB
    float x = 0, y = 0;    // Text: baseline origin; Line: start; Fill: top left
    float a = 0, b = 0;    // Text: clip left/right; Line: end; Fill: width, height
    quint32 textOffset = 0, textLength = 0;
};

class TPageList {
public:
    TPageList();
    ~TPageList();
    TPageList(TPageList &&) noexcept;
    TPageList &operator=(TPageList &&) noexcept;

    double pageWidthMm = 210, pageHeightMm = 297;
    TOrientation orientation = TOrientation::Portrait;
    QString paper = QStringLiteral("A4");
    QList<TFontSpec> fonts;
    // The pages in memory. A spilled page holds only what was added after
    // it was spilled; play() and writeFile() see it whole.
    QString texts;
    std::vector<std::vector<TPageItem>> pages;

    // From now on finished pages may leave memory (see pageFinished). False
    // when no temporary file can be had; the pages then stay in memory.
    bool enableSpilling();
    // Page is complete but for the texts that wait for the page count:
    // with spilling, its items and texts go to the temporary file. Pages
    // are finished in order.
    void pageFinished(int page);

    int fontIndex(const TFontSpec &font);
    const TFontMetricsMm &metrics(int font);

    int pageCount() const { return static_cast<int>(pages.size()); }
    QStringView text(const TPageItem &item) const
    {
        return QStringView(texts).mid(item.textOffset, item.textLength);
    }
    void addText(int page, int font, double x, double baseline, QStringView text, quint32 color = 0xFF000000);
    void addClippedText(int page, int font, double x, double baseline, QStringView text, double clipLeft,
                        double clipRight, quint32 color = 0xFF000000);
    void addLine(int page, double x1, double y1, double x2, double y2);
    void addFill(int page, double x, double y, double w, double h, quint32 color);

    // The page layout for a device: paper size and orientation together,
    // no margins (the pages carry their own).
    QPageLayout pageLayout() const;

    // Draws page onto painter, whose coordinates have dotsPerMm units per
    // millimetre from the page's top-left corner.
    void play(int page, QPainter &painter, double dotsPerMm) const;
    // Plays every page onto a paged device (PDF writer, printer) that is
    // already set to pageLayout() and full-page drawing. False when the
    // painter cannot begin on it. progress, when given, runs after each page
    // and stops the playing when it answers false.
    bool playAll(QPagedPaintDevice &device, double dotsPerMm, const std::function<bool(int)> &progress = {}) const;

    bool writeFile(const QString &path, QString *error = nullptr) const;
    bool readFile(const QString &path, QString *error = nullptr);

private:
    // Page as a whole: from memory, or read back and joined with what was
    // added after it was spilled. into serves as the storage of the latter.
    struct PageView {
        const std::vector<TPageItem> *items = nullptr;
        const QString *texts = nullptr;
    };
    PageView view(int page, std::vector<TPageItem> &items, QString &texts) const;
    void playItems(const std::vector<TPageItem> &items, const QString &pageTexts, QPainter &painter,
                   double dotsPerMm) const;

    std::vector<std::unique_ptr<TFontMetricsMm>> m_metrics;  // parallel to fonts
    mutable std::vector<QFont> m_playFonts;
    std::unique_ptr<QTemporaryFile> m_spill;
    struct Spilled {
        qint64 at = 0;  // where the page begins in the file
        quint32 items = 0, textLength = 0;
    };
    std::vector<Spilled> m_spilled;  // pages [0, size) are spilled
};

// Writes pages as a PDF at path (fonts embedded). False with a German
// message when the file cannot be written.
bool WritePdf(const TPageList &pages, const QString &path, QString *error = nullptr);

} // namespace reportlib
