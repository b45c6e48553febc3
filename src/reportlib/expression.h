// SPDX-License-Identifier: GPL-3.0-or-later
// Expressions of a list project: what a column, a band text or a format
// prints. Syntax:
//   field names (as defined; a name with blanks goes in [brackets]),
//   "text" literals (a doubled "" is a quote), numbers (12 or 12.5),
//   + - * / (+ joins texts when either side is a text),
//   = <> < <= > >= (numbers with numbers, dates with dates, else texts),
//   IF(condition, then, else), FORMAT(value, pattern),
//   Page(), Pages(), Today(), Number(x), Date(x), Text(x),
//   Sum(x) Count(x) Min(x) Max(x) over the report so far,
//   PageSum(x) PageCount(x) PageMin(x) PageMax(x) over the current page,
//   Carried(x): the sum of x on the pages before the current one.
// Function names are not case sensitive. Field values are texts; they are
// read as numbers with the regional ParseFloat and as dates with ParseDate
// where an operator or function needs one, and a text that does not convert
// is an error naming the field and the text.
// FORMAT patterns: numbers "0", "#", ".", "," (decimal and thousands
// separators of the regional settings), text before and after; dates by the
// tokens of FormatDate (d, m, y).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

namespace reportlib {

// A value while evaluating.
struct TValue {
    enum Kind { Text, Number, Date, Bool };
    Kind kind = Text;
    QString text;
    double number = 0;  // Number; Date as a day number (dates/datetime.h)
    bool boolean = false;
    // Where a text came from: the field name, so that a failed conversion
    // can name it.
    QString fieldName;

    static TValue fromText(QString t, QString field = {});
    static TValue fromNumber(double n);
    static TValue fromDate(double d);
    static TValue fromBool(bool b);
};

// A parse or evaluation error: a German message naming the expression and the
// position (1-based character position in the expression text).
struct TExpressionError {
    QString message;
    int position = 0;
};

class TExpressionNode;

// What evaluation reads: field values, the page numbers, the aggregates.
class TEvalContext {
public:
    virtual ~TEvalContext() = default;
    // The text of a defined field; false when no field has that name.
    virtual bool field(const QString &name, QString &value) const = 0;
    virtual int page() const = 0;
    // The total number of pages, or 0 while it is not yet known.
    virtual int pages() const = 0;
    // The aggregate registered under index (see TExpression::aggregates).
    virtual TValue aggregate(int index) const = 0;
};

// One aggregate call found in an expression: its kind and its argument,
// which the run evaluates for each printed line.
struct TAggregateCall {
    enum Kind { Sum, Count, Min, Max };
    enum Scope { Report, Page, Carried };
    Kind kind = Sum;
    Scope scope = Report;
    std::shared_ptr<const TExpressionNode> argument;
};

// The running state of one aggregate over the printed lines; empty texts
// are skipped (they count as no value, not as 0). Feed it through
// AddToAggregate.
struct TAggregateState {
    int count = 0;
    double sum = 0, min = 0, max = 0;
    bool isDate = false;  // Min / Max over dates
    void add(const TValue &value, TAggregateCall::Kind kind, int position);
    TValue value(TAggregateCall::Kind kind) const;
};

class TExpression {
public:
    TExpression();
    ~TExpression();
    TExpression(const TExpression &);
    TExpression &operator=(const TExpression &);

    // Parses text. Returns false and fills error on a syntax error. Field
    // names are resolved when evaluating. Aggregate calls are numbered from
    // firstAggregateIndex on, so that a project can keep all of its
    // aggregates in one table.
    bool parse(const QString &text, TExpressionError *error = nullptr, int firstAggregateIndex = 0);
    const QString &text() const { return m_text; }
    bool isEmpty() const;

    // True when the expression needs Pages() (it can only be evaluated once
    // the run knows the page count).
    bool usesPages() const;
    // The aggregate calls, in the order of their indices.
    const QList<TAggregateCall> &aggregates() const { return m_aggregates; }
    // The field names the expression reads.
    QStringList fieldNames() const;

    // Evaluates. Returns false and fills error (with the expression and
    // position) on an error such as a field text that is not a number.
    bool evaluate(const TEvalContext &context, TValue &result, TExpressionError *error = nullptr) const;
    // The value as printed: numbers in the regional general format, dates
    // in the short date format, booleans "Ja" / "Nein".
    static QString display(const TValue &value);

private:
    QString m_text;
    std::shared_ptr<const TExpressionNode> m_root;
    QList<TAggregateCall> m_aggregates;
    bool m_usesPages = false;
};

// Evaluates a node (an aggregate's argument) in a context.
bool EvaluateNode(const TExpressionNode &node, const QString &expressionText, const TEvalContext &context,
                  TValue &result, TExpressionError *error);

// Evaluates call's argument in context and adds it to state; false with
// error (naming expressionText) when the argument fails or does not convert.
bool AddToAggregate(TAggregateState &state, const TAggregateCall &call, const QString &expressionText,
                    const TEvalContext &context, TExpressionError *error);

// The names of the functions, for a designer's help.
QStringList ExpressionFunctionNames();

// FORMAT applied on its own: value by pattern, by the regional settings.
// Returns false with a German message when the value does not fit the
// pattern (a text for a number pattern).
bool FormatValue(const TValue &value, const QString &pattern, QString &out, QString *message = nullptr);

} // namespace reportlib
