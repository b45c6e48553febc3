// SPDX-License-Identifier: GPL-3.0-or-later
// The layout designer for list projects: a modal window on one project file
// with the bands and the column list on the left, the editor of what is
// selected in the middle and the live page view on the right. Every change
// can be undone; nothing reaches the file until the user saves.
//
// One class, in parts by what each does: the window with loading, saving
// and closing (designer.cpp), the project tree (designer_tree.cpp), the
// editors (designer_editors.cpp), the commands (designer_commands.cpp), the
// page view (designer_preview.h), the small editor widgets
// (designer_widgets.h) and the rules that need no window
// (designer_model.h).
#pragma once

#include "reportlib/listproject.h"
#include "reportlib/reportlib.h"

#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QSet>
#include <QString>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QMenu;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QToolButton;
class QUndoStack;

namespace reportlib {

class TDesignerPreview;
class TExpressionEdit;
class TFontEditor;

// Registers the designer as the report library's DesignLayout.
void InstallListDesigner();

// Runs the designer modally over window on projectFile, captioned title,
// with the fields as the caller defined them. ResultCancelled when the user
// declined the default layout for a damaged file, else ResultOk.
qint16 RunListDesigner(QWidget *window, const QString &title, const QString &projectFile,
                       const QList<TReportField> &fields);

// The column list: dropping a dragged column moves it to the place of the
// drop and leaves the list to be rebuilt from the project.
class TColumnList : public QListWidget {
    Q_OBJECT

public:
    explicit TColumnList(QWidget *parent = nullptr);

signals:
    void columnMoved(int from, int to);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool acceptsDrag(const QDropEvent *event) const;
};

class TListDesigner : public QDialog {
    Q_OBJECT

public:
    // What the editor in the middle shows.
    enum TSection { Page, Title, PageHeader, ColumnHeader, Detail, PageFooter, Summary, Column };

    TListDesigner(QWidget *parent, const QString &title, const QString &projectFile,
                  const QList<TReportField> &fields);
    ~TListDesigner() override;

    // Reads the project file: a missing one gives the default layout; a
    // damaged one shows the library's message and offers the default layout
    // (false when the user declines). The file itself is not touched.
    bool LoadProject();

    const TListProject &project() const { return m_project; }
    bool isModified() const;
    QUndoStack *undoStack() const { return m_undo; }
    TDesignerPreview *preview() const { return m_preview; }
    TSection section() const { return m_section; }
    int currentColumn() const { return m_column; }

    // Writes the project atomically; shows the library's message and
    // returns false when that fails.
    bool Save();

    void selectSection(TSection section);
    void selectColumn(int index);

    // Applies a change to the project as one undoable step. Consecutive
    // changes with the same non-empty mergeKey (typing into one field) are
    // one step.
    void Change(const QString &text, const QString &mergeKey, const std::function<void(TListProject &)> &edit);
    // Sets the project shown and edited (the undo commands use it).
    void ApplyProject(const TListProject &project);

    // Column operations, as the buttons and menus do them.
    void AddFieldColumn(const QString &fieldName);
    void AddExpressionColumn();
    void RemoveColumn();
    void MoveColumn(int from, int to);
    void FitToPageWidth();
    void AddSumOfColumn(int index);
    void EditPrinterSettings();

public slots:
    // Escape, "Schließen" and the close box all come here (the dialog's
    // close event rejects): with unsaved changes it asks first.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool MayClose();
    void BuildWindow();
    QWidget *BuildProjectTree(QWidget *splitter, QAction *removeAction, QAction *upAction, QAction *downAction,
                              QAction *fitAction);
    QWidget *BuildPageEditor();
    QWidget *BuildBandEditor();
    QWidget *BuildColumnHeaderEditor();
    QWidget *BuildDetailEditor();
    QWidget *BuildColumnEditor();
    void Refresh();
    void RefreshColumnList();
    void RefreshPageEditor();
    void RefreshBandEditor();
    void RefreshColumnHeaderEditor();
    void RefreshDetailEditor();
    void RefreshColumnEditor();
    void RefreshStatus();
    void UpdatePreviewSize();
    void RebuildAddMenu();
    void RebuildSumMenu();
    TBand *CurrentBand(TListProject &project) const;
    void ChangeColumn(const QString &text, const QString &key, const std::function<void(TListColumn &)> &edit);
    void ChangeBandText(const QString &text, const QString &key, const std::function<void(TBandText &)> &edit);

    QString m_title;
    QString m_path;
    QList<TReportField> m_fields;
    QList<TReportField> m_sampleFields;
    QSet<QString> m_sampled;
    TListProject m_project;
    QUndoStack *m_undo;
    TSection m_section = Column;
    int m_column = -1;
    int m_bandText = -1;
    bool m_refreshing = false;

    // Left.
    QListWidget *m_bands = nullptr;
    TColumnList *m_columns = nullptr;
    QPushButton *m_addButton = nullptr;
    QMenu *m_addMenu = nullptr;
    QPushButton *m_removeButton = nullptr;
    QToolButton *m_upButton = nullptr;
    QToolButton *m_downButton = nullptr;
    QPushButton *m_fitButton = nullptr;
    // Middle.
    QLabel *m_editorCaption = nullptr;
    QStackedWidget *m_editors = nullptr;
    // Page.
    QComboBox *m_paper = nullptr;
    QDoubleSpinBox *m_paperWidth = nullptr;
    QDoubleSpinBox *m_paperHeight = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    QLabel *m_printableInfo = nullptr;
    QLabel *m_printerInfo = nullptr;
    // Bands with texts.
    QCheckBox *m_bandVisible = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QCheckBox *m_bandLine = nullptr;
    QListWidget *m_bandTexts = nullptr;
    QPushButton *m_addText = nullptr;
    QPushButton *m_removeText = nullptr;
    QPushButton *m_sumButton = nullptr;
    QMenu *m_sumMenu = nullptr;
    QWidget *m_textEditor = nullptr;
    TExpressionEdit *m_textExpression = nullptr;
    QDoubleSpinBox *m_textX = nullptr;
    QDoubleSpinBox *m_textY = nullptr;
    QDoubleSpinBox *m_textWidth = nullptr;
    QDoubleSpinBox *m_textHeight = nullptr;
    QComboBox *m_textAlign = nullptr;
    QCheckBox *m_textWrap = nullptr;
    TFontEditor *m_textFont = nullptr;
    // Column header.
    QCheckBox *m_headerVisible = nullptr;
    QDoubleSpinBox *m_headerHeight = nullptr;
    QCheckBox *m_headerLine = nullptr;
    TFontEditor *m_headerFont = nullptr;
    // Detail line.
    QDoubleSpinBox *m_detailHeight = nullptr;
    QDoubleSpinBox *m_padding = nullptr;
    QCheckBox *m_shading = nullptr;
    QPushButton *m_shadingColor = nullptr;
    QCheckBox *m_gridLines = nullptr;
    // Column.
    QLineEdit *m_columnTitle = nullptr;
    TExpressionEdit *m_columnExpression = nullptr;
    QDoubleSpinBox *m_columnWidth = nullptr;
    QComboBox *m_columnAlign = nullptr;
    QComboBox *m_formatKind = nullptr;
    QSpinBox *m_decimals = nullptr;
    QComboBox *m_pattern = nullptr;
    QCheckBox *m_columnWrap = nullptr;
    TFontEditor *m_columnFont = nullptr;
    // Right and below.
    TDesignerPreview *m_preview = nullptr;
    QComboBox *m_zoom = nullptr;
    QScrollArea *m_previewScroll = nullptr;
    QLabel *m_previewErrors = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_statusState = nullptr;
    QLabel *m_statusWidth = nullptr;
};

} // namespace reportlib
