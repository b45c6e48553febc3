// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing list project files: JSON with a format name and a
// version, defaults left out, unknown keys carried through, one migration
// step per older version, atomic writes, damaged files kept aside.
#include "reportlib/listproject.h"

#include "base/fileio.h"
#include "base/filenames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageSize>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace reportlib {

namespace {

// SerializeListProject writes this text under "format" and ParseListProject compares it exactly.
// With a different text here, files already saved would load as damaged, and the next save would
// rename them aside.
const QString FormatName = QStringLiteral("Talvero-Listenprojekt");

QString Quoted(const QString &text)
{
    return u'„' + text + u'“';
}

// Declared ahead because FromJson calls it further up than its definition.
bool PageSizeFor(const QString &key, QPageSize::PageSizeId &id);

// A shape error while reading: the key path and what is wrong with it.
struct ShapeError {
    // A German fragment such as "columns[2].wrap ist weder true noch false"; ParseListProject puts
    // it in the brackets of DamagedMessage.
    QString what;
};

// --- writing: only what differs from the defaults -----------------------

void PutNumber(QJsonObject &o, const char *key, double value, double defaultValue)
{
    // The comparison is exact: a default that was read or copied unchanged is the same double, and
    // the smallest real change gets written. A key left out is read back as the default, so
    // changing a default also changes what files already saved mean.
    if (value != defaultValue)
        o.insert(QLatin1String(key), value);
}

void PutBool(QJsonObject &o, const char *key, bool value, bool defaultValue)
{
    if (value != defaultValue)
        o.insert(QLatin1String(key), value);
}

void PutText(QJsonObject &o, const char *key, const QString &value, const QString &defaultValue = QString())
{
    // A null and an empty QString compare equal, so with the default argument an empty text leaves
    // no key, and ReadText later returns an empty text for it.
    if (value != defaultValue)
        o.insert(QLatin1String(key), value);
}

QString AlignName(TAlign a)
{
    switch (a) {
    case TAlign::Left:
        return QStringLiteral("left");
    case TAlign::Center:
        return QStringLiteral("center");
    case TAlign::Right:
        return QStringLiteral("right");
    }
    return {};
}

// Keys not known to this build first, so the known ones win on a clash.
QJsonObject WithUnknown(const QJsonObject &unknown, const QJsonObject &known)
{
    // With unknown {"a":1,"x":5} and known {"x":7} the result is {"a":1,"x":7}. A known key left
    // out because it holds its default overrides nothing here, so the unknown set must not contain
    // known keys; Unknown() sees to that when reading.
    QJsonObject o = unknown;
    for (auto it = known.begin(); it != known.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Yields the differences of f from d, so an empty object means "same font" and the callers then
// leave the whole font key out. ReadFont has to be given the same d to restore the font.
QJsonObject FontJson(const TFontSpec &f, const TFontSpec &d)
{
    QJsonObject o;
    PutText(o, "family", f.family, d.family);
    PutNumber(o, "size", f.sizePt, d.sizePt);
    PutBool(o, "bold", f.bold, d.bold);
    PutBool(o, "italic", f.italic, d.italic);
    PutBool(o, "underline", f.underline, d.underline);
    return o;
}

QJsonObject BandTextJson(const TBandText &t)
{
    // The reference is a plain TBandText, as in ReadBand, and not the text Defaults() puts into
    // the footer. The footer's page text is therefore written with its own width of 60 and y of 2
    // even when nobody changed it.
    const TBandText d;
    QJsonObject o;
    PutText(o, "expression", t.expression);
    PutNumber(o, "x", t.xMm, d.xMm);
    PutNumber(o, "y", t.yMm, d.yMm);
    PutNumber(o, "width", t.widthMm, d.widthMm);
    PutNumber(o, "height", t.heightMm, d.heightMm);
    if (t.align != d.align)
        o.insert(QStringLiteral("align"), AlignName(t.align));
    const QJsonObject font = FontJson(t.font, d.font);
    if (!font.isEmpty())
        o.insert(QStringLiteral("font"), font);
    PutBool(o, "wrap", t.wrap, d.wrap);
    return WithUnknown(t.unknown, o);
}

// Writes a band as its differences from d, the same band of Defaults(). An empty result means the
// band can be left out of the file, since ReadBand returns the default for a missing band.
QJsonObject BandJson(const TBand &b, const TBand &d)
{
    QJsonObject o;
    PutBool(o, "visible", b.visible, d.visible);
    PutNumber(o, "height", b.heightMm, d.heightMm);
    PutBool(o, "lineBelow", b.lineBelow, d.lineBelow);
    // Texts are not compared with those of d: if there are any, the full list is written. An empty
    // list leaves no key, which ReadBand takes as "use the default texts"; SerializeListProject
    // handles that case for the footer.
    if (!b.texts.isEmpty()) {
        QJsonArray texts;
        for (const TBandText &t : b.texts)
            texts.append(BandTextJson(t));
        o.insert(QStringLiteral("texts"), texts);
    }
    return WithUnknown(b.unknown, o);
}

QJsonObject ColumnJson(const TListColumn &c)
{
    const TListColumn d;
    QJsonObject o;
    PutText(o, "title", c.title);
    PutText(o, "expression", c.expression);
    PutNumber(o, "width", c.widthMm, d.widthMm);
    if (c.align != d.align)
        o.insert(QStringLiteral("align"), AlignName(c.align));
    PutText(o, "format", c.format);
    PutBool(o, "wrap", c.wrap, d.wrap);
    const QJsonObject font = FontJson(c.font, d.font);
    if (!font.isEmpty())
        o.insert(QStringLiteral("font"), font);
    return WithUnknown(c.unknown, o);
}

// FromJson files the unknown keys of a group in p.unknown under the group's own name. A group
// without any gives an empty object, so the result can go straight into WithUnknown.
QJsonObject GroupUnknown(const TListProject &p, const char *group)
{
    return p.unknown.value(QLatin1String(group)).toObject();
}

// --- reading: every known key checked for its type and range -------------

double ReadNumber(const QJsonObject &o, const char *key, double defaultValue, double min, double max,
                  const QString &where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Only a missing key gives the default. A JSON null is a value of its own type and falls
    // through to the error below, here and in the other readers.
    if (v.isUndefined())
        return defaultValue;
    if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < min || v.toDouble() > max)
        throw ShapeError{QStringLiteral("%1.%2 ist keine Zahl von %3 bis %4")
                             .arg(where, QLatin1String(key))
                             .arg(min)
                             .arg(max)};
    return v.toDouble();
}

bool ReadBool(const QJsonObject &o, const char *key, bool defaultValue, const QString &where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return defaultValue;
    if (!v.isBool())
        throw ShapeError{QStringLiteral("%1.%2 ist weder true noch false").arg(where, QLatin1String(key))};
    return v.toBool();
}

QString ReadText(const QJsonObject &o, const char *key, const QString &defaultValue, const QString &where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return defaultValue;
    if (!v.isString())
        throw ShapeError{QStringLiteral("%1.%2 ist kein Text").arg(where, QLatin1String(key))};
    return v.toString();
}

QJsonObject ReadObject(const QJsonObject &o, const char *key, const QString &where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    if (!v.isObject())
        throw ShapeError{QStringLiteral("%1.%2 ist kein Objekt").arg(where, QLatin1String(key))};
    return v.toObject();
}

QJsonArray ReadArray(const QJsonObject &o, const char *key, const QString &where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing list and an empty one look the same to the caller, so ReadBand, which must tell
    // them apart, asks contains() itself.
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        throw ShapeError{QStringLiteral("%1.%2 ist keine Liste").arg(where, QLatin1String(key))};
    return v.toArray();
}

TAlign ReadAlign(const QJsonObject &o, const QString &where)
{
    // A missing align means left, whatever the struct says. BandTextJson and ColumnJson leave
    // align out when it equals the struct's default, so that default has to be Left for the value
    // to survive a save and a load.
    const QString a = ReadText(o, "align", QStringLiteral("left"), where);
    if (a == u"left")
        return TAlign::Left;
    if (a == u"center")
        return TAlign::Center;
    if (a == u"right")
        return TAlign::Right;
    throw ShapeError{QStringLiteral("%1.align ist weder left, center noch right").arg(where)};
}

// Returns the keys of o that are not in known, to be written back on saving. Each key a reader
// handles must be listed: a forgotten one would be kept as unknown, and its old value would
// reappear in the file once the setting went back to its default and was left out by the writer.
QJsonObject Unknown(const QJsonObject &o, std::initializer_list<const char *> known)
{
    QJsonObject rest = o;
    for (const char *k : known)
        rest.remove(QLatin1String(k));
    return rest;
}

// Expects the object that contains "font", not the font itself. Each missing key is taken from d
// on its own, so {"font":{"bold":true}} changes the weight and keeps the default family and size.
TFontSpec ReadFont(const QJsonObject &parent, const TFontSpec &d, const QString &where)
{
    const QJsonObject o = ReadObject(parent, "font", where);
    const QString w = where + QStringLiteral(".font");
    TFontSpec f;
    f.family = ReadText(o, "family", d.family, w);
    f.sizePt = ReadNumber(o, "size", d.sizePt, 1, 200, w);
    f.bold = ReadBool(o, "bold", d.bold, w);
    f.italic = ReadBool(o, "italic", d.italic, w);
    f.underline = ReadBool(o, "underline", d.underline, w);
    return f;
}

constexpr double MaxLength = MaxPaperLengthMm;

TBand ReadBand(const QJsonObject &bands, const char *key, const TBand &d)
{
    const QString where = QStringLiteral("bands.") + QLatin1String(key);
    // A band the file does not mention is the default one as a whole, texts included.
    if (!bands.contains(QLatin1String(key)))
        return d;
    const QJsonObject o = ReadObject(bands, key, QStringLiteral("bands"));
    TBand b;
    b.visible = ReadBool(o, "visible", d.visible, where);
    b.heightMm = ReadNumber(o, "height", d.heightMm, 0, MaxLength, where);
    b.lineBelow = ReadBool(o, "lineBelow", d.lineBelow, where);
    // Tells "no word about texts" from "no texts". For the page footer {"height":12} keeps the
    // default page number text, while {"texts":[]} removes it. In the first case the array below
    // is empty and the loop adds nothing to the copied texts.
    if (!o.contains(QStringLiteral("texts")))
        b.texts = d.texts;
    const QJsonArray texts = ReadArray(o, "texts", where);
    for (int i = 0; i < texts.size(); ++i) {
        const QString w = QStringLiteral("%1.texts[%2]").arg(where).arg(i);
        if (!texts.at(i).isObject())
            throw ShapeError{QStringLiteral("%1 ist kein Objekt").arg(w)};
        const QJsonObject t = texts.at(i).toObject();
        // Missing keys of a single text come from a plain TBandText, not from the text at the same
        // place in d; this matches what BandTextJson leaves out.
        const TBandText td;
        TBandText bt;
        bt.expression = ReadText(t, "expression", QString(), w);
        bt.xMm = ReadNumber(t, "x", td.xMm, 0, MaxLength, w);
        bt.yMm = ReadNumber(t, "y", td.yMm, 0, MaxLength, w);
        bt.widthMm = ReadNumber(t, "width", td.widthMm, 0, MaxLength, w);
        bt.heightMm = ReadNumber(t, "height", td.heightMm, 0, MaxLength, w);
        bt.align = ReadAlign(t, w);
        bt.font = ReadFont(t, td.font, w);
        bt.wrap = ReadBool(t, "wrap", td.wrap, w);
        bt.unknown = Unknown(t, {"expression", "x", "y", "width", "height", "align", "font", "wrap"});
        b.texts.append(bt);
    }
    b.unknown = Unknown(o, {"visible", "height", "lineBelow", "texts"});
    return b;
}

// The bands a project has when the file says nothing of them.
TListProject Defaults()
{
    // FromJson fills gaps from this project and SerializeListProject leaves out what equals it, so
    // both must use this one function. Anything changed here also applies to saved files that do
    // not name the setting.
    TListProject p;
    p.pageFooter.heightMm = 8;
    TBandText pageText;
    // On page 2 of 5 this prints "Seite 2 von 5". Because of Pages() the text can only be
    // evaluated once the page count is known.
    pageText.expression = QStringLiteral("\"Seite \" + Page() + \" von \" + Pages()");
    pageText.widthMm = 60;
    pageText.yMm = 2;
    pageText.align = TAlign::Right;
    pageText.font.sizePt = 9;
    p.pageFooter.texts.append(pageText);
    return p;
}

// Builds a project from a root object already in the current layout, so MigrateFrom1 has to run
// first. The first wrong type or range throws ShapeError, which leaves the caller without a
// half-read project.
TListProject FromJson(const QJsonObject &root)
{
    const TListProject d = Defaults();
    TListProject p = d;

    const QJsonObject page = ReadObject(root, "page", QString());
    p.page.paper = ReadText(page, "paper", d.page.paper, QStringLiteral("page"));
    // Only the return value of PageSizeFor matters here; the project keeps the paper's name, and
    // PaperSizeMm looks the size up again when it is needed.
    QPageSize::PageSizeId sizeId = QPageSize::A4;
    if (p.page.paper != u"Custom" && !PageSizeFor(p.page.paper, sizeId)) {
        throw ShapeError{QStringLiteral("page.paper %1 ist kein bekanntes Papierformat").arg(Quoted(p.page.paper))};
    }
    // Width and height are read for any paper and may be 0 as long as the paper is a named one.
    // Custom needs at least 10 mm each way, so a Custom paper without sizes is refused below
    // instead of giving a page without area.
    p.page.customWidthMm = ReadNumber(page, "width", d.page.customWidthMm, 0, MaxLength, QStringLiteral("page"));
    p.page.customHeightMm = ReadNumber(page, "height", d.page.customHeightMm, 0, MaxLength, QStringLiteral("page"));
    if (p.page.paper == u"Custom" && (p.page.customWidthMm < 10 || p.page.customHeightMm < 10))
        throw ShapeError{QStringLiteral("page.width und page.height fehlen für das Papierformat Custom")};
    const QString orientation = ReadText(page, "orientation", QStringLiteral("portrait"), QStringLiteral("page"));
    if (orientation == u"portrait")
        p.page.orientation = TOrientation::Portrait;
    else if (orientation == u"landscape")
        p.page.orientation = TOrientation::Landscape;
    else
        throw ShapeError{QStringLiteral("page.orientation ist weder portrait noch landscape")};
    const QJsonObject margins = ReadObject(page, "margins", QStringLiteral("page"));
    const QString mw = QStringLiteral("page.margins");
    // Margins are checked one by one and not against the paper. Together they may exceed it, in
    // which case printableWidthMm and printableHeightMm return 0.
    p.page.marginLeftMm = ReadNumber(margins, "left", d.page.marginLeftMm, 0, 500, mw);
    p.page.marginTopMm = ReadNumber(margins, "top", d.page.marginTopMm, 0, 500, mw);
    p.page.marginRightMm = ReadNumber(margins, "right", d.page.marginRightMm, 0, 500, mw);
    p.page.marginBottomMm = ReadNumber(margins, "bottom", d.page.marginBottomMm, 0, 500, mw);
    QJsonObject pageUnknown = Unknown(page, {"paper", "width", "height", "orientation", "margins"});

    const QJsonObject printer = ReadObject(root, "printer", QString());
    const QString pw = QStringLiteral("printer");
    p.printer.printerName = ReadText(printer, "name", QString(), pw);
    p.printer.paperSource = ReadText(printer, "paperSource", QString(), pw);
    const QString duplex = ReadText(printer, "duplex", QStringLiteral("none"), pw);
    if (duplex == u"none")
        p.printer.duplex = TDuplex::None;
    else if (duplex == u"long")
        p.printer.duplex = TDuplex::LongSide;
    else if (duplex == u"short")
        p.printer.duplex = TDuplex::ShortSide;
    else
        throw ShapeError{QStringLiteral("printer.duplex ist weder none, long noch short")};
    // The range check comes before the cast, so the value fits an int; a fraction is cut off, 2.5
    // becoming 2.
    p.printer.copies = static_cast<int>(ReadNumber(printer, "copies", d.printer.copies, 1, 999, pw));

    const QJsonObject bands = ReadObject(root, "bands", QString());
    p.title = ReadBand(bands, "title", d.title);
    p.pageHeader = ReadBand(bands, "pageHeader", d.pageHeader);
    p.columnHeader = ReadBand(bands, "columnHeader", d.columnHeader);
    p.pageFooter = ReadBand(bands, "pageFooter", d.pageFooter);
    p.summary = ReadBand(bands, "summary", d.summary);

    const QJsonObject detail = ReadObject(root, "detail", QString());
    const QString dw = QStringLiteral("detail");
    // ReadFont looks for a key called "font", but this font is stored as "headerFont", so it is
    // put into a small object under the expected name. Without the key the font copied from the
    // defaults stays.
    if (detail.contains(QStringLiteral("headerFont"))) {
        QJsonObject wrapper;
        wrapper.insert(QStringLiteral("font"), ReadObject(detail, "headerFont", dw));
        p.headerFont = ReadFont(wrapper, d.headerFont, dw + QStringLiteral(".headerFont"));
    }
    p.detailMinHeightMm = ReadNumber(detail, "minHeight", d.detailMinHeightMm, 0, MaxLength, dw);
    p.cellPaddingMm = ReadNumber(detail, "padding", d.cellPaddingMm, 0, 50, dw);
    p.alternateShading = ReadBool(detail, "shading", d.alternateShading, dw);
    // The default passes through its name as text, so a missing key and a given one take the same
    // path and the same validity check. Names such as "red" are accepted too and are saved in the
    // #rrggbb form.
    const QString color = ReadText(detail, "shadingColor", d.shadingColor.name(), dw);
    p.shadingColor = QColor::fromString(color);
    if (!p.shadingColor.isValid())
        throw ShapeError{QStringLiteral("detail.shadingColor %1 ist keine Farbe").arg(Quoted(color))};
    p.gridLines = ReadBool(detail, "gridLines", d.gridLines, dw);
    const QJsonObject detailUnknown =
        Unknown(detail, {"headerFont", "minHeight", "padding", "shading", "shadingColor", "gridLines"});

    const QJsonArray columns = ReadArray(root, "columns", QString());
    // Checked before the loop so that an overlong list is refused at once, with its length in the
    // message. A missing or empty list is accepted and gives a project without columns.
    if (columns.size() > MaxListColumns)
        throw ShapeError{QStringLiteral("%1 Spalten; auf kein Papier passen mehr als %2")
                             .arg(columns.size())
                             .arg(MaxListColumns)};
    for (int i = 0; i < columns.size(); ++i) {
        const QString w = QStringLiteral("columns[%1]").arg(i);
        if (!columns.at(i).isObject())
            throw ShapeError{QStringLiteral("%1 ist kein Objekt").arg(w)};
        const QJsonObject c = columns.at(i).toObject();
        const TListColumn cd;
        TListColumn col;
        col.title = ReadText(c, "title", QString(), w);
        col.expression = ReadText(c, "expression", QString(), w);
        col.widthMm = ReadNumber(c, "width", cd.widthMm, 0, MaxLength, w);
        col.align = ReadAlign(c, w);
        col.format = ReadText(c, "format", QString(), w);
        col.wrap = ReadBool(c, "wrap", cd.wrap, w);
        col.font = ReadFont(c, cd.font, w);
        col.unknown = Unknown(c, {"title", "expression", "width", "align", "format", "wrap", "font"});
        p.columns.append(col);
    }

    // The group names are removed here and come back below with just their unknown keys. From
    // {"page":{"paper":"A5","x":1}} p.unknown keeps {"page":{"x":1}}, which GroupUnknown fetches
    // again on saving. "format" and "version" are dropped because the writer sets its own.
    p.unknown = Unknown(root, {"format", "version", "page", "printer", "bands", "detail", "columns"});
    // The unknown keys of the groups travel under the group's name.
    const QJsonObject printerUnknown = Unknown(printer, {"name", "paperSource", "duplex", "copies"});
    const QJsonObject bandsUnknown =
        Unknown(bands, {"title", "pageHeader", "columnHeader", "pageFooter", "summary"});
    if (!pageUnknown.isEmpty())
        p.unknown.insert(QStringLiteral("page"), pageUnknown);
    if (!printerUnknown.isEmpty())
        p.unknown.insert(QStringLiteral("printer"), printerUnknown);
    if (!bandsUnknown.isEmpty())
        p.unknown.insert(QStringLiteral("bands"), bandsUnknown);
    if (!detailUnknown.isEmpty())
        p.unknown.insert(QStringLiteral("detail"), detailUnknown);
    return p;
}

// Version 1 named a column's field in "field" (there were no expressions)
// and kept the page footer's reserve at the top as "footerReserve".
void MigrateFrom1(QJsonObject &root)
{
    QJsonArray columns = root.value(QStringLiteral("columns")).toArray();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QJsonObject c = columns.at(i).toObject();
        // A column that already has an expression keeps it.
        if (c.contains(QStringLiteral("field")) && !c.contains(QStringLiteral("expression"))) {
            const QString field = c.value(QStringLiteral("field")).toString();
            // Decides whether the name can stand in an expression as it is. "Betrag" can; "Kunden
            // Nr" has a blank, "Netto-Preis" would read as a subtraction and "2Wert" starts like a
            // number, so these become [Kunden Nr], [Netto-Preis] and [2Wert]. The test for empty
            // comes first because front() needs at least one character.
            const bool plain = !field.isEmpty()
                && std::all_of(field.begin(), field.end(), [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_'; })
                && !field.front().isDigit();
            c.insert(QStringLiteral("expression"), plain ? field : u'[' + field + u']');
            c.remove(QStringLiteral("field"));
        }
        // toObject() returned a copy, so the changed column has to be put back into the array, and
        // the array into root below.
        columns.replace(i, c);
    }
    if (root.contains(QStringLiteral("columns")))
        root.insert(QStringLiteral("columns"), columns);
    if (root.contains(QStringLiteral("footerReserve"))) {
        // These are copies as well and are therefore written back from the inside out.
        // "footerReserve": 12 becomes bands.pageFooter.height 12; as no "texts" key is added,
        // ReadBand still supplies the default page number text. The range is checked later, in
        // FromJson.
        QJsonObject bands = root.value(QStringLiteral("bands")).toObject();
        QJsonObject footer = bands.value(QStringLiteral("pageFooter")).toObject();
        footer.insert(QStringLiteral("height"), root.value(QStringLiteral("footerReserve")));
        bands.insert(QStringLiteral("pageFooter"), footer);
        root.insert(QStringLiteral("bands"), bands);
        root.remove(QStringLiteral("footerReserve"));
    }
}

// The Qt page size named key ("A4", "Letter", ...); false when Qt knows none.
bool PageSizeFor(const QString &key, QPageSize::PageSizeId &id)
{
    // The comparison is case sensitive, so "a4" is not found. On failure id keeps the value the
    // caller gave it. Both callers deal with "Custom" before asking, as it stands for no fixed
    // size.
    for (int i = 0; i <= QPageSize::LastPageSize; ++i) {
        if (QPageSize::key(static_cast<QPageSize::PageSizeId>(i)) == key) {
            id = static_cast<QPageSize::PageSizeId>(i);
            return true;
        }
    }
    return false;
}

QString DamagedMessage(const QString &fileName, const QString &why)
{
    // Both texts go in through a single arg call, so a "%2" that happens to be part of the path is
    // not taken for a place marker.
    return QStringLiteral("Die Projektdatei %1 ist beschädigt und kann nicht gelesen werden (%2). "
                          "Sie bleibt unverändert.")
        .arg(Quoted(QDir::toNativeSeparators(fileName)), why);
}

// The existing file of path when it differs only in case.
QString ExistingPath(const QString &path)
{
    // An exact match wins over one that differs in case. If neither exists the path comes back
    // unchanged, ready for a new file. Where case matters to the file system, saving "Liste" next
    // to an existing "liste" thus replaces that file and does not create a second one.
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString found = FindFileNoCase(info.absolutePath(), info.fileName());
    return found.isEmpty() ? path : found;
}

} // namespace

// Builds the project used when no file exists yet: one wrapped column per field, sharing the
// printable width. Without field names both loops are skipped, so the division by weights is not
// reached.
TListProject TListProject::DefaultFor(const QStringList &fieldNames)
{
    TListProject p = Defaults();
    // Shares of the width by the length of the field names, so that the
    // titles fit; every column at least the share of an eight-letter name.
    double weights = 0;
    for (const QString &name : fieldNames)
        weights += std::max<double>(8, name.size()) + 2;
    for (const QString &name : fieldNames) {
        // Rounded down to tenths of a millimetre so that the columns together do not exceed the
        // width. With 170 mm and the names "Nr" and "Bezeichnung" the weights are 8+2 and 11+2, 23
        // in all, giving 73.9 and 96.0 mm, 169.9 together.
        const double width = std::floor(p.printableWidthMm() * (std::max<double>(8, name.size()) + 2) / weights * 10) / 10;
        TListColumn c;
        c.title = name;
        // The same rule as in MigrateFrom1; the two should be changed together.
        const bool plain = !name.isEmpty() && !name.front().isDigit()
            && std::all_of(name.begin(), name.end(), [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_'; });
        c.expression = plain ? name : u'[' + name + u']';
        c.widthMm = width;
        c.wrap = true;  // nothing of a long text is lost
        p.columns.append(c);
    }
    p.columnHeader.lineBelow = true;
    // Moves the page number to the right edge, which Defaults() does not do as it depends on paper
    // and margins: 170 mm of width less 60 gives x = 110. On a page narrower than the text it
    // starts at 0.
    if (!p.pageFooter.texts.isEmpty())
        p.pageFooter.texts[0].xMm = std::max(0.0, p.printableWidthMm() - p.pageFooter.texts[0].widthMm);
    return p;
}

namespace {
QSizeF PaperSizeMm(const TPageSetup &page)
{
    QPageSize::PageSizeId id = QPageSize::A4;
    if (page.paper == u"Custom")
        return QSizeF(page.customWidthMm, page.customHeightMm);
    // FromJson refuses unknown paper names, so this fallback serves projects whose paper was set
    // in code.
    if (!PageSizeFor(page.paper, id))
        id = QPageSize::A4;
    return QPageSize(id).size(QPageSize::Millimeter);
}
} // namespace

double TListProject::pageWidthMm() const
{
    const QSizeF size = PaperSizeMm(page);
    // The orientation decides which side is the width, not the order in which the sides are
    // stored. A Custom paper of 300 x 200 is 200 wide in portrait and 300 wide in landscape;
    // pageHeightMm takes the other side.
    return page.orientation == TOrientation::Landscape ? std::max(size.width(), size.height())
                                                       : std::min(size.width(), size.height());
}

double TListProject::pageHeightMm() const
{
    const QSizeF size = PaperSizeMm(page);
    return page.orientation == TOrientation::Landscape ? std::min(size.width(), size.height())
                                                       : std::max(size.width(), size.height());
}

double TListProject::printableWidthMm() const
{
    // Margins wider than the paper give 0 and not a negative width, which would carry over into
    // the column widths of DefaultFor.
    return std::max(0.0, pageWidthMm() - page.marginLeftMm - page.marginRightMm);
}

double TListProject::printableHeightMm() const
{
    return std::max(0.0, pageHeightMm() - page.marginTopMm - page.marginBottomMm);
}

// Turns the bytes into a project without touching the disk; fileName serves the messages. The
// checks run from the outside in: JSON, format name, version, then the single keys. Each failure
// gives Damaged with a message, and result.project is then not filled from the file.
// SaveListProject uses the same function to judge the file it is about to replace.
TLoadResult ParseListProject(const QByteArray &bytes, const QString &fileName)
{
    TLoadResult result;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        result.status = TLoadStatus::Damaged;
        result.message = DamagedMessage(fileName, parseError.error != QJsonParseError::NoError
                                                      ? QStringLiteral("kein gültiges JSON an Stelle %1").arg(parseError.offset)
                                                      : QStringLiteral("kein JSON-Objekt"));
        return result;
    }
    QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != FormatName) {
        result.status = TLoadStatus::Damaged;
        result.message = DamagedMessage(fileName, QStringLiteral("keine Talvero-Projektdatei"));
        return result;
    }
    const QJsonValue version = root.value(QStringLiteral("version"));
    // The -1 stands for a version that is missing or not a number. Whole numbers from 1 up pass;
    // 0, 1.5 and the text "2" are refused.
    const double v = version.toDouble(-1);
    if (!version.isDouble() || v != std::floor(v) || v < 1) {
        result.status = TLoadStatus::Damaged;
        result.message = DamagedMessage(fileName, QStringLiteral("die Formatversion fehlt"));
        return result;
    }
    // Capped before the cast because a double such as 1e300 does not fit an int. It is set before
    // the check for newer versions since that message prints it.
    result.fileVersion = static_cast<int>(std::min(v, 1e6));
    // A newer file is refused and not read in part. As SaveListProject treats every status but
    // Loaded as damaged, such a file is renamed aside on saving and not overwritten.
    if (v > ProjectFormatVersion) {
        result.status = TLoadStatus::Damaged;
        result.message = DamagedMessage(fileName, QStringLiteral("Formatversion %1 ist neuer als diese Programmversion")
                                                      .arg(result.fileVersion));
        return result;
    }
    // Migration changes just the JSON in memory, so FromJson knows a single layout. fileVersion
    // keeps the number from the file, and the next save writes the current one.
    if (result.fileVersion < 2)
        MigrateFrom1(root);
    try {
        // If FromJson throws, the assignment does not happen and the status is set in the handler.
        result.project = FromJson(root);
        result.status = TLoadStatus::Loaded;
    } catch (const ShapeError &e) {
        result.status = TLoadStatus::Damaged;
        result.message = DamagedMessage(fileName, e.what);
    }
    return result;
}

// Finds the file, reads it and leaves the judgement to ParseListProject. Failures come back as a
// status with a message. fieldNames is used just for the default project.
TLoadResult LoadListProject(const QString &path, const QStringList &fieldNames)
{
    const QString existing = ExistingPath(path);
    TLoadResult result;
    // The kind is settled before anything is opened, so that opening cannot block on a pipe or
    // device. A missing file is no error: it gives a usable default project and the status
    // Missing.
    switch (KindOfFile(existing)) {
    case FileKind::Missing:
        result.status = TLoadStatus::Missing;
        result.project = TListProject::DefaultFor(fieldNames);
        return result;
    case FileKind::Regular:
        break;
    default:
        result.status = TLoadStatus::Damaged;
        result.message = NotARegularFileMessage(QDir::toNativeSeparators(existing));
        return result;
    }
    try {
        return ParseListProject(ReadRegularFile(existing, MaxListProjectBytes), existing);
    } catch (const EInOutError &error) {
        result.status = TLoadStatus::Damaged;
        result.message = error.message();
        return result;
    }
}

// The counterpart of FromJson: writes the differences from Defaults() and merges the unknown keys
// back in. A key added here needs its reader in FromJson and its entry in the matching Unknown()
// list.
QByteArray SerializeListProject(const TListProject &p)
{
    const TListProject d = Defaults();
    QJsonObject root;

    QJsonObject page;
    PutText(page, "paper", p.page.paper, d.page.paper);
    // Kept whatever the paper, so that a size set aside for later survives.
    PutNumber(page, "width", p.page.customWidthMm, d.page.customWidthMm);
    PutNumber(page, "height", p.page.customHeightMm, d.page.customHeightMm);
    // Portrait is what a missing key means to FromJson, so landscape is the one value that needs
    // writing.
    if (p.page.orientation != d.page.orientation)
        page.insert(QStringLiteral("orientation"), QStringLiteral("landscape"));
    QJsonObject margins;
    PutNumber(margins, "left", p.page.marginLeftMm, d.page.marginLeftMm);
    PutNumber(margins, "top", p.page.marginTopMm, d.page.marginTopMm);
    PutNumber(margins, "right", p.page.marginRightMm, d.page.marginRightMm);
    PutNumber(margins, "bottom", p.page.marginBottomMm, d.page.marginBottomMm);
    if (!margins.isEmpty())
        page.insert(QStringLiteral("margins"), margins);
    page = WithUnknown(GroupUnknown(p, "page"), page);

    QJsonObject printer;
    PutText(printer, "name", p.printer.printerName);
    PutText(printer, "paperSource", p.printer.paperSource);
    // TDuplex::None is left out; the reader takes a missing key as "none".
    if (p.printer.duplex == TDuplex::LongSide)
        printer.insert(QStringLiteral("duplex"), QStringLiteral("long"));
    else if (p.printer.duplex == TDuplex::ShortSide)
        printer.insert(QStringLiteral("duplex"), QStringLiteral("short"));
    PutNumber(printer, "copies", p.printer.copies, d.printer.copies);
    printer = WithUnknown(GroupUnknown(p, "printer"), printer);

    QJsonObject bands;
    const auto putBand = [&bands](const char *key, const TBand &band, const TBand &def) {
        const QJsonObject o = BandJson(band, def);
        if (!o.isEmpty())
            bands.insert(QLatin1String(key), o);
    };
    putBand("title", p.title, d.title);
    putBand("pageHeader", p.pageHeader, d.pageHeader);
    putBand("columnHeader", p.columnHeader, d.columnHeader);
    // The footer's default texts are written whenever the footer differs at
    // all, so that a reader never mixes our defaults into a changed footer.
    if (!(p.pageFooter == d.pageFooter)) {
        QJsonObject footer = BandJson(p.pageFooter, d.pageFooter);
        // BandJson leaves out an empty list, and ReadBand would then bring the default page number
        // text back. The explicit [] keeps a footer whose texts were deleted empty after loading.
        if (p.pageFooter.texts.isEmpty())
            footer.insert(QStringLiteral("texts"), QJsonArray());
        bands.insert(QStringLiteral("pageFooter"), footer);
    }
    putBand("summary", p.summary, d.summary);
    bands = WithUnknown(GroupUnknown(p, "bands"), bands);

    QJsonObject detail;
    const QJsonObject headerFont = FontJson(p.headerFont, d.headerFont);
    if (!headerFont.isEmpty())
        detail.insert(QStringLiteral("headerFont"), headerFont);
    PutNumber(detail, "minHeight", p.detailMinHeightMm, d.detailMinHeightMm);
    PutNumber(detail, "padding", p.cellPaddingMm, d.cellPaddingMm);
    PutBool(detail, "shading", p.alternateShading, d.alternateShading);
    PutText(detail, "shadingColor", p.shadingColor.name(), d.shadingColor.name());
    PutBool(detail, "gridLines", p.gridLines, d.gridLines);
    detail = WithUnknown(GroupUnknown(p, "detail"), detail);

    QJsonArray columns;
    for (const TListColumn &c : p.columns)
        columns.append(ColumnJson(c));

    // The unknown keys of the groups were merged into the group objects above, so their entries
    // are taken out here and what remains are the unknown keys of the root.
    QJsonObject top = p.unknown;
    for (const char *group : {"page", "printer", "bands", "detail"})
        top.remove(QLatin1String(group));
    // Both keys are written even for an otherwise default project, because ParseListProject
    // refuses a file without them.
    top.insert(QStringLiteral("format"), FormatName);
    top.insert(QStringLiteral("version"), ProjectFormatVersion);
    if (!page.isEmpty())
        top.insert(QStringLiteral("page"), page);
    if (!printer.isEmpty())
        top.insert(QStringLiteral("printer"), printer);
    if (!bands.isEmpty())
        top.insert(QStringLiteral("bands"), bands);
    if (!detail.isEmpty())
        top.insert(QStringLiteral("detail"), detail);
    if (!columns.isEmpty())
        top.insert(QStringLiteral("columns"), columns);
    // QJsonObject keeps its keys sorted, so the same project gives the same text each time,
    // whatever the order of the inserts above.
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// The suffix goes after the whole name, extension included, and uses no colons, which Windows does
// not allow in file names. It is exact to the second, so SaveListProject has to deal with names
// already taken.
QString DamagedCopyPath(const QString &path, const QDateTime &when)
{
    return path + QStringLiteral(".defekt-") + when.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

// Writes the project to path, or to an existing file that differs from it in case. A file that
// would not load is first renamed, so its content is kept. On failure it returns false and fills
// message if one was passed; on success message is left alone.
bool SaveListProject(const TListProject &project, const QString &path, QString *message)
{
    const QString target = ExistingPath(path);
    const auto fail = [&](const QString &why) {
        if (message)
            *message = QStringLiteral("Die Projektdatei %1 kann nicht geschrieben werden: %2")
                           .arg(Quoted(QDir::toNativeSeparators(target)), why);
        return false;
    };
    const FileKind kind = KindOfFile(target);
    // A FIFO or a device is neither read nor replaced.
    if (kind != FileKind::Missing && kind != FileKind::Regular)
        return fail(QStringLiteral("an ihrer Stelle steht keine gewöhnliche Datei"));
    if (kind == FileKind::Regular) {
        // Starts as true so that a file whose reading throws also counts as damaged and is set
        // aside.
        bool damaged = true;
        try {
            damaged = ParseListProject(ReadRegularFile(target, MaxListProjectBytes), target).status
                != TLoadStatus::Loaded;
        } catch (const EInOutError &) {
        }
        if (damaged) {
            QString keep = DamagedCopyPath(target, QDateTime::currentDateTime());
            // If the name is taken, tries "-2", then "-3" and so on until one is free, so an
            // earlier copy set aside in the same second is not hit.
            for (int i = 2; QFileInfo::exists(keep); ++i)
                keep = DamagedCopyPath(target, QDateTime::currentDateTime()) + QStringLiteral("-%1").arg(i);
            // This has to succeed before anything is written; going on after a failed rename would
            // replace the only copy of the damaged file. If the write below fails later, that
            // content is still there under the new name.
            if (!QFile::rename(target, keep))
                return fail(QStringLiteral("die beschädigte Datei lässt sich nicht als %1 beiseitelegen")
                                .arg(Quoted(QFileInfo(keep).fileName())));
        }
    }
    try {
        WriteFileAtomically(target, SerializeListProject(project));
    } catch (const EFileWriteError &error) {
        return fail(error.reason());
    }
    return true;
}

} // namespace reportlib
