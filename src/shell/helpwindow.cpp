// SPDX-License-Identifier: GPL-3.0-or-later
// The help window over a QTextBrowser.
#include "shell/helpwindow.h"

#include "base/errors.h"
#include "base/fileio.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

namespace {
// Shows the help document in a browser window with its own toolbar. The constructor builds the
// window once and wires the toolbar to the browser; ShowContents() then checks the file, loads it
// and brings the window up, and can be called again at any time. Both the contents button and
// ShowContents() jump to the one anchor named here, which the document must define.
const char *const kContentsAnchor = "inhalt";
}

QString HelpFileName()
{
    return QStringLiteral("TALVERO.HLP");
}

HelpWindow::HelpWindow(QWidget *parent)
    : QMainWindow(parent), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Talvero-Hilfe"));
    // The help stays open beside the program but never keeps it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    setCentralWidget(m_browser);

    QToolBar *bar = addToolBar(QStringLiteral("Navigation"));
    bar->setMovable(false);
    QAction *contents = bar->addAction(QStringLiteral("&Inhalt"));
    contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(contents, &QAction::triggered, this, [this] {
        // Scrolls within the page loaded now and loads nothing.
        m_browser->scrollToAnchor(QString::fromLatin1(kContentsAnchor));
    });
    QAction *back = bar->addAction(QStringLiteral("&Zurück"));
    back->setShortcut(QKeySequence::Back);
    // Nothing has been visited yet; from here on the browser's signal switches the button.
    back->setEnabled(false);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    QAction *forward = bar->addAction(QStringLiteral("&Vor"));
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    QAction *closing = bar->addAction(QStringLiteral("Schließen"));
    closing->setObjectName(QStringLiteral("Schliessen"));
    closing->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    closing->setShortcutContext(Qt::WindowShortcut);
    // Closing only hides the window, so ShowContents() can show the same object again.
    connect(closing, &QAction::triggered, this, &QWidget::close);

    resize(640, 560);
}

void HelpWindow::ShowContents(const QString &helpFile)
{
    // A FIFO under the name would block the browser's own open.
    QFile file(helpFile);
    // The kind is tested first, so open() is not reached for a FIFO. Throwing here, before the
    // browser is touched, keeps the page and history.
    if (KindOfFile(helpFile) == FileKind::Other || !file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Die Hilfedatei %1 kann nicht geöffnet werden.")
                            .arg(QDir::toNativeSeparators(helpFile)));
    file.close();

    m_browser->clearHistory();
    // A relative path would give a relative URL, which the browser resolves against its current
    // page.
    QUrl url = QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath());
    // The file name says nothing about the type: the document is HTML.
    m_browser->setSource(url, QTextDocument::HtmlResource);
    m_browser->scrollToAnchor(QString::fromLatin1(kContentsAnchor));
    show();
    // show() alone does not bring forward a window that is already open.
    raise();
    activateWindow();
}
