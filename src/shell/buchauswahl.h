// SPDX-License-Identifier: GPL-3.0-or-later
// The checkbook chooser: the user picks the directory of a checkbook to open
// or to create, from a list of places and a directory list, or types one.
// Created once and kept; the directory list keeps its position between uses.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// One entry of DriveComboBox1: a place where a user keeps files.
struct ChooserPlace {
    QString caption; // what the list shows
    QString path;    // absolute, real letter case, no trailing "/" but the root's
};

// The places for DriveComboBox1: the root, home, the program directory (the
// default checkbook) and the mounted volumes that hold user files, without
// pseudo and system file systems; each path once, only existing directories.
QList<ChooserPlace> ChooserPlaces(const QString &home, const QString &programDirectory);

// "OK"'s rule for the chosen text: one trailing "/" goes, unless the text is
// the root "/" itself.
QString WithoutOneTrailingSlash(const QString &text);

class TBuchauswahl : public QDialog {
    Q_OBJECT

public:
    explicit TBuchauswahl(QWidget *parent = nullptr);

    // The directory of the default checkbook, offered as a place.
    void SetProgramDirectory(const QString &directory);

    // Shows the chooser modally; the text of Edit1 once it has closed: the
    // chosen directory after "OK", empty after "Abbruch", Escape, the close
    // box or any other way of closing it.
    QString ChooseCheckbookDirectory();

    // The list's current directory: a relative typed path is taken from
    // here.
    const QString &Directory() const { return m_directory; }
    // Opens directory in the list, as a double click on it would; a
    // directory that is gone opens its nearest existing parent.
    void SetDirectory(const QString &directory);

    // Edit1 receives the list's current directory.
    void DirectoryListBox1Change();
    // "OK": one trailing "/" goes (not the root's), then the dialog closes.
    void BitBtn1Click();
    // "Abbruch" (and Escape): Edit1 is emptied, then the dialog closes.
    void BitBtn2Click();
    // Closing in any way but "OK" empties Edit1 as "Abbruch" does.
    void done(int result) override;

    QFrame *Panel2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QFrame *Panel3;
    QLabel *Label1;
    QLineEdit *Edit1;
    QFrame *Panel1;
    QComboBox *DriveComboBox1;
    QListWidget *DirectoryListBox1;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void fillPlaces();
    void fillList();
    void openItem(const QListWidgetItem *item);
    void openParent();
    void selectPlaceFor(const QString &directory);
    QString placeRoot() const;

    QString m_programDirectory;
    // The directory the list is open at: its ancestors above it, its
    // subdirectories below it.
    QString m_opened;
    // The list's current directory: the opened one or the entry selected
    // in the list.
    QString m_directory;
    // The place the list starts from, as long as the opened directory lies
    // within it.
    QString m_place;
    bool m_filling = false;
};
