// SPDX-License-Identifier: GPL-3.0-or-later
// The list project: the layout of one table-like report (page, printer
// settings, bands, columns, shading) and its file. Lengths are millimetres;
// texts that print are expressions over the defined field names (see
// expression.h). The file is JSON of our own with a format version; it keeps
// only values that differ from the defaults, keeps keys it does not know on
// save, and is written atomically. A damaged file is never overwritten
// silently: a save over it first keeps it beside itself as
// "<name>.defekt-YYYY-MM-DD-hhmmss".
#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace reportlib {

// The version this build writes. Older files are migrated step by step on
// reading; newer ones are refused as damaged (we cannot know what they mean).
constexpr int ProjectFormatVersion = 2;

// The longest paper a project may name, and the narrowest column that
// prints a character: more columns than that fit on no paper, and a project
// with more is refused as damaged.
constexpr double MaxPaperLengthMm = 2000;
constexpr double MinimumColumnWidthMm = 3;
constexpr int MaxListColumns = static_cast<int>(MaxPaperLengthMm / MinimumColumnWidthMm);

enum class TAlign { Left, Center, Right };
enum class TOrientation { Portrait, Landscape };
enum class TDuplex { None, LongSide, ShortSide };

struct TFontSpec {
    QString family = QStringLiteral("Arial");
    double sizePt = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const TFontSpec &) const = default;
};

// A text placed in a band: an expression printed in its box (left, top
// within the band; width; height 0 = one line of its font).
struct TBandText {
    QString expression;
    double xMm = 0, yMm = 0, widthMm = 50, heightMm = 0;
    TAlign align = TAlign::Left;
    TFontSpec font;
    bool wrap = false;  // false: clipped at the box's right edge
    QJsonObject unknown;  // keys of the file this build does not know
    bool operator==(const TBandText &) const = default;
};

// A horizontal band. Height is the height it takes on the page; for the page
// footer it is the reserve kept free at the foot of every page.
struct TBand {
    bool visible = true;
    double heightMm = 0;
    QList<TBandText> texts;
    bool lineBelow = false;
    QJsonObject unknown;
    bool operator==(const TBand &) const = default;
};

// One column of the detail line: its title in the column header, the
// expression printed for each record (a bare field name is the usual case),
// width, alignment, an optional FORMAT pattern applied to the value, wrap or
// clip, font.
struct TListColumn {
    QString title;
    QString expression;
    double widthMm = 30;
    TAlign align = TAlign::Left;
    QString format;
    bool wrap = false;
    TFontSpec font;
    QJsonObject unknown;
    bool operator==(const TListColumn &) const = default;
};

struct TPageSetup {
    QString paper = QStringLiteral("A4");  // a QPageSize key ("A4", "Letter", ...) or "Custom"
    double customWidthMm = 0, customHeightMm = 0;  // for "Custom"
    TOrientation orientation = TOrientation::Portrait;
    double marginLeftMm = 15, marginTopMm = 15, marginRightMm = 15, marginBottomMm = 15;
    bool operator==(const TPageSetup &) const = default;
};

struct TPrinterSettings {
    QString printerName;  // empty: the system's default printer
    QString paperSource;  // empty: the printer's default tray
    TDuplex duplex = TDuplex::None;
    int copies = 1;
    bool operator==(const TPrinterSettings &) const = default;
};

struct TListProject {
    TPageSetup page;
    TPrinterSettings printer;

    TBand title;          // first page only, above the page header
    TBand pageHeader;     // every page
    TBand columnHeader;   // the column titles, every page; height 0 = one line of headerFont
    TFontSpec headerFont{QStringLiteral("Arial"), 10.0, true};
    double detailMinHeightMm = 0;  // 0 = one line of the tallest column font
    double cellPaddingMm = 1.0;    // horizontal space inside each cell
    QList<TListColumn> columns;
    TBand pageFooter;     // every page; heightMm is the reserve
    TBand summary;        // after the last line

    bool alternateShading = false;
    QColor shadingColor = QColor(0xEE, 0xEE, 0xEE);
    bool gridLines = false;       // lines between the rows and columns

    // Top-level keys this build does not know; the unknown keys inside the
    // groups "page", "printer", "bands" and "detail" are kept here under the
    // group's name.
    QJsonObject unknown;

    bool operator==(const TListProject &) const = default;

    // The layout used when there is no project file: the defined fields as
    // columns of equal share of the printable width, titles = field names,
    // a page footer "Seite n von m".
    static TListProject DefaultFor(const QStringList &fieldNames);

    // Printable width and height of the page in millimetres (orientation
    // applied, margins taken off).
    double pageWidthMm() const;
    double pageHeightMm() const;
    double printableWidthMm() const;
    double printableHeightMm() const;
};

// The outcome of reading a project file.
enum class TLoadStatus {
    Loaded,
    Missing,   // no such file: project is the default layout
    Damaged,   // unreadable, not JSON, wrong shape or a newer version
};

struct TLoadResult {
    TLoadStatus status = TLoadStatus::Missing;
    TListProject project;
    QString message;  // German, names the file; empty when Loaded or Missing
    int fileVersion = 0;  // the version found in the file (0 if none)
};

// The largest project file read; a larger one is refused as damaged.
constexpr qint64 MaxListProjectBytes = 64 * 1024 * 1024;

// Reads path. A missing file yields TListProject::DefaultFor(fieldNames);
// one that is no regular file (a FIFO, a device) is Damaged without being
// opened.
TLoadResult LoadListProject(const QString &path, const QStringList &fieldNames = {});
// Parses the bytes of a project file (what LoadListProject does after
// reading); fileName only goes into messages. Never throws.
TLoadResult ParseListProject(const QByteArray &bytes, const QString &fileName);

// The file's bytes for project (format version ProjectFormatVersion).
QByteArray SerializeListProject(const TListProject &project);

// Writes project to path atomically. When the file there does not read as a
// project (damaged), it is first renamed to "<path>.defekt-YYYY-MM-DD-hhmmss"
// (local time). Returns false with a German message naming the file when the
// project cannot be written (the old file then stays as it was), also when a
// FIFO or a device stands at path.
bool SaveListProject(const TListProject &project, const QString &path, QString *message = nullptr);

// Where a damaged file at path is kept (name at the given moment).
QString DamagedCopyPath(const QString &path, const QDateTime &when);

} // namespace reportlib
