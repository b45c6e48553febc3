// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: shows the program's help document, opened at its
// contents.
#pragma once

#include <QMainWindow>

class QTextBrowser;

// The name of the help file in the program directory.
QString HelpFileName();

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Loads the help document (HTML, whatever its file name ends with) and
    // shows it at its contents. Raises an Exception when the file cannot be
    // read; the window is then left as it was.
    void ShowContents(const QString &helpFile);

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};
