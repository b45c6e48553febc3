// SPDX-License-Identifier: GPL-3.0-or-later
// The preview window.
#include "reportui/previewwindow.h"

#include "base/fileio.h"
#include "reportlib/printers.h"
#include "reportui/reportdialogs.h"
#include "ui/errorreport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QPainter>

namespace reportlib {

namespace {

// Shows a finished run from two files: the PDF feeds the page view, the thumbnails and the saved
// copy, while the recorded page list feeds the search and the printout. The constructor loads both
// and builds the widgets; unless both load, pageCount() is 0 and navigation and thumbnails have
// nothing to do. Page changes from the toolbar, the thumbnails, the hit list or scrolling come
// together in pageChanged(), which sets the page box and the thumbnail strip with their signals
// blocked. A zero-interval timer fills in the thumbnails after the window has been built.
constexpr int ThumbnailWidth = 110;
// Limits the rows of the hit list, not the count: search() goes on counting past it and puts the
// remainder into one closing row.
constexpr int MaxListedHits = 2000;
// An inch is 25.4 mm or 72 points, so a position 100 mm down the page lies at about 283.5 points.
constexpr double PointsPerMm = 72.0 / 25.4;

QString Quoted(const QString &text)
{
    return u'„' + text + u'“';
}

} // namespace

// A failed load does not stop the construction: the window is built in full, m_loaded stays false
// and m_error holds the text for loadError().
TPreviewWindow::TPreviewWindow(QWidget *parent, const QString &pdfPath, const QString &pagesPath, const QString &title)
    : QDialog(parent), m_pdfPath(pdfPath)
{
    setObjectName(QStringLiteral("druckvorschau"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("Druckvorschau")
                                   : QStringLiteral("Druckvorschau – %1").arg(title));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setModal(true);

    m_document = new QPdfDocument(this);
    QString pagesError;
    // The first check that fails supplies the message. m_loaded turns true only after the PDF and
    // the page list have both been read, so an opened PDF alone does not count as loaded.
    if (!QFileInfo::exists(pdfPath)) {
        m_error = QStringLiteral("Die Vorschaudatei %1 fehlt.").arg(Quoted(QDir::toNativeSeparators(pdfPath)));
    } else if (m_document->load(pdfPath) != QPdfDocument::Error::None) {
        m_error = QStringLiteral("Die Vorschaudatei %1 lässt sich nicht öffnen.")
                      .arg(Quoted(QDir::toNativeSeparators(pdfPath)));
    } else if (!m_pages.readFile(pagesPath, &pagesError)) {
        m_error = pagesError;
    } else {
        m_loaded = true;
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(toolbar);

    QAction *print = toolbar->addAction(QStringLiteral("&Drucken..."));
    print->setObjectName(QStringLiteral("drucken"));
    connect(print, &QAction::triggered, this, &TPreviewWindow::printClicked);
    QAction *save = toolbar->addAction(QStringLiteral("Als PDF &speichern..."));
    save->setObjectName(QStringLiteral("speichern"));
    connect(save, &QAction::triggered, this, &TPreviewWindow::saveClicked);
    toolbar->addSeparator();

    QAction *first = toolbar->addAction(QStringLiteral("|<"));
    first->setToolTip(QStringLiteral("Erste Seite"));
    QAction *previous = toolbar->addAction(QStringLiteral("<"));
    previous->setToolTip(QStringLiteral("Vorige Seite"));
    toolbar->addWidget(new QLabel(QStringLiteral(" Seite "), toolbar));
    m_pageBox = new QSpinBox(toolbar);
    m_pageBox->setObjectName(QStringLiteral("seite"));
    // The box counts from 1, the view from 0: 12 pages give the range 1 to 12 for the indices 0 to
    // 11. With no pages the upper end is held at 1 to keep the range valid.
    m_pageBox->setRange(1, std::max(1, pageCount()));
    toolbar->addWidget(m_pageBox);
    m_pageTotal = new QLabel(QStringLiteral(" von %1 ").arg(pageCount()), toolbar);
    toolbar->addWidget(m_pageTotal);
    QAction *next = toolbar->addAction(QStringLiteral(">"));
    next->setToolTip(QStringLiteral("Nächste Seite"));
    QAction *last = toolbar->addAction(QStringLiteral(">|"));
    last->setToolTip(QStringLiteral("Letzte Seite"));
    toolbar->addSeparator();

    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("ansicht"));
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(12);

    QAction *smaller = toolbar->addAction(QStringLiteral("Verkleinern"));
    smaller->setShortcut(QKeySequence::ZoomOut);
    QAction *larger = toolbar->addAction(QStringLiteral("Vergrößern"));
    larger->setShortcut(QKeySequence::ZoomIn);
    QAction *width = toolbar->addAction(QStringLiteral("Seitenbreite"));
    width->setObjectName(QStringLiteral("seitenbreite"));
    QAction *whole = toolbar->addAction(QStringLiteral("Ganze Seite"));
    whole->setObjectName(QStringLiteral("ganzeseite"));
    toolbar->addSeparator();
    m_searchText = new QLineEdit(toolbar);
    m_searchText->setObjectName(QStringLiteral("suchtext"));
    m_searchText->setPlaceholderText(QStringLiteral("Suchen"));
    m_searchText->setClearButtonEnabled(true);
    m_searchText->setMaximumWidth(200);
    toolbar->addWidget(m_searchText);
    QAction *find = toolbar->addAction(QStringLiteral("Su&chen"));
    find->setObjectName(QStringLiteral("suchen"));
    toolbar->addSeparator();
    QAction *close = toolbar->addAction(QStringLiteral("Sch&ließen"));
    close->setObjectName(QStringLiteral("schliessen"));
    connect(close, &QAction::triggered, this, &QDialog::accept);

    // The two steps are reciprocal, so one up and one down lead back to the same factor unless the
    // clamp in zoomBy() cut one of them short.
    connect(smaller, &QAction::triggered, this, [this] { zoomBy(1 / 1.25); });
    connect(larger, &QAction::triggered, this, [this] { zoomBy(1.25); });
    // A scroll area receives its wheel events on the viewport, so the filter has to sit there and
    // not on the view itself.
    m_view->viewport()->installEventFilter(this);
    connect(width, &QAction::triggered, this, [this] { m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth); });
    connect(whole, &QAction::triggered, this, [this] { m_view->setZoomMode(QPdfView::ZoomMode::FitInView); });
    // None of these four needs a check at the ends, because goToPage() clamps: "previous" on page
    // 0 asks for -1 and stays on 0.
    connect(first, &QAction::triggered, this, [this] { goToPage(0); });
    connect(previous, &QAction::triggered, this, [this] { goToPage(currentPage() - 1); });
    connect(next, &QAction::triggered, this, [this] { goToPage(currentPage() + 1); });
    connect(last, &QAction::triggered, this, [this] { goToPage(pageCount() - 1); });
    // The comparison drops requests for the page that is already current. With a spin box's
    // default keyboard tracking, typing 12 reports 1 first and then 12.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) {
        if (value - 1 != currentPage())
            goToPage(value - 1);
    });
    // Scrolling changes the navigator's page without passing through goToPage(); this signal is
    // what keeps the page box and the thumbnails in step with it.
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &TPreviewWindow::pageChanged);
    const auto runSearch = [this] { search(m_searchText->text()); };
    connect(find, &QAction::triggered, this, runSearch);
    connect(m_searchText, &QLineEdit::returnPressed, this, runSearch);

    auto *panes = new QHBoxLayout;
    m_thumbnails = new QListWidget(this);
    m_thumbnails->setObjectName(QStringLiteral("seitenbilder"));
    m_thumbnails->setViewMode(QListView::IconMode);
    // One column of a wrapping icon grid: a vertical strip of pages.
    m_thumbnails->setFlow(QListView::LeftToRight);
    m_thumbnails->setWrapping(true);
    m_thumbnails->setResizeMode(QListView::Adjust);
    m_thumbnails->setMovement(QListView::Static);
    // The icon box has the 210:297 proportions of an A4 sheet: 110 wide gives 155 high in integer
    // arithmetic. Pages of another shape are fitted into it when they are rendered.
    m_thumbnails->setIconSize(QSize(ThumbnailWidth, ThumbnailWidth * 297 / 210));
    m_thumbnails->setGridSize(QSize(ThumbnailWidth + 16, ThumbnailWidth * 297 / 210 + 28));
    // Keeps the wrapping grid to one column: a cell is 126 pixels wide and fits into the 150
    // pixels of the strip once, but not twice.
    m_thumbnails->setFixedWidth(ThumbnailWidth + 40);
    // Blank paper until a page's picture is rendered, so that every item
    // has its size from the start.
    QPixmap blank(m_thumbnails->iconSize());
    blank.fill(Qt::white);
    // Row i stands for page i. The handler below, pageChanged() and renderSomeThumbnails() use the
    // row as the page index, so the items must stay complete and in page order.
    for (int i = 0; i < pageCount(); ++i) {
        auto *item = new QListWidgetItem(QIcon(blank), QString::number(i + 1), m_thumbnails);
        item->setTextAlignment(Qt::AlignHCenter);
    }
    // The row is -1 when the list has no current item, which is no page to go to.
    connect(m_thumbnails, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != currentPage())
            goToPage(row);
    });
    panes->addWidget(m_thumbnails);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_view);
    m_hits = new QListWidget(splitter);
    m_hits->setObjectName(QStringLiteral("treffer"));
    m_hits->hide();
    connect(m_hits, &QListWidget::currentRowChanged, this, &TPreviewWindow::hitActivated);
    splitter->addWidget(m_hits);
    splitter->setStretchFactor(0, 1);
    panes->addWidget(splitter, 1);
    layout->addLayout(panes, 1);

    // The reason is shown inside the window. printTo() and saveAs() do not look at m_loaded, so
    // code that calls them directly should ask isLoaded() first.
    if (!m_loaded) {
        auto *message = new QLabel(m_error, this);
        message->setObjectName(QStringLiteral("fehler"));
        message->setWordWrap(true);
        layout->addWidget(message);
        print->setEnabled(false);
        save->setEnabled(false);
    }

    // Thumbnails are rendered a few at a time, so a long report opens at once.
    m_thumbnailTimer = new QTimer(this);
    // An interval of 0 fires as soon as the event loop has worked off its waiting events, so input
    // is still handled between two batches.
    m_thumbnailTimer->setInterval(0);
    connect(m_thumbnailTimer, &QTimer::timeout, this, &TPreviewWindow::renderSomeThumbnails);
    if (pageCount() > 0)
        m_thumbnailTimer->start();

    // Takes at most nine tenths of the parent's screen, or of the primary screen without a parent:
    // 1024 by 768 available pixels give a window of 921 by 691.
    const QRect screen = (parent && parent->screen() ? parent->screen() : QApplication::primaryScreen())->availableGeometry();
    resize(std::min(1100, screen.width() * 9 / 10), std::min(900, screen.height() * 9 / 10));
}

TPreviewWindow::~TPreviewWindow()
{
    // The document is deleted with the children, after this window has
    // ceased to be a TPreviewWindow; closing it moves the view to its first
    // page, whose signal must no longer reach pageChanged.
    disconnect(m_view->pageNavigator(), nullptr, this, nullptr);
}

// Leaves the fit modes for a fixed factor, since QPdfView applies the zoom factor only in custom
// mode; the two fit actions switch back. The result is held between 0.1 and 8.0: a step up from
// 7.0 would give 8.75 and ends at 8.0.
void TPreviewWindow::zoomBy(double factor)
{
    const double current = m_view->zoomFactor();
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(std::clamp(current * factor, 0.1, 8.0));
}

bool TPreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Only the direction of the turn counts, not its size. A purely horizontal turn has a
            // y of 0 and changes nothing.
            if (wheel->angleDelta().y() != 0)
                zoomBy(wheel->angleDelta().y() > 0 ? 1.25 : 1 / 1.25);
            // Consumed even when no zoom step was made, so that the view does not scroll while
            // Ctrl is held.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TPreviewWindow::pageCount() const
{
    // The document may hold an opened PDF although the page list failed to load; reporting 0 then
    // keeps navigation and thumbnails switched off.
    return m_loaded ? m_document->pageCount() : 0;
}

int TPreviewWindow::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

void TPreviewWindow::goToPage(int page)
{
    // This also guards the clamp below: without pages its upper bound would be -1, under the lower
    // bound, which std::clamp does not permit.
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    m_view->pageNavigator()->jump(page, QPointF(), m_view->zoomFactor());
    // The navigator signals only a real change of page, so a jump within the current page would
    // leave the box and the strip as they are. After a signalled change this second call finds
    // both already set and does nothing.
    pageChanged(page);
}

void TPreviewWindow::pageChanged(int page)
{
    if (m_pageBox->value() != page + 1) {
        // Keeps the box's own handler, which may request a jump, from running for a change that
        // came from the view.
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(page + 1);
    }
    if (m_thumbnails->currentRow() != page) {
        // Blocks the signals of the list widget alone; its selection model still reports the
        // change, so the highlight moves.
        const QSignalBlocker block(m_thumbnails);
        m_thumbnails->setCurrentRow(page);
    }
}

// Handles one tick of the timer: it renders up to three pages and leaves m_nextThumbnail at the
// first page still to do. With 7 pages the ticks render 3, 3 and 1, and the third one stops the
// timer.
void TPreviewWindow::renderSomeThumbnails()
{
    const QSize size = m_thumbnails->iconSize();
    for (int n = 0; n < 3 && m_nextThumbnail < pageCount(); ++n, ++m_nextThumbnail) {
        const QSizeF points = m_document->pagePointSize(m_nextThumbnail);
        // The page is scaled into the icon box with its proportions kept: a landscape page of 842
        // by 595 points becomes 110 by 78 in the box of 110 by 155. A page without a usable size
        // takes the whole box.
        QSize target = size;
        if (points.width() > 0 && points.height() > 0)
            target = points.scaled(QSizeF(size), Qt::KeepAspectRatio).toSize();
        const QImage image = m_document->render(m_nextThumbnail, target);
        // The page is rendered without a background: lay it on white paper.
        QPixmap paper(size);
        paper.fill(Qt::white);
        {
            // The enclosing block ends the painter before the pixmap is handed to the icon.
            QPainter painter(&paper);
            // Centres the page in the box; the landscape example above starts at x 0 and y 38.
            const QPoint at((size.width() - target.width()) / 2, (size.height() - target.height()) / 2);
            // The area around the page takes the palette's base colour, so that only the page
            // itself shows as white paper.
            painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Base));
            painter.fillRect(QRect(at, target), Qt::white);
            painter.drawImage(at, image);
            painter.setPen(QColor(0x90, 0x90, 0x90));
            // A one-pixel outline reaches one pixel beyond the width and height given to
            // drawRect(), so the rectangle is reduced by one to keep the frame on the page.
            painter.drawRect(QRect(at, target).adjusted(0, 0, -1, -1));
        }
        m_thumbnails->item(m_nextThumbnail)->setIcon(QIcon(paper));
    }
    if (m_nextThumbnail >= pageCount())
        m_thumbnailTimer->stop();
}

// Replaces the previous hits. The result counts texts, not occurrences: a text that contains the
// word twice is one hit. A blank search text empties and hides the list and returns 0.
int TPreviewWindow::search(const QString &text)
{
    m_hits->clear();
    m_hitPlaces.clear();
    const QString wanted = text.trimmed();
    if (wanted.isEmpty()) {
        m_hits->hide();
        return 0;
    }
    int total = 0;
    // A wrapped text is searched as one, its lines joined by blanks.
    for (int page = 0; page < m_pages.pageCount(); ++page) {
        const auto &items = m_pages.pages[static_cast<size_t>(page)];
        for (size_t i = 0; i < items.size(); ++i) {
            // A continuation is no start of its own, since the loop below attaches it to the text
            // before it; taking it here as well could count one text twice.
            if (items[i].kind != TPageItem::Text || (items[i].flags & TPageItem::Continues))
                continue;
            QString drawn = m_pages.text(items[i]).toString();
            // Joining ends at the first item that is not a text or not marked as a continuation,
            // so the pieces must follow each other directly. "net" and "total" become "net total",
            // and a search for "net to" finds them. Texts are not joined across pages.
            for (size_t k = i + 1; k < items.size() && items[k].kind == TPageItem::Text
                 && (items[k].flags & TPageItem::Continues);
                 ++k)
            {
                drawn += u' ';
                drawn += m_pages.text(items[k]);
            }
            if (!drawn.contains(wanted, Qt::CaseInsensitive))
                continue;
            ++total;
            // Both lists grow together, so row r of m_hits belongs to m_hitPlaces[r]. Past the
            // limit only the count goes on.
            if (total <= MaxListedHits) {
                // The drawn text is inserted last, so a "%1" inside it is not taken for a
                // placeholder.
                m_hits->addItem(QStringLiteral("Seite %1: %2").arg(page + 1).arg(drawn));
                m_hitPlaces.push_back({page, items[i].x, items[i].y});
            }
        }
    }
    // These closing rows get no entry in m_hitPlaces. With 2005 hits the list has 2000 places and
    // one more row that names the other 5.
    if (total == 0)
        m_hits->addItem(QStringLiteral("Kein Treffer für %1").arg(Quoted(wanted)));
    else if (total > MaxListedHits)
        m_hits->addItem(QStringLiteral("... und %1 weitere Treffer").arg(total - MaxListedHits));
    m_hits->show();
    // Selecting the first row runs hitActivated() and so moves the view to the first hit;
    // m_hitPlaces has to be filled by then.
    if (total > 0)
        m_hits->setCurrentRow(0);
    return total;
}

void TPreviewWindow::hitActivated(int row)
{
    // Turns away -1, which means no current row, and the rows that only say there is no hit or how
    // many more there are.
    if (row < 0 || row >= static_cast<int>(m_hitPlaces.size()))
        return;
    // The recorded y is in millimetres: 100 mm become 283.5 points, less 40 for the room above. At
    // 10 mm the result would be negative and is held at 0, the top of the page.
    const Hit &hit = m_hitPlaces[static_cast<size_t>(row)];
    // The location is in points from the page's top-left corner; keep a
    // little room above the line.
    m_view->pageNavigator()->jump(hit.page, QPointF(0, std::max(0.0, hit.y * PointsPerMm - 40)), m_view->zoomFactor());
    pageChanged(hit.page);
}

// Draws the recorded pages at the printer's own resolution and does not use the PDF. It shows no
// message itself: a failure returns false and fills error if one was passed.
bool TPreviewWindow::printTo(const QString &printerName, int copies, QString *error)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.isEmpty())
        printer.setPrinterName(printerName);
    printer.setOutputFormat(QPrinter::NativeFormat);
    // Puts the origin at the corner of the paper instead of the corner of the printable area.
    printer.setFullPage(true);
    printer.setPageLayout(m_pages.pageLayout());
    printer.setCopyCount(copies);
    printer.setDocName(windowTitle());
    // The name is asked from the printer object, because printerName is empty when the default
    // printer is meant.
    const auto fail = [&] {
        if (error)
            *error = QStringLiteral("Der Drucker %1 kann nicht verwendet werden.").arg(Quoted(printer.printerName()));
        return false;
    };
    if (!printer.isValid())
        return fail();
    // The scale is device dots per millimetre, for example about 23.6 at 600 dpi.
    if (!m_pages.playAll(printer, printer.resolution() / 25.4))
        return fail();
    return true;
}

void TPreviewWindow::printClicked()
{
    TPrintOptionsDialog options(this, QStringLiteral("Drucken"), ResolvePrinter(QString(), this, false), 1, false, true);
    if (options.exec() != QDialog::Accepted)
        return;
    QString error;
    const TPrintOptionsChoice choice = options.choice();
    if (choice.target == TPrintOptionsChoice::Preview)
        return;  // without a printer: the preview is what is open
    // The dialog has already asked for the path, so the file is written without another question.
    if (choice.target == TPrintOptionsChoice::PdfFile) {
        if (!saveAs(choice.pdfFile, &error))
            ShowErrorMessage(this, error);
        return;
    }
    // Override cursors form a stack, so setting and restoring must stay paired. Restoring comes
    // before the error message, which would otherwise appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = printTo(options.printer(), options.copies(), &error);
    QApplication::restoreOverrideCursor();
    if (!ok)
        ShowErrorMessage(this, error);
}

// Copies the bytes of the preview PDF without rendering anything again, so that file must still
// exist when the user saves.
bool TPreviewWindow::saveAs(const QString &path, QString *error)
{
    QFile source(m_pdfPath);
    // Both values go into one arg() call, which replaces them in a single pass; a "%2" within the
    // path is therefore left alone.
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht gespeichert werden: %2")
                         .arg(Quoted(QDir::toNativeSeparators(path)), why);
        return false;
    };
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    // A failed write arrives as an exception and is turned into the same false and message as a
    // failed read. Other exception types pass through to the caller.
    try {
        WriteFileAtomically(path, source.readAll());
    } catch (const EFileWriteError &failure) {
        return fail(failure.reason());
    }
    return true;
}

void TPreviewWindow::saveClicked()
{
    // baseName() ends at the first dot, so a preview file "run.001.pdf" is offered as "run.pdf".
    const QString path = AskPdfFile(this, QFileInfo(m_pdfPath).baseName() + QStringLiteral(".pdf"));
    if (path.isEmpty())
        return;
    QString error;
    if (!saveAs(path, &error))
        ShowErrorMessage(this, error);
}

} // namespace reportlib
