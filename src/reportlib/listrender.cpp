// SPDX-License-Identifier: GPL-3.0-or-later
// A designer's page view: one page of a project laid out by a run over
// sample values.
#include "reportlib/listrender.h"

#include "reportlib/listrun.h"

#include <QPainter>

namespace reportlib {

namespace {

// Draws a preview by driving the layout engine: fixed values are wrapped as a field source, the
// run is prepared, a page is opened, detail lines are offered until one is refused, and the run is
// finished. Its first page is then played onto the painter, so a failing expression leaves what
// was laid out before it, with the message written on top. The picture variant records the same
// drawing at ten units per millimetre.
class SampleFields : public TFieldSource {
public:
    explicit SampleFields(const QList<TReportField> &fields)
    {
        // With two fields of the same name the later one wins, since insert() replaces the value
        // stored under a key.
        for (const TReportField &f : fields)
            m_values.insert(f.name, f.contents);
    }
    bool field(const QString &name, QString &value) const override
    {
        const auto it = m_values.constFind(name);
        if (it == m_values.constEnd())
            return false;
        value = *it;
        return true;
    }

private:
    QHash<QString, QString> m_values;
};

} // namespace

void RenderSamplePage(const TListProject &project, const QList<TReportField> &fields, int sampleLines,
                      QPainter &painter, double dotsPerMm, QStringList *errors)
{
    SampleFields source(fields);
    TListRun run;
    QString error;
    bool ok = run.prepare(project, source, &error) && run.newPage(&error);
    // Lines until the first page is full (or sampleLines are drawn).
    for (int i = 0; ok && (sampleLines <= 0 || i < sampleLines) && i < 10000; ++i) {
        // Passing true makes a full page come back as LineDoesNotFit instead of starting a second
        // one; the loop then ends with ok still set, so finish() adds the footer to the first
        // page.
        const TListRun::TLineResult r = run.printLine(true, &error);
        if (r == TListRun::LineError)
            ok = false;
        if (r != TListRun::LinePrinted)
            break;
    }
    if (ok)
        ok = run.finish(&error);

    const double w = project.pageWidthMm(), h = project.pageHeightMm();
    painter.save();
    painter.fillRect(QRectF(0, 0, w * dotsPerMm, h * dotsPerMm), Qt::white);
    run.pages().play(0, painter, dotsPerMm);
    if (!ok) {
        if (errors)
            errors->append(error);
        QFont font(ResolveFontFamily(QStringLiteral("Arial")));
        font.setPixelSize(std::max(1, static_cast<int>(3.5 * dotsPerMm)));
        painter.setFont(font);
        painter.setPen(QColor(0xCC, 0, 0));
        const double m = project.page.marginLeftMm * dotsPerMm;
        painter.drawText(QRectF(m, project.page.marginTopMm * dotsPerMm, (w - project.page.marginLeftMm - project.page.marginRightMm) * dotsPerMm,
                                h * dotsPerMm / 2),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, error);
    }
    painter.restore();
}

QPicture SamplePagePicture(const TListProject &project, const QList<TReportField> &fields, int sampleLines,
                           QStringList *errors)
{
    QPicture picture;
    QPainter painter(&picture);
    RenderSamplePage(project, fields, sampleLines, painter, 10.0, errors);
    // The recording is complete only once the painter has ended, so this must come before the
    // picture is returned.
    painter.end();
    return picture;
}

} // namespace reportlib
