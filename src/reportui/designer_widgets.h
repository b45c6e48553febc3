// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's small editors: an expression field that checks what is
// typed at once and offers the fields and functions, and a font editor.
#pragma once

#include "reportlib/expression.h"
#include "reportlib/listproject.h"
#include "reportlib/reportlib.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace reportlib {

// Checks an expression as the page view would evaluate it: parsed, then
// evaluated over the given field values (page 1 of 1, aggregates 0). Returns
// false with the German message (which names the position) on an error.
bool CheckExpression(const QString &text, const QList<TReportField> &fields, TExpressionError *error);

// An expression line with its picker button and the line that shows an
// error. It reports a text only once it is a valid expression; a wrong one
// stays in the field, marked, with its message below.
class TExpressionEdit : public QWidget {
    Q_OBJECT

public:
    TExpressionEdit(const QString &objectName, QWidget *parent = nullptr);

    void setFields(const QList<TReportField> &fields);
    // Shows text (a value of the project) without reporting it.
    void setExpression(const QString &text);
    QString text() const;
    bool hasError() const;
    QString errorText() const;
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *pickerButton() const { return m_picker; }
    // Inserts at the cursor (for the picker's entries).
    void insertText(const QString &text, int cursorBack = 0);

signals:
    void expressionChanged(const QString &text);

private:
    void check();
    void rebuildMenu();

    QLineEdit *m_edit;
    QToolButton *m_picker;
    QLabel *m_error;
    QList<TReportField> m_fields;
};

// Family, size and the bold, italic and underline switches of a TFontSpec.
class TFontEditor : public QWidget {
    Q_OBJECT

public:
    TFontEditor(const QString &objectName, QWidget *parent = nullptr);
    void setFontSpec(const TFontSpec &chosen);
    TFontSpec fontSpec() const;

signals:
    void fontSpecChanged();

private:
    QFontComboBox *m_family;
    QDoubleSpinBox *m_size;
    QToolButton *m_bold;
    QToolButton *m_italic;
    QToolButton *m_underline;
};

// One line describing the printer settings, as the page editor shows them.
QString DescribePrinterSettings(const TPrinterSettings &settings);

} // namespace reportlib
