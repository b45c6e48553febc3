// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window "Diagramm": the checks' amounts per month over the last
// 12 or 24 months, stacked by check type, with the amount still open at each
// month's end as a line; saved as a PNG picture or a PDF page. It is no
// modal dialog: it stays open beside the register and follows the
// checkbook, reading again when it is shown and after every change of the
// check table or the check types while it is open.
#pragma once

#include "store/chartsums.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class Checkbook;
class QBarSet;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;

class TDiagramm : public QWidget {
    Q_OBJECT
public:
    explicit TDiagramm(Checkbook &book, QWidget *parent = nullptr);
    ~TDiagramm() override;

    // Shows the window, or brings it to the front when it is open already.
    void ShowChart();

    // The months shown: 12 or 24 (ComboBox1).
    int Months() const;
    void SetMonths(int months);

    // What the chart shows, as last read.
    const ChartSums &Sums() const { return m_sums; }
    // The text of the bar or point under the mouse ("März 2026, Scheck:
    // 12,50 €"); empty when the mouse rests over none.
    const QString &HoverText() const { return m_hoverText; }

    // Reads the checkbook afresh and draws what changed (FormShow). Without
    // an open check table the chart is empty and nothing is read.
    void FormShow();

    // "Als PNG speichern..." and "Als PDF speichern...": the file is chosen,
    // then written whole or not at all; a failure raises EInOutError with
    // the file and the reason, and a file of that name stays as it was.
    void BtnPngClick();
    void BtnPdfClick();
    void SavePng(const QString &file);
    void SavePdf(const QString &file);

    // Picks the file to save; empty: nothing is saved. The save dialog
    // unless a test answers in its place.
    std::function<QString(const QString &caption, const QString &suggested, const QString &filter)> ChooseSaveFile;
    // The notice after a file was saved (the program's plain message box).
    std::function<void(const QString &text)> ShowMessage;

    QLabel *Label1 = nullptr;
    QComboBox *ComboBox1 = nullptr; // "letzte 12 Monate", "letzte 24 Monate"
    QPushButton *BtnPng = nullptr;
    QPushButton *BtnPdf = nullptr;
    QPushButton *BtnClose = nullptr;
    QChartView *ChartView = nullptr;
    QChart *Chart = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Link;
    void scheduleRead();
    void draw();
    void barHovered(bool status, int index, QBarSet *set);
    // The file chosen (with suffix added when it lacks it), empty for none.
    QString chooseFile(const QString &caption, const QString &fileName, const QString &filter, const QString &suffix);
    // Chooses a file, writes it with save and says where it went.
    void saveChosen(const QString &caption, const QString &fileName, const QString &filter, const QString &suffix,
                    void (TDiagramm::*save)(const QString &));

    Checkbook &m_book;
    std::unique_ptr<Link> m_checksLink;
    std::unique_ptr<Link> m_typesLink;
    QTimer m_readTimer;
    ChartSums m_sums;
    bool m_drawn = false;
    QString m_hoverText;
};
