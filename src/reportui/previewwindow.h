// SPDX-License-Identifier: GPL-3.0-or-later
// The modal preview window over a run's preview files: the PDF shown with
// Qt's PDF view (zoom, fit to width, page navigation, page thumbnails), a
// search over the texts the run drew, printing the recorded vector pages and
// saving the PDF elsewhere.
#pragma once

#include "reportlib/pagelist.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPdfDocument;
class QPdfView;
class QSpinBox;
class QTimer;

namespace reportlib {

class TPreviewWindow : public QDialog {
    Q_OBJECT
public:
    TPreviewWindow(QWidget *parent, const QString &pdfPath, const QString &pagesPath, const QString &title);
    ~TPreviewWindow() override;

    // False (with a German message) when the preview files do not load.
    bool isLoaded() const { return m_loaded; }
    const QString &loadError() const { return m_error; }

    QPdfDocument *document() const { return m_document; }
    int pageCount() const;
    int currentPage() const;  // 0-based
    void goToPage(int page);
public Q_SLOTS:
    // Lists the drawn texts that contain text (without regard to case);
    // returns the number of hits.
    int search(const QString &text);

public:
    QListWidget *hits() const { return m_hits; }
    QListWidget *thumbnails() const { return m_thumbnails; }
    // Plays the recorded pages onto printer (empty: the default printer).
    bool printTo(const QString &printer, int copies, QString *error = nullptr);
    // Writes a copy of the PDF to path.
    bool saveAs(const QString &path, QString *error = nullptr);

protected:
    // Ctrl and the mouse wheel zoom the page view.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void zoomBy(double factor);
    void printClicked();
    void saveClicked();
    void renderSomeThumbnails();
    void pageChanged(int page);
    void hitActivated(int row);

    QString m_pdfPath;
    TPageList m_pages;
    bool m_loaded = false;
    QString m_error;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view = nullptr;
    QListWidget *m_thumbnails = nullptr;
    QListWidget *m_hits = nullptr;
    QLineEdit *m_searchText = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageTotal = nullptr;
    QTimer *m_thumbnailTimer = nullptr;
    int m_nextThumbnail = 0;
    struct Hit {
        int page;
        double x, y;
    };
    std::vector<Hit> m_hitPlaces;
};

} // namespace reportlib
