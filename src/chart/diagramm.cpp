// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window's layout, its reading of the checkbook, its drawing with
// Qt Charts and the saving of the picture.
#include "chart/diagramm.h"

#include "base/errors.h"
#include "dates/datetime.h"
#include "dates/regional.h"
#include "base/fileio.h"
#include "store/checkbook.h"
#include "tables/datasource.h"
#include "ui/errorreport.h"
#include "ui/formscaling.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeySequence>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

// Entries are indexed by month number minus one, so March reads entry 2. The umlaut is why readers
// go through QString::fromUtf8.
const char *const MonthNames[12] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                    "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const char *const MonthShortNames[12] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                         "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

// Needs a valid date: QDate::month() is 0 for an invalid one, which would index before the table.
QString monthText(const QDate &month)
{
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(MonthNames[month.month() - 1])).arg(month.year());
}

// The axis label: short enough for 24 months side by side.
QString monthLabel(const QDate &month)
{
    // The year is cut to two digits with a leading zero, so March 2026 gives "Mär 26" and May 2005
    // gives "Mai 05".
    return QStringLiteral("%1 %2")
        .arg(QString::fromUtf8(MonthShortNames[month.month() - 1]))
        .arg(month.year() % 100, 2, 10, QLatin1Char('0'));
}

const QString OpenLineName = QStringLiteral("offen am Monatsende");

// The numbers of the value axis as the user's locale writes them; German
// where the locale has no own (the C locale).
QLocale axisLocale()
{
    // QLocale without arguments is the application's default locale. Only its language is tested;
    // any language but C keeps the user's own number format.
    const QLocale system;
    return system.language() == QLocale::C ? QLocale(QLocale::German, QLocale::Germany) : system;
}

bool hasSuffix(const QString &file, const QString &suffix)
{
    return file.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

// Listens to a dataset's data source: opened or closed, and records that
// changed, make the chart read again; moving through the register and
// typing in the entry row do not.
class TDiagramm::Link : public TDataLink {
public:
    explicit Link(TDiagramm &chart) : m_chart(chart) {}

protected:
    // The reading is only scheduled here, so the dataset finishes its own operation before the
    // chart opens or reads anything.
    void ActiveChanged() override { m_chart.scheduleRead(); }
    void DataSetChanged() override { m_chart.scheduleRead(); }
    void DataSetScrolled() override {}
    void RecordChanged(TField *) override {}

private:
    TDiagramm &m_chart;
};

// Qt::Window makes this a window of its own even when it has a parent. The links exist from the
// start but are attached to their data sources last.
TDiagramm::TDiagramm(Checkbook &book, QWidget *parent)
    : QWidget(parent, Qt::Window), m_book(book), m_checksLink(std::make_unique<Link>(*this)),
      m_typesLink(std::make_unique<Link>(*this))
{
    setObjectName(QStringLiteral("Diagramm"));
    setWindowTitle(QStringLiteral("Diagramm"));

    auto *column = new QVBoxLayout(this);
    auto *strip = new QHBoxLayout;
    column->addLayout(strip);

    Label1 = new QLabel(QStringLiteral("&Zeitraum:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The month count travels as item data. Months() reads it back and SetMonths() searches for
    // it, so the visible text can change without touching either.
    ComboBox1->addItem(QStringLiteral("letzte 12 Monate"), 12);
    ComboBox1->addItem(QStringLiteral("letzte 24 Monate"), 24);
    Label1->setBuddy(ComboBox1);
    strip->addWidget(Label1);
    strip->addWidget(ComboBox1);
    strip->addStretch(1);

    BtnPng = new QPushButton(QStringLiteral("Als P&NG speichern..."), this);
    BtnPng->setObjectName(QStringLiteral("BtnPng"));
    BtnPdf = new QPushButton(QStringLiteral("Als P&DF speichern..."), this);
    BtnPdf->setObjectName(QStringLiteral("BtnPdf"));
    BtnClose = new QPushButton(QStringLiteral("&Schließen"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    strip->addWidget(BtnPng);
    strip->addWidget(BtnPdf);
    strip->addWidget(BtnClose);

    Chart = new QChart;
    Chart->setAnimationOptions(QChart::NoAnimation);
    Chart->setLocalizeNumbers(true);
    Chart->setLocale(axisLocale());
    Chart->legend()->setAlignment(Qt::AlignBottom);
    // The view takes ownership of the chart, and the view in turn belongs to this window, so
    // neither needs a delete.
    ChartView = new QChartView(Chart, this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMouseTracking(true);
    column->addWidget(ChartView, 1);

    // A hidden chart reads at its showing.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (isVisible())
            RunGuarded(this, [this] { FormShow(); });
    });
    connect(BtnPng, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { BtnPngClick(); }); });
    connect(BtnPdf, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { BtnPdfClick(); }); });
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
    // A plain QWidget, unlike a QDialog, does not close on Escape by itself.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Changes come in bursts (a save raises several events); one reading
    // after the operation is over serves them all.
    m_readTimer.setSingleShot(true);
    // With interval 0 the timer fires once control is back in the event loop. Starting it again
    // while it waits only restarts it, so five events still give one reading.
    m_readTimer.setInterval(0);
    connect(&m_readTimer, &QTimer::timeout, this, [this] { RunGuarded(this, [this] { FormShow(); }); });
    // Attached after the timer and the widgets are set up, so that a link calling back from here
    // on finds everything it uses.
    m_checksLink->SetDataSource(&m_book.Hauptfenster.Scr_Schecks);
    m_typesLink->SetDataSource(&m_book.Hauptfenster.Scr_Scheck_art);

    ScaleFormToScreen(*this, 900, 560);
}

// Members are destroyed in reverse order of declaration, which would end m_readTimer before the
// links. The resets by hand turn that round, so a late callback cannot start a timer that is
// already gone.
TDiagramm::~TDiagramm()
{
    // The links go before the chart they call.
    m_checksLink.reset();
    m_typesLink.reset();
}

// Only a hidden window is centred, so an open one stays where the user moved it. show() leads to
// showEvent(), which does the reading.
void TDiagramm::ShowChart()
{
    if (!isVisible()) {
        CentreOnScreen(*this);
        show();
    }
    raise();
    activateWindow();
}

int TDiagramm::Months() const
{
    return ComboBox1->currentData().toInt();
}

// A count without an entry, such as 6, leaves the selection as it is. A real change fires
// currentIndexChanged, which reads again if the window is visible; choosing the current entry
// fires nothing.
void TDiagramm::SetMonths(int months)
{
    const int index = ComboBox1->findData(months);
    if (index >= 0)
        ComboBox1->setCurrentIndex(index);
}

// A request to a hidden window can be dropped, because showEvent() reads afresh anyway.
void TDiagramm::scheduleRead()
{
    if (isVisible())
        m_readTimer.start();
}

void TDiagramm::FormShow()
{
    // This reading covers whatever was still queued, so the pending one is cancelled.
    m_readTimer.stop();
    ChartSums sums;
    if (m_book.Hauptfenster.Tbl_Scheck.Active()) {
        sums = ReadChartSums(m_book.Diagramm, ValueToDate(Today()), Months());
    } else {
        // No checkbook is open (its binding failed): nothing to read, and
        // the binding has reported why.
        sums.months = LastMonths(ValueToDate(Today()), Months());
        // One zero per month is required: draw() indexes openAtEnd by month when it works out the
        // axis range.
        sums.openAtEnd = QList<double>(sums.months.size(), 0.0);
    }
    // Unchanged sums keep the existing series and axes. m_drawn forces the first drawing even if
    // the sums read equal the empty initial ones.
    if (m_drawn && sums == m_sums)
        return;
    m_sums = std::move(sums);
    draw();
}

// Rebuilds series and axes from m_sums alone. The order matters: old series go before their axes,
// and new series join the chart before axes are attached to them.
void TDiagramm::draw()
{
    m_drawn = true;
    m_hoverText.clear();
    Chart->removeAllSeries();
    const QList<QAbstractAxis *> axes = Chart->axes();
    // removeAllSeries() deletes the series, but removeAxis() hands the axis back to the caller, so
    // it has to be deleted here.
    for (QAbstractAxis *axis : axes) {
        Chart->removeAxis(axis);
        delete axis;
    }

    const qsizetype count = m_sums.months.size();
    Chart->setTitle(QStringLiteral("Schecks der letzten %1 Monate nach Scheckart").arg(count));

    auto *bars = new QStackedBarSeries;
    bars->setName(QStringLiteral("Schecks"));
    // Stacked bars grow upwards from zero for positive amounts and downwards for negative ones, so
    // each direction needs its own sum. Amounts of 100, 50 and -30 give top 150 and bottom -30;
    // the plain total of 120 would cut the column off.
    QList<double> top(count, 0.0);
    QList<double> bottom(count, 0.0);
    for (const ChartType &type : std::as_const(m_sums.types)) {
        auto *set = new QBarSet(type.name);
        for (qsizetype m = 0; m < count; ++m) {
            // value() yields 0 where a type has no entry for the month, which keeps each bar set
            // as long as the list of months.
            const double amount = type.amounts.value(m);
            *set << amount;
            (amount >= 0 ? top[m] : bottom[m]) += amount;
        }
        bars->append(set);
    }
    Chart->addSeries(bars);
    connect(bars, &QStackedBarSeries::hovered, this, &TDiagramm::barHovered);

    // The line's x values are month positions 0, 1, 2 and so on. A bar category axis centres its
    // categories on these same whole numbers, so each point sits over the middle of its column.
    auto *open = new QLineSeries;
    open->setName(OpenLineName);
    QPen pen(QColor(0x8b, 0, 0));
    pen.setWidth(3);
    open->setPen(pen);
    open->setPointsVisible(true);
    for (qsizetype m = 0; m < count; ++m)
        open->append(static_cast<qreal>(m), m_sums.openAtEnd.value(m));
    Chart->addSeries(open);
    connect(open, &QLineSeries::hovered, this, [this](const QPointF &point, bool state) {
        // The hovered point may lie between two months, so x is rounded to the nearer one: 3.4
        // gives month 3 and 3.6 gives month 4. The amount comes from m_sums, not from the
        // interpolated y.
        const qsizetype m = qRound(point.x());
        m_hoverText = state && m >= 0 && m < m_sums.months.size()
            ? QStringLiteral("%1, %2: %3").arg(monthText(m_sums.months[m]), OpenLineName,
                                                FormatCurrency(m_sums.openAtEnd[m]))
            : QString();
        // An empty text hides the tooltip, so leaving the line needs no call of its own.
        QToolTip::showText(QCursor::pos(), m_hoverText, ChartView);
    });

    auto *months = new QBarCategoryAxis;
    QStringList labels;
    // The labels must differ from each other, as the axis takes unique categories. The year in the
    // label ensures this over 24 months.
    for (const QDate &month : std::as_const(m_sums.months))
        labels << monthLabel(month);
    months->append(labels);
    // Twenty-four labels side by side would be cut to their first letter.
    if (count > 12)
        months->setLabelsAngle(-90);
    Chart->addAxis(months, Qt::AlignBottom);
    bars->attachAxis(months);
    open->attachAxis(months);

    // Both limits start at zero, so the zero line stays in the range even if all amounts lie on
    // one side of it.
    double low = 0.0;
    double high = 0.0;
    for (qsizetype m = 0; m < count; ++m) {
        low = std::min({low, bottom[m], m_sums.openAtEnd[m]});
        high = std::max({high, top[m], m_sums.openAtEnd[m]});
    }
    // The labels are whole amounts: a span of less than a few units (an
    // empty checkbook, a few cents) would label its ticks 0, 0, 0, 1, 1, 1.
    if (high - low < 5.0)
        high = low + 5.0;
    auto *amounts = new QValueAxis;
    amounts->setRange(low, high);
    // Widens the range to round tick values, so it has to follow setRange().
    amounts->applyNiceNumbers();
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    amounts->setTitleText(QStringLiteral("Betrag in %1").arg(Regional().currencyString));
    Chart->addAxis(amounts, Qt::AlignLeft);
    bars->attachAxis(amounts);
    open->attachAxis(amounts);
}

// The index is the month's position, the same in every set. When the mouse leaves, the text stays
// empty and the tooltip disappears.
void TDiagramm::barHovered(bool status, int index, QBarSet *set)
{
    m_hoverText.clear();
    if (status && set && index >= 0 && index < m_sums.months.size())
        m_hoverText = QStringLiteral("%1, %2: %3").arg(monthText(m_sums.months[index]), set->label(),
                                                        FormatCurrency(set->at(index)));
    QToolTip::showText(QCursor::pos(), m_hoverText, ChartView);
}

void TDiagramm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    RunGuarded(this, [this] { FormShow(); });
}

void TDiagramm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden chart holds no datasets open and reads nothing.
    m_readTimer.stop();
    for (TDataSet *dataSet : m_book.ChartDatasets())
        dataSet->Close();
}

// Suggests the folder of the checks' database. A database name such as "./" is cleaned to "." and,
// like an empty one, is replaced by the home directory.
QString TDiagramm::chooseFile(const QString &caption, const QString &fileName, const QString &filter,
                              const QString &suffix)
{
    QString directory = QDir::cleanPath(m_book.Diagramm.SQL_Ausstellung.DatabaseName());
    if (directory.isEmpty() || directory == QStringLiteral("."))
        directory = QDir::homePath();
    const QString suggested = QDir(directory).filePath(fileName);
    QString file = ChooseSaveFile ? ChooseSaveFile(caption, suggested, filter)
                                  : QFileDialog::getSaveFileName(this, caption, suggested, filter);
    // The comparison ignores case: "bild.PNG" stays, "bild" becomes "bild.png" and "bild.jpg"
    // becomes "bild.jpg.png".
    if (!file.isEmpty() && !hasSuffix(file, suffix))
        file += suffix;
    return file;
}

// An exception from save leaves this method before the notice, so success is only reported after
// the writer has returned.
void TDiagramm::saveChosen(const QString &caption, const QString &fileName, const QString &filter,
                           const QString &suffix, void (TDiagramm::*save)(const QString &))
{
    const QString file = chooseFile(caption, fileName, filter, suffix);
    if (file.isEmpty())
        return;
    (this->*save)(file);
    if (ShowMessage)
        ShowMessage(QStringLiteral("Das Diagramm wurde als '%1' gespeichert.").arg(file));
}

void TDiagramm::BtnPngClick()
{
    saveChosen(QStringLiteral("Diagramm als PNG speichern"), QStringLiteral("Diagramm.png"),
               QStringLiteral("PNG-Bilder (*.png)"), QStringLiteral(".png"), &TDiagramm::SavePng);
}

void TDiagramm::BtnPdfClick()
{
    saveChosen(QStringLiteral("Diagramm als PDF speichern"), QStringLiteral("Diagramm.pdf"),
               QStringLiteral("PDF-Dateien (*.pdf)"), QStringLiteral(".pdf"), &TDiagramm::SavePdf);
}

void TDiagramm::SavePng(const QString &file)
{
    // The picture as the window shows it, made whole in memory first: the
    // file is only written once there is all of it.
    const QImage picture = ChartView->grab().toImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named explicitly because a memory buffer has no file name to derive it from.
    QImageWriter writer(&buffer, "png");
    if (picture.isNull() || !writer.write(picture))
        throw EInOutError(QStringLiteral("Das Diagramm kann nicht als PNG-Bild '%1' gespeichert werden: %2.")
                              .arg(file, writer.errorString()));
    // Reached only after the whole picture was encoded, so an encoding failure leaves an existing
    // file untouched.
    WriteFileAtomically(file, bytes);
}

void TDiagramm::SavePdf(const QString &file)
{
    // Declared outside the block on purpose: painter, writer and buffer are all destroyed at its
    // end, and only then are the bytes a finished PDF that can be written out.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        // A4 landscape measures 297 by 210 mm, so these margins leave 267 by 180 mm to draw on.
        // The writer's width() and height() below describe that inner area.
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(windowTitle());
        writer.setCreator(QStringLiteral("Talvero"));
        // Declared after the writer so that it is destroyed first, also when the exception below
        // is thrown.
        QPainter painter;
        if (!painter.begin(&writer))
            throw EInOutError(QStringLiteral("Das Diagramm kann nicht als PDF-Datei '%1' gespeichert werden.").arg(file));
        // The chart's scene as drawn, in lines and text rather than pixels,
        // filling the page with its proportions kept.
        const QRect page(0, 0, writer.width(), writer.height());
        ChartView->render(&painter, page, ChartView->viewport()->rect(), Qt::KeepAspectRatio);
        painter.end();
    }
    WriteFileAtomically(file, bytes);
}
