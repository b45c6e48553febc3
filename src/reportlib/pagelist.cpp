// SPDX-License-Identifier: GPL-3.0-or-later
// Laid-out pages: fonts measured at 1200 dpi, the compact item store, playing
// onto any painter, the PDF and the stored copy of the pages.
#include "reportlib/pagelist.h"

#include "base/fileio.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <atomic>
#include <cmath>
#include <type_traits>

namespace reportlib {

namespace {

// Texts are measured at the resolution WritePdf also draws at. One pixel here is 25.4 / 1200,
// about 0.021 mm, so rounding a font to whole pixels hardly shows.
constexpr double MetricsDpi = 1200.0;
constexpr double MmPerMetricsPixel = 25.4 / MetricsDpi;

QString Quoted(const QString &text)
{
    return u'„' + text + u'“';
}

} // namespace

// Picks the family that is really used for a requested name: the name itself if installed, then a
// known substitute, then two general faces, then the system's own match. Both measuring
// (TFontMetricsMm) and drawing (playItems) go through here, so they agree on the face; a font
// chosen in any other way would no longer fit the laid-out widths.
QString ResolveFontFamily(const QString &requested)
{
    // Keyed by the name exactly as requested. The list of installed families is fetched only for a
    // name not seen before, and an answer once given stays for the life of the process.
    static QHash<QString, QString> cache;
    const auto it = cache.constFind(requested);
    if (it != cache.constEnd())
        return *it;
    const QStringList families = QFontDatabase::families();
    const auto installed = [&families](const QString &name) {
        return std::any_of(families.begin(), families.end(),
                           [&name](const QString &f) { return f.compare(name, Qt::CaseInsensitive) == 0; });
    };
    QString resolved;
    if (installed(requested)) {
        resolved = requested;
    } else {
        // The metric-compatible faces first, so that a layout made for the
        // original fonts keeps its line breaks.
        static const QHash<QString, QString> substitutes = {
            {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
            {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
            {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
            {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
            {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
            {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
            {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
        };
        // Empty for a name without a substitute, which the loop below skips. "Arial" is looked up
        // as "arial" and gives Liberation Sans; if that is not installed, DejaVu Sans is the next
        // candidate.
        const QString wanted = substitutes.value(requested.toLower());
        for (const QString &candidate :
             {wanted, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}) {
            if (!candidate.isEmpty() && installed(candidate)) {
                resolved = candidate;
                break;
            }
        }
        if (resolved.isEmpty())
            resolved = QFontInfo(QFont(requested)).family();  // whatever the system matches
    }
    cache.insert(requested, resolved);
    return resolved;
}

// Sets the font up at MetricsDpi and converts what it measures to millimetres. A 10 pt font
// becomes 10 / 72 * 1200 = 166.7, rounded to 167 pixels; 167 * 25.4 / 1200 gives about 3.53 mm.
TFontMetricsMm::TFontMetricsMm(const TFontSpec &font)
{
    m_family = ResolveFontFamily(font.family);
    m_font = QFont(m_family);
    // At least one pixel, since QFont does not accept a pixel size of zero or less.
    m_font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.sizePt / 72.0 * MetricsDpi))));
    m_font.setBold(font.bold);
    m_font.setItalic(font.italic);
    m_font.setUnderline(font.underline);
    // Hinting would fit the glyphs to the pixel grid of one resolution, and kerning would make an
    // advance depend on its neighbour. With both off, a text's width is the plain sum of its
    // characters, which width() relies on.
    m_font.setHintingPreference(QFont::PreferNoHinting);
    m_font.setKerning(false);
    const QFontMetricsF fm(m_font);
    m_ascent = fm.ascent() * MmPerMetricsPixel;
    m_descent = fm.descent() * MmPerMetricsPixel;
    // The first 256 code units are measured up front, so that texts in Western European languages
    // mostly take a table lookup in advance().
    for (int c = 0; c < 256; ++c)
        m_latin[static_cast<size_t>(c)] =
            static_cast<float>(fm.horizontalAdvance(QChar(static_cast<char16_t>(c))) * MmPerMetricsPixel);
}

// The advance of one UTF-16 unit in millimetres: from the table below 256, otherwise measured once
// and kept in m_other.
double TFontMetricsMm::advance(char16_t c) const
{
    if (c < 256)
        return m_latin[c];
    const auto it = m_other.constFind(c);
    if (it != m_other.constEnd())
        return *it;
    const double w = QFontMetricsF(m_font).horizontalAdvance(QChar(c)) * MmPerMetricsPixel;
    m_other.insert(c, w);
    return w;
}

namespace {
// Counts the characters handed to width(), over all fonts. Relaxed order is enough, because no
// other data is published through this number. Direct calls of advance() are not counted.
std::atomic<qint64> g_measured{0};
} // namespace

qint64 TFontMetricsMm::MeasuredCharacters()
{
    return g_measured.load(std::memory_order_relaxed);
}

// The sum of the single advances, so the width of a joined text equals the widths of its parts
// added up, apart from floating point rounding. An empty text is 0 wide.
double TFontMetricsMm::width(QStringView text) const
{
    g_measured.fetch_add(text.size(), std::memory_order_relaxed);
    double w = 0;
    for (const QChar c : text)
        w += advance(c.unicode());
    return w;
}

// Returns the index of an equal font or appends it. Fonts are only added at the end here, so the
// indices already stored in page items keep their meaning.
int TPageList::fontIndex(const TFontSpec &font)
{
    const int found = static_cast<int>(fonts.indexOf(font));
    if (found >= 0)
        return found;
    fonts.append(font);
    return static_cast<int>(fonts.size() - 1);
}

// Builds the metrics for fonts added since the last call, in the order of fonts, so both lists
// share their indices. Each entry is held by pointer, so a returned reference stays valid when
// later fonts make the vector grow. font has to be an index from fontIndex().
const TFontMetricsMm &TPageList::metrics(int font)
{
    while (m_metrics.size() < static_cast<size_t>(fonts.size()))
        m_metrics.push_back(std::make_unique<TFontMetricsMm>(fonts.at(static_cast<qsizetype>(m_metrics.size()))));
    return *m_metrics[static_cast<size_t>(font)];
}

// Stores a text as an offset and a length into the common buffer, not as a string of its own. With
// 120 characters in the buffer, a text of 5 gets offset 120 and length 5, and the buffer grows to
// 125. The offset must be taken before the append. The page has to exist already; an empty text
// leaves no item.
void TPageList::addText(int page, int font, double x, double baseline, QStringView text, quint32 color)
{
    if (text.isEmpty())
        return;
    TPageItem item;
    item.kind = TPageItem::Text;
    item.font = static_cast<quint16>(font);
    item.color = color;
    item.x = static_cast<float>(x);
    item.y = static_cast<float>(baseline);
    item.textOffset = static_cast<quint32>(texts.size());
    item.textLength = static_cast<quint32>(text.size());
    texts.append(text);
    pages[static_cast<size_t>(page)].push_back(item);
}

void TPageList::addClippedText(int page, int font, double x, double baseline, QStringView text, double clipLeft,
                               double clipRight, quint32 color)
{
    // addText() adds nothing for an empty text, and back() below would then mark some earlier
    // item, or reach into an empty page.
    if (text.isEmpty())
        return;
    addText(page, font, x, baseline, text, color);
    TPageItem &item = pages[static_cast<size_t>(page)].back();
    item.flags |= TPageItem::Clipped;
    // For a clipped text a and b are the left and right edge of the visible strip in millimetres,
    // not a width.
    item.a = static_cast<float>(clipLeft);
    item.b = static_cast<float>(clipRight);
}

// x and y hold one end and a and b the other, all in millimetres. The colour keeps the default of
// TPageItem, and the thickness is fixed when the line is played.
void TPageList::addLine(int page, double x1, double y1, double x2, double y2)
{
    TPageItem item;
    item.kind = TPageItem::Line;
    item.x = static_cast<float>(x1);
    item.y = static_cast<float>(y1);
    item.a = static_cast<float>(x2);
    item.b = static_cast<float>(y2);
    pages[static_cast<size_t>(page)].push_back(item);
}

// Here a and b are width and height, unlike in a line, where they are the second end point.
void TPageList::addFill(int page, double x, double y, double w, double h, quint32 color)
{
    TPageItem item;
    item.kind = TPageItem::Fill;
    item.color = color;
    item.x = static_cast<float>(x);
    item.y = static_cast<float>(y);
    item.a = static_cast<float>(w);
    item.b = static_cast<float>(h);
    pages[static_cast<size_t>(page)].push_back(item);
}

QPageLayout TPageList::pageLayout() const
{
    // The page size is given in portrait; the orientation turns it.
    const double w = std::min(pageWidthMm, pageHeightMm), h = std::max(pageWidthMm, pageHeightMm);
    // A4 landscape given as 297 x 210 becomes 210 x 297 here, and the orientation below turns it
    // back. Passing the wide size together with Landscape would turn the page twice.
    QPageSize size(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::FuzzyOrientationMatch);
    // No margins, because the item positions count from the edge of the paper.
    return QPageLayout(size,
                       orientation == TOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Defined here, where QTemporaryFile is a complete type, as deleting the spill file requires.
TPageList::TPageList() = default;
TPageList::~TPageList() = default;
TPageList::TPageList(TPageList &&) noexcept = default;
TPageList &TPageList::operator=(TPageList &&) noexcept = default;

// Lets finished pages move to a temporary file. Calling it again changes nothing, and after false
// the list goes on working with its pages in memory. It has to come before the first page is
// finished, because pageFinished() only accepts pages in sequence from 0.
bool TPageList::enableSpilling()
{
    if (m_spill)
        return true;
    auto file = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("talvero-seiten-XXXXXX")));
    if (!file->open())
        return false;
    m_spill = std::move(file);
    return true;
}

// Writes a finished page's items and texts to the spill file and frees their memory. Without a
// spill file it does nothing.
void TPageList::pageFinished(int page)
{
    // m_spilled is indexed by page number, so only the next page in sequence may be added. If
    // writing page 7 fails, the size stays 7 and page 8 no longer matches, which keeps the later
    // pages in memory too.
    if (!m_spill || page != static_cast<int>(m_spilled.size()) || page >= pageCount())
        return;
    std::vector<TPageItem> &items = pages[static_cast<size_t>(page)];
    // The page's texts are all of the buffer: a page only begins once the
    // one before it is finished, and nothing else is added meanwhile.
    Spilled spilled;
    spilled.at = m_spill->pos();
    spilled.items = static_cast<quint32>(items.size());
    spilled.textLength = static_cast<quint32>(texts.size());
    const qint64 itemBytes = static_cast<qint64>(items.size() * sizeof(TPageItem));
    // Two bytes for each QChar.
    const qint64 textBytes = static_cast<qint64>(texts.size()) * 2;
    if (m_spill->write(reinterpret_cast<const char *>(items.data()), itemBytes) != itemBytes
        || m_spill->write(reinterpret_cast<const char *>(texts.constData()), textBytes) != textBytes) {
        // A full temporary disk: this page and the ones after it stay in
        // memory (they are never asked for again); those spilled before
        // stay where they are.
        return;
    }
    // Entered only after both writes succeeded, as view() takes an entry here to mean that the
    // page is in the file.
    m_spilled.push_back(spilled);
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity. The
    // page itself remains in pages, so late items can still be added to it.
    std::vector<TPageItem>().swap(items);
    // The next page's offsets start at 0 again. Texts added to a page that is already spilled have
    // to come after the last page is finished, since another call would clear them away under
    // their items.
    texts.clear();
}

// Gives a page's items together with the buffer their offsets refer to. A page in memory is
// returned as it is, without a copy; a spilled one is rebuilt in the caller's items and pageTexts.
// The result only points at these, so it holds until the buffers are used again or the list
// changes.
TPageList::PageView TPageList::view(int page, std::vector<TPageItem> &items, QString &pageTexts) const
{
    const auto &memory = pages[static_cast<size_t>(page)];
    // Pages spill in sequence, so those from m_spilled.size() on are entirely in memory.
    if (static_cast<size_t>(page) >= m_spilled.size())
        return {&memory, &texts};
    const Spilled &spilled = m_spilled[static_cast<size_t>(page)];
    items.resize(spilled.items);
    pageTexts.resize(spilled.textLength);
    const qint64 itemBytes = static_cast<qint64>(items.size() * sizeof(TPageItem));
    const qint64 textBytes = static_cast<qint64>(pageTexts.size()) * 2;
    m_spill->seek(spilled.at);
    if (m_spill->read(reinterpret_cast<char *>(items.data()), itemBytes) != itemBytes
        || m_spill->read(reinterpret_cast<char *>(pageTexts.data()), textBytes) != textBytes) {
        // A page that cannot be read back completely is shown without its spilled part, rather
        // than with half-filled items. The texts go as well, so that the offsets given below start
        // at 0.
        items.clear();
        pageTexts.clear();
    }
    // What was added after the page left memory: the texts that waited for
    // the page count, whose texts are in the buffer.
    for (TPageItem item : memory) {
        if (item.kind == TPageItem::Text) {
            // Moves the offset from the common buffer to this page's texts. If the page came back
            // with 300 characters, a late text at offset 40 is appended and now starts at 300.
            // item is a copy, so the stored one keeps its 40 and the page can be viewed again.
            const quint32 offset = static_cast<quint32>(pageTexts.size());
            pageTexts.append(QStringView(texts).mid(item.textOffset, item.textLength));
            item.textOffset = offset;
        }
        items.push_back(item);
    }
    return {&items, &pageTexts};
}

// Draws one page, turning millimetres into device units with dotsPerMm. A page number out of range
// draws nothing.
void TPageList::play(int page, QPainter &painter, double dotsPerMm) const
{
    if (page < 0 || page >= pageCount())
        return;
    std::vector<TPageItem> items;
    QString pageTexts;
    const PageView whole = view(page, items, pageTexts);
    playItems(*whole.items, *whole.texts, painter, dotsPerMm);
}

void TPageList::playItems(const std::vector<TPageItem> &items, const QString &pageTexts, QPainter &painter,
                          double dotsPerMm) const
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // The fonts are rebuilt when their number or the scale changes. Comparing the first font's
    // size is enough to notice a new scale, since one factor applies to all of them. The two tests
    // before it must stay first: they keep front() away from an empty list.
    if (m_playFonts.size() != static_cast<size_t>(fonts.size()) || m_playFonts.empty()
        || !qFuzzyCompare(m_playFonts.front().pointSizeF(),
                          fonts.front().sizePt * dotsPerMm * 25.4 / dpi)) {
        m_playFonts.clear();
        for (const TFontSpec &wanted : fonts) {
            QFont font(ResolveFontFamily(wanted.family));
            // The painter turns points into pixels with the device's dpi, so that is divided out
            // beforehand. At 4 dots per mm on 96 dpi, 10 pt becomes 10 * 4 * 25.4 / 96 = 10.58 pt,
            // which the device draws as 14.1 pixels, or 3.53 mm at that scale. In the PDF the
            // factor is 1.
            font.setPointSizeF(wanted.sizePt * dotsPerMm * 25.4 / dpi);
            font.setBold(wanted.bold);
            font.setItalic(wanted.italic);
            font.setUnderline(wanted.underline);
            font.setHintingPreference(QFont::PreferNoHinting);
            // Drawn as measured: the layout's widths are plain advances,
            // without kerning or ligatures, and so are the drawn texts (a
            // right-aligned amount ends where its column does). Skipping
            // the shaping is also what makes a long list quick to write.
            font.setKerning(false);
            font.setStyleStrategy(QFont::PreferNoShaping);
            m_playFonts.push_back(font);
        }
    }
    painter.save();
    // No item has font -1, so the first text always sets its font. From then on font and pen are
    // changed only when an item needs another one.
    int currentFont = -1;
    quint32 currentColor = 0;
    painter.setPen(QColor::fromRgba(0xFF000000));
    currentColor = 0xFF000000;
    const auto setColor = [&](quint32 color) {
        if (color != currentColor) {
            painter.setPen(QColor::fromRgba(color));
            currentColor = color;
        }
    };
    for (const TPageItem &item : items) {
        switch (item.kind) {
        case TPageItem::Text: {
            if (item.font != currentFont) {
                painter.setFont(m_playFonts[item.font]);
                currentFont = item.font;
            }
            setColor(item.color);
            // Borrows the characters from pageTexts without copying them, so text must not outlive
            // that buffer.
            const QString text = QString::fromRawData(pageTexts.constData() + item.textOffset,
                                                      static_cast<qsizetype>(item.textLength));
            const QPointF at(item.x * dotsPerMm, item.y * dotsPerMm);
            if (item.flags & TPageItem::Clipped) {
                painter.save();
                // A strip between the two edges over the full page height: only the sides are cut.
                // The save and restore around it bring back the previous clip and leave font and
                // pen as currentFont and currentColor record them.
                painter.setClipRect(QRectF(item.a * dotsPerMm, 0, (item.b - item.a) * dotsPerMm,
                                           pageHeightMm * dotsPerMm));
                painter.drawText(at, text);
                painter.restore();
            } else {
                painter.drawText(at, text);
            }
            break;
        }
        case TPageItem::Line: {
            QPen pen(QColor::fromRgba(item.color));
            // Lines are 0.2 mm thick at every scale.
            pen.setWidthF(0.2 * dotsPerMm);
            painter.setPen(pen);
            painter.drawLine(QPointF(item.x * dotsPerMm, item.y * dotsPerMm),
                             QPointF(item.a * dotsPerMm, item.b * dotsPerMm));
            // Puts the text pen back, because setColor() trusts currentColor and would otherwise
            // draw the next text of the same colour with the line's pen.
            painter.setPen(QColor::fromRgba(currentColor));
            break;
        }
        case TPageItem::Fill:
            // Fills with a colour of its own and leaves the pen alone, so nothing has to be
            // restored.
            painter.fillRect(QRectF(item.x * dotsPerMm, item.y * dotsPerMm, item.a * dotsPerMm, item.b * dotsPerMm),
                             QColor::fromRgba(item.color));
            break;
        default:
            break;
        }
    }
    painter.restore();
}

// Draws the pages in order on one painter. progress is called with the zero-based number of each
// page after it is drawn; when it answers false the rest is left out, but the result is still
// true. False means only that the painter could not begin.
bool TPageList::playAll(QPagedPaintDevice &device, double dotsPerMm, const std::function<bool(int)> &progress) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Declared outside the loop so that the pages read back from the spill file reuse the same
    // memory.
    std::vector<TPageItem> items;
    QString pageTexts;
    for (int i = 0; i < pageCount(); ++i) {
        // Beginning the painter already opened the first page.
        if (i > 0)
            device.newPage();
        const PageView whole = view(i, items, pageTexts);
        playItems(*whole.items, *whole.texts, painter, dotsPerMm);
        if (progress && !progress(i))
            break;
    }
    painter.end();
    return true;
}

namespace {
constexpr quint32 PagesMagic = 0x544C5653;  // "TLVS"
// 3: each page with its own texts, offsets within them.
constexpr quint32 PagesVersion = 3;
// Spilling, writeFile() and readFile() all copy items byte by byte, which is defined only for such
// types.
static_assert(std::is_trivially_copyable_v<TPageItem>);
} // namespace

// Stores the page format and the fonts, then for each page the item count, the items, the text
// length in characters and the texts. Spilled pages are fetched through view(), so the file does
// not depend on where a page was kept.
bool TPageList::writeFile(const QString &path, QString *error) const
{
    try {
        WriteFileAtomically(path, [this, &path](QIODevice &file) {
            QDataStream out(&file);
            out << PagesMagic << PagesVersion << pageWidthMm << pageHeightMm
                << qint32(orientation == TOrientation::Landscape) << paper << qint32(fonts.size());
            for (const TFontSpec &f : fonts)
                out << f.family << f.sizePt << f.bold << f.italic << f.underline;
            out << quint32(pages.size());
            std::vector<TPageItem> items, rebased;
            QString pageTexts, used;
            for (int page = 0; page < pageCount(); ++page) {
                const PageView whole = view(page, items, pageTexts);
                // Each page carries the texts it draws, its items pointing into them.
                rebased.clear();
                used.clear();
                for (TPageItem item : *whole.items) {
                    if (item.kind == TPageItem::Text) {
                        // For a page in memory view() hands out the common buffer, which also
                        // holds other pages' texts. Only the texts this page draws are collected:
                        // if its first text lies at offset 500 with length 12, it is stored at 0
                        // and the next one at 12.
                        const quint32 offset = static_cast<quint32>(used.size());
                        used.append(QStringView(*whole.texts).mid(item.textOffset, item.textLength));
                        item.textOffset = offset;
                    }
                    rebased.push_back(item);
                }
                out << quint32(rebased.size());
                out.writeRawData(reinterpret_cast<const char *>(rebased.data()),
                                 static_cast<int>(rebased.size() * sizeof(TPageItem)));
                out << quint32(used.size());
                out.writeRawData(reinterpret_cast<const char *>(used.constData()), static_cast<int>(used.size() * 2));
            }
            // The stream remembers a failed write, so one check at the end covers everything
            // above. Throwing is how the callback reports the failure to the handler below.
            if (out.status() != QDataStream::Ok)
                throw EFileWriteError(path, QStringLiteral("die Seiten konnten nicht geschrieben werden"));
        });
    } catch (const EFileWriteError &failure) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                         .arg(Quoted(QDir::toNativeSeparators(path)), failure.reason());
        return false;
    }
    return true;
}

// Reads what writeFile() wrote. Everything goes into result first and replaces this list only at
// the very end, so a failed read leaves the current pages as they were.
bool TPageList::readFile(const QString &path, QString *error)
{
    QFile file(path);
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Die Vorschaudatei %1 kann nicht gelesen werden: %2")
                         .arg(Quoted(QDir::toNativeSeparators(path)), why);
        return false;
    };
    // A FIFO here would block the open.
    if (KindOfFile(path) == FileKind::Other)
        return fail(NotARegularFileMessage(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    QDataStream in(&file);
    quint32 magic = 0, version = 0;
    qint32 landscape = 0, fontCount = 0;
    TPageList result;
    in >> magic >> version;
    // A file too short for these two numbers also ends here, as the stream then delivers zeros.
    if (magic != PagesMagic || version != PagesVersion)
        return fail(QStringLiteral("unbekanntes Format"));
    in >> result.pageWidthMm >> result.pageHeightMm >> landscape >> result.paper >> fontCount;
    // An item holds its font index in 16 bits, which bounds the number of fonts.
    if (in.status() != QDataStream::Ok || fontCount < 0 || fontCount > 65535)
        return fail(QStringLiteral("beschädigt"));
    result.orientation = landscape ? TOrientation::Landscape : TOrientation::Portrait;
    for (int i = 0; i < fontCount; ++i) {
        TFontSpec f;
        in >> f.family >> f.sizePt >> f.bold >> f.italic >> f.underline;
        result.fonts.append(f);
    }
    const quint64 size = static_cast<quint64>(file.size());
    quint32 pageCount = 0;
    in >> pageCount;
    // Each page takes at least its two counts, so a file cannot have more pages than bytes.
    // Testing this before the resize keeps a damaged count from asking for a huge amount of
    // memory; the item and text counts below are held against the file size for the same reason.
    if (in.status() != QDataStream::Ok || pageCount > size)
        return fail(QStringLiteral("beschädigt"));
    result.pages.resize(pageCount);
    QString pageTexts;
    for (auto &items : result.pages) {
        quint32 count = 0;
        in >> count;
        if (in.status() != QDataStream::Ok || static_cast<quint64>(count) * sizeof(TPageItem) > size)
            return fail(QStringLiteral("beschädigt"));
        items.resize(count);
        const int bytes = static_cast<int>(count * sizeof(TPageItem));
        if (in.readRawData(reinterpret_cast<char *>(items.data()), bytes) != bytes)
            return fail(QStringLiteral("beschädigt"));
        quint32 textLength = 0;
        in >> textLength;
        if (in.status() != QDataStream::Ok || static_cast<quint64>(textLength) * 2 > size)
            return fail(QStringLiteral("beschädigt"));
        pageTexts.resize(static_cast<qsizetype>(textLength));
        if (in.readRawData(reinterpret_cast<char *>(pageTexts.data()), static_cast<int>(textLength * 2))
            != static_cast<int>(textLength * 2))
            return fail(QStringLiteral("beschädigt"));
        // The pages' texts are joined into one buffer, and the offsets move along. If the pages
        // before hold 100 characters, a text at offset 20 of this page ends up at 120. base must
        // be taken before this page's texts are appended.
        const quint32 base = static_cast<quint32>(result.texts.size());
        for (TPageItem &item : items) {
            if (item.kind != TPageItem::Text)
                continue;
            // playItems() uses the font index and the offsets without testing them, so they are
            // tested here, against this page's own texts and before base is added. The sum is
            // formed in 64 bits because two 32-bit values could wrap around.
            if (item.font >= result.fonts.size() || static_cast<quint64>(item.textOffset) + item.textLength > textLength)
                return fail(QStringLiteral("beschädigt"));
            item.textOffset += base;
        }
        result.texts += pageTexts;
    }
    *this = std::move(result);
    return true;
}

// Plays all pages into a PDF writer that writes through WriteFileAtomically(). Both kinds of
// failure, writing and drawing, come out as false with a message in error, if one is given.
bool WritePdf(const TPageList &pages, const QString &path, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Die PDF-Datei %1 kann nicht geschrieben werden: %2")
                         .arg(Quoted(QDir::toNativeSeparators(path)), why);
        return false;
    };
    // Raised inside the writer when the pages cannot be drawn; the file
    // then stays as it was.
    struct NotDrawn {};
    try {
        WriteFileAtomically(path, [&pages](QIODevice &file) {
            QPdfWriter writer(&file);
            // The resolution of the metrics, so that a font's point size reaches the PDF
            // unchanged.
            writer.setResolution(static_cast<int>(MetricsDpi));
            writer.setCreator(QStringLiteral("Talvero"));
            // Has to be set before playAll() begins painting, because that opens the first page
            // with the layout then in force.
            writer.setPageLayout(pages.pageLayout());
            // 1200 / 25.4 is about 47.2 dots per mm. Without a progress function nothing stops the
            // playing early, so false means here that the painter could not begin.
            if (!pages.playAll(writer, MetricsDpi / 25.4))
                throw NotDrawn{};
        });
    } catch (const EFileWriteError &failure) {
        return fail(failure.reason());
    } catch (const NotDrawn &) {
        return fail(QStringLiteral("die Seiten lassen sich nicht zeichnen"));
    }
    return true;
}

} // namespace reportlib
