// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's small editors.
#include "reportui/designer_widgets.h"

#include "reportui/designer_model.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace reportlib {

namespace {

// The values an expression sees while it is checked.
class TCheckContext : public TEvalContext {
public:
    explicit TCheckContext(const QList<TReportField> &fields) : m_fields(fields) {}
    // Names match regardless of case and the first match wins. For an unknown name value is left
    // untouched.
    bool field(const QString &name, QString &value) const override
    {
        for (const TReportField &f : m_fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
                value = f.contents;
                return true;
            }
        return false;
    }
    int page() const override { return 1; }
    int pages() const override { return 1; }
    // No rows are read during a check, so an aggregate has nothing to add up and gives 0.
    TValue aggregate(int) const override { return TValue::fromNumber(0); }

private:
    // Only a reference: the list must outlive the context, which is why CheckExpression keeps its
    // samples in a local variable.
    const QList<TReportField> &m_fields;
};

} // namespace

bool CheckExpression(const QString &text, const QList<TReportField> &fields, TExpressionError *error)
{
    // Empty text, or spaces alone, counts as valid, and error is not written.
    if (text.trimmed().isEmpty())
        return true;
    TExpression expression;
    if (!expression.parse(text, error))
        return false;
    // Evaluated over sample values: an empty field is not a fault of the
    // expression.
    const QList<TReportField> samples = SampleFields(fields);
    // Reached only by text that parses. The computed value is dropped; what counts is whether the
    // evaluation succeeds.
    TCheckContext context(samples);
    TValue value;
    return expression.evaluate(context, value, error);
}

// The object names of the parts derive from the given one: a name x leads to x_text, x_picker and
// x_error.
TExpressionEdit::TExpressionEdit(const QString &objectName, QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_picker(new QToolButton(this)), m_error(new QLabel(this))
{
    setObjectName(objectName);
    m_edit->setObjectName(objectName + QStringLiteral("_text"));
    m_edit->setToolTip(QStringLiteral("Ausdruck über die Felder, z. B. Betrag oder \"Seite \" + Text(Page())"));
    m_picker->setObjectName(objectName + QStringLiteral("_picker"));
    m_picker->setText(QStringLiteral("Einfügen"));
    m_picker->setToolTip(QStringLiteral("Feld oder Funktion an der Schreibmarke einfügen"));
    m_picker->setPopupMode(QToolButton::InstantPopup);
    // Must be set before rebuildMenu runs at the end of the constructor, as that fetches the menu
    // from the button.
    m_picker->setMenu(new QMenu(m_picker));
    m_error->setObjectName(objectName + QStringLiteral("_error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #B00000;"));
    m_error->hide();

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_picker);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(row);
    layout->addWidget(m_error);

    // textEdited is not sent for setText, so a text put in by setExpression is neither checked nor
    // reported.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { check(); });
    rebuildMenu();
}

void TExpressionEdit::setFields(const QList<TReportField> &fields)
{
    // The new fields apply to the menu and to the next check. The text already in the field is not
    // checked again here.
    m_fields = fields;
    rebuildMenu();
}

void TExpressionEdit::rebuildMenu()
{
    QMenu *menu = m_picker->menu();
    menu->clear();
    QMenu *fieldMenu = menu->addMenu(QStringLiteral("&Feld"));
    for (const TReportField &field : std::as_const(m_fields)) {
        // The menu shows the plain field name, but inserts the form that FieldReference makes of
        // it for use in an expression.
        const QString reference = FieldReference(field.name);
        fieldMenu->addAction(field.name, this, [this, reference] { insertText(reference); });
    }
    fieldMenu->setEnabled(!m_fields.isEmpty());
    QMenu *functionMenu = menu->addMenu(QStringLiteral("F&unktion"));
    // The cursor goes back by one to stand between the parentheses: inserting Text() into an empty
    // field leaves it at 6, then moves it to 5.
    for (const QString &name : ExpressionFunctionNames())
        functionMenu->addAction(name, this, [this, name] { insertText(name + QStringLiteral("()"), 1); });
}

void TExpressionEdit::setExpression(const QString &text)
{
    // Setting the same text again would send the cursor to the end, which would disturb typing
    // when a listener hands the reported text straight back.
    if (m_edit->text() != text)
        m_edit->setText(text);
    // The mark belonged to the text typed before, so it goes even though the new text is not
    // checked.
    m_error->hide();
    m_edit->setStyleSheet(QString());
}

QString TExpressionEdit::text() const
{
    return m_edit->text();
}

bool TExpressionEdit::hasError() const
{
    // isHidden looks at the label's own state. isVisible would also be false while the editor sits
    // on a page that is not shown, and the error would seem gone.
    return !m_error->isHidden();
}

QString TExpressionEdit::errorText() const
{
    // The label keeps its old message after being hidden, so its text counts only while an error
    // is shown.
    return hasError() ? m_error->text() : QString();
}

void TExpressionEdit::insertText(const QString &text, int cursorBack)
{
    // Replaces selected text, if there is some, and leaves the cursor behind the insertion.
    m_edit->insert(text);
    m_edit->setCursorPosition(m_edit->cursorPosition() - cursorBack);
    m_edit->setFocus();
    check();
}

void TExpressionEdit::check()
{
    TExpressionError error;
    if (CheckExpression(m_edit->text(), m_fields, &error)) {
        // The mark is removed before the signal, so a listener that asks hasError gets the new
        // state.
        m_error->hide();
        m_edit->setStyleSheet(QString());
        emit expressionChanged(m_edit->text());
        return;
    }
    // Nothing is emitted here, so listeners keep the last valid expression while the wrong text
    // stays visible.
    m_error->setText(error.message);
    m_error->show();
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: #FFE8E8; }"));
}

TFontEditor::TFontEditor(const QString &objectName, QWidget *parent)
    : QWidget(parent), m_family(new QFontComboBox(this)), m_size(new QDoubleSpinBox(this)),
      m_bold(new QToolButton(this)), m_italic(new QToolButton(this)), m_underline(new QToolButton(this))
{
    setObjectName(objectName);
    m_family->setObjectName(objectName + QStringLiteral("_family"));
    m_family->setToolTip(QStringLiteral("Schriftart"));
    m_family->setMinimumContentsLength(10);
    // Sizes the box by the ten characters set above instead of by the longest font name, which
    // would widen the whole row.
    m_family->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_size->setObjectName(objectName + QStringLiteral("_size"));
    m_size->setRange(4, 72);
    m_size->setDecimals(1);
    m_size->setSingleStep(0.5);
    m_size->setSuffix(QStringLiteral(" pt"));
    m_size->setToolTip(QStringLiteral("Schriftgröße in Punkt"));
    const struct {
        QToolButton *button;
        const char16_t *text;
        const char16_t *tip;
        const char16_t *name;
    } switches[] = {{m_bold, u"F", u"Fett", u"_bold"},
                    {m_italic, u"K", u"Kursiv", u"_italic"},
                    {m_underline, u"U", u"Unterstrichen", u"_underline"}};
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_family, 1);
    layout->addWidget(m_size);
    for (const auto &s : switches) {
        s.button->setText(QString::fromUtf16(s.text));
        s.button->setToolTip(QString::fromUtf16(s.tip));
        s.button->setObjectName(objectName + QString::fromUtf16(s.name));
        s.button->setCheckable(true);
        // Clicking a switch leaves the focus where it is; the Tab key still reaches it.
        s.button->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(s.button);
        connect(s.button, &QToolButton::toggled, this, &TFontEditor::fontSpecChanged);
    }
    // Each switch shows its letter in the style it turns on.
    QFont boldFont = m_bold->font();
    boldFont.setBold(true);
    m_bold->setFont(boldFont);
    QFont italicFont = m_italic->font();
    italicFont.setItalic(true);
    m_italic->setFont(italicFont);
    QFont underlineFont = m_underline->font();
    underlineFont.setUnderline(true);
    m_underline->setFont(underlineFont);
    connect(m_family, &QFontComboBox::currentFontChanged, this, &TFontEditor::fontSpecChanged);
    connect(m_size, &QDoubleSpinBox::valueChanged, this, &TFontEditor::fontSpecChanged);
}

void TFontEditor::setFontSpec(const TFontSpec &chosen)
{
    // All five parts are silenced until the end of the method, so showing a font does not report a
    // change.
    const QSignalBlocker b1(m_family), b2(m_size), b3(m_bold), b4(m_italic), b5(m_underline);
    // The family shows as given even when this machine lacks it.
    if (m_family->currentText() != chosen.family) {
        // The edit text comes second because setCurrentFont may show another name. fontSpec reads
        // that text, so a family missing here is returned unchanged.
        m_family->setCurrentFont(QFont(chosen.family));
        m_family->setEditText(chosen.family);
    }
    // The box limits the value to its range of 4 to 72: a size of 80 shows as 72, and fontSpec
    // then returns 72.
    m_size->setValue(chosen.sizePt);
    m_bold->setChecked(chosen.bold);
    m_italic->setChecked(chosen.italic);
    m_underline->setChecked(chosen.underline);
}

TFontSpec TFontEditor::fontSpec() const
{
    TFontSpec chosen;
    chosen.family = m_family->currentText();
    chosen.sizePt = m_size->value();
    chosen.bold = m_bold->isChecked();
    chosen.italic = m_italic->isChecked();
    chosen.underline = m_underline->isChecked();
    return chosen;
}

QString DescribePrinterSettings(const TPrinterSettings &settings)
{
    // Indexed by the duplex value, so the order must follow that enumeration.
    static const QString duplex[] = {QStringLiteral("einseitig"), QStringLiteral("beidseitig (lange Kante)"),
                                     QStringLiteral("beidseitig (kurze Kante)")};
    // One arg call with all values fills the places in a single pass, so a percent sign in a
    // printer name is not taken for a placeholder. With no printer, no paper source, the first
    // duplex value and 2 copies, the last line reads "einseitig, 2 Exemplare".
    return QStringLiteral("%1\nPapierzufuhr: %2\n%3, %4 %5")
        .arg(settings.printerName.isEmpty() ? QStringLiteral("Standarddrucker des Systems") : settings.printerName,
             settings.paperSource.isEmpty() ? QStringLiteral("Standardschacht") : settings.paperSource,
             duplex[int(settings.duplex)], QString::number(settings.copies),
             settings.copies == 1 ? QStringLiteral("Exemplar") : QStringLiteral("Exemplare"));
}

} // namespace reportlib
