// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing and evaluating the expressions of a list project: a small
// recursive-descent parser into a tree, and an evaluator over texts, numbers,
// dates and truth values that converts field texts by the regional settings.
#include "reportlib/expression.h"

#include "dates/datetext.h"
#include "dates/regional.h"
#include "base/errors.h"

#include <QHash>

#include <algorithm>
#include <optional>

#include <cmath>
#include <limits>

namespace reportlib {

// Turns an expression text into a tree and computes values from it for a report.
// TExpression::parse runs the Parser once, which reads the text token by token, builds the nodes
// and lists each aggregate call apart from the tree. The caller feeds those calls through
// AddToAggregate into states, and evaluate later asks the context for the finished aggregates, the
// fields and the page numbers. Inside, failures travel as ParseFailure or EvalFailure and leave as
// false with a message and a position counted from 1. Values carry their kind, and a text also the
// field it came from, which decides how operators treat it.
TValue TValue::fromText(QString t, QString field)
{
    TValue v;
    v.kind = Text;
    v.text = std::move(t);
    v.fieldName = std::move(field);
    return v;
}

TValue TValue::fromNumber(double n)
{
    TValue v;
    v.kind = Number;
    v.number = n;
    return v;
}

// A date shares the number member with plain numbers and differs from them by its kind, so dates
// can be subtracted and compared as day counts.
TValue TValue::fromDate(double d)
{
    TValue v;
    v.kind = Date;
    v.number = d;
    return v;
}

TValue TValue::fromBool(bool b)
{
    TValue v;
    v.kind = Bool;
    v.boolean = b;
    return v;
}

// --- the tree ----------------------------------------------------------------

class TExpressionNode {
public:
    // An Aggregate node has no children: its argument lives in the list of aggregate calls and is
    // evaluated on its own, so walks over the tree stop there.
    enum Kind { Literal, Field, Negate, Binary, Call, Aggregate };
    Kind kind = Literal;
    int position = 1;           // 1-based, where the node starts in the text
    TValue literal;             // Literal
    QString name;               // Field: the field name; Call: the function, lower case
    QString op;                 // Binary: + - * / = <> < <= > >=
    std::vector<std::shared_ptr<const TExpressionNode>> children;
    int aggregateIndex = -1;    // Aggregate
    int depth = 1;              // of the tree below, for the limit on nesting
};

namespace {

using NodePtr = std::shared_ptr<TExpressionNode>;

// Evaluation recurses over the tree: a deeper one would overrun the stack.
constexpr int MaxDepth = 200;

QString Quoted(const QString &text)
{
    return u'„' + text + u'“';
}

QString ErrorText(const QString &expression, int position, const QString &what)
{
    return QStringLiteral("Fehler im Ausdruck %1 an Position %2: %3")
        .arg(Quoted(expression))
        .arg(position)
        .arg(what);
}

// The one token of lookahead the parser works with. The text of a String comes without its quotes
// and that of a bracketed Name without its brackets.
struct Token {
    enum Kind { End, Number, String, Name, Op, LParen, RParen, Comma };
    Kind kind = End;
    QString text;
    double number = 0;
    int position = 1;
};

// Thrown from anywhere in the parser and caught in TExpression::parse, which adds the expression
// text to the message.
struct ParseFailure {
    int position;
    QString what;
};

// One method for each level of precedence, each calling the next tighter one: comparison,
// additive, multiplicative, unary, primary. On entry m_token is the first token not yet used, and
// on return it is the first one behind what was parsed.
class Parser {
public:
    Parser(const QString &text, int firstAggregate, QList<TAggregateCall> &aggregates, bool &usesPages)
        : m_text(text), m_nextAggregate(firstAggregate), m_aggregates(aggregates), m_usesPages(usesPages)
    {
        // Reads the first token, which can already throw, for instance at an unclosed quote, so
        // the parser has to be constructed inside the try block.
        advance();
    }

    NodePtr parseAll()
    {
        NodePtr node = comparison();
        // The grammar stops at the first token it can't use. Without this check "1 2" would pass
        // as 1 and the rest would be dropped silently.
        if (m_token.kind != Token::End)
            throw ParseFailure{m_token.position, QStringLiteral("unerwartetes %1").arg(Quoted(m_token.text))};
        return node;
    }

private:
    void advance()
    {
        const int n = static_cast<int>(m_text.size());
        while (m_pos < n && m_text.at(m_pos).isSpace())
            ++m_pos;
        m_token = Token();
        // Taken before the token is scanned, so an unclosed text or bracket is reported where it
        // opens and not at the end of the expression.
        m_token.position = m_pos + 1;
        if (m_pos >= n) {
            m_token.text = QStringLiteral("Ende");
            return;
        }
        const QChar c = m_text.at(m_pos);
        // The decimal sign here is the point whatever the regional settings say, since a comma
        // separates arguments. Both ".5" and "5." are numbers; a sign is not part of one and is
        // left to unary.
        if (c.isDigit() || (c == u'.' && m_pos + 1 < n && m_text.at(m_pos + 1).isDigit())) {
            const int start = m_pos;
            while (m_pos < n && m_text.at(m_pos).isDigit())
                ++m_pos;
            if (m_pos < n && m_text.at(m_pos) == u'.') {
                ++m_pos;
                while (m_pos < n && m_text.at(m_pos).isDigit())
                    ++m_pos;
            }
            m_token.kind = Token::Number;
            m_token.text = m_text.mid(start, m_pos - start);
            m_token.number = m_token.text.toDouble();
            return;
        }
        if (c == u'"') {
            QString value;
            ++m_pos;
            for (;;) {
                if (m_pos >= n)
                    throw ParseFailure{m_token.position, QStringLiteral("der Text ist nicht abgeschlossen")};
                if (m_text.at(m_pos) == u'"') {
                    // A doubled quote stands for one quote inside the text: "a""b" gives a"b. A
                    // single one ends the text.
                    if (m_pos + 1 < n && m_text.at(m_pos + 1) == u'"') {
                        value += u'"';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += m_text.at(m_pos++);
            }
            m_token.kind = Token::String;
            m_token.text = value;
            return;
        }
        if (c == u'[') {
            // The first closing bracket ends the name, so a field name may hold spaces or
            // operators but no closing bracket.
            const int close = static_cast<int>(m_text.indexOf(u']', m_pos + 1));
            if (close < 0)
                throw ParseFailure{m_token.position, QStringLiteral("die Klammer [ ist nicht geschlossen")};
            m_token.kind = Token::Name;
            m_token.text = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
            if (m_token.text.isEmpty())
                throw ParseFailure{m_token.position, QStringLiteral("leerer Feldname")};
            m_pos = close + 1;
            return;
        }
        if (c.isLetter() || c == u'_') {
            const int start = m_pos;
            while (m_pos < n && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_'))
                ++m_pos;
            m_token.kind = Token::Name;
            m_token.text = m_text.mid(start, m_pos - start);
            return;
        }
        // Steps past the character first, so that the case for < and > can look at the one behind
        // it.
        ++m_pos;
        switch (c.unicode()) {
        case u'(':
            m_token.kind = Token::LParen;
            m_token.text = QStringLiteral("(");
            return;
        case u')':
            m_token.kind = Token::RParen;
            m_token.text = QStringLiteral(")");
            return;
        case u',':
        // A semicolon separates arguments just as a comma does.
        case u';':
            m_token.kind = Token::Comma;
            m_token.text = QString(c);
            return;
        case u'+':
        case u'-':
        case u'*':
        case u'/':
        case u'=':
            m_token.kind = Token::Op;
            m_token.text = QString(c);
            return;
        case u'<':
        case u'>':
            m_token.kind = Token::Op;
            m_token.text = QString(c);
            // Joins <=, >= and <> into one token. The second character has to follow directly: "<
            // =" gives two tokens and then a parse error.
            if (m_pos < n && (m_text.at(m_pos) == u'=' || (c == u'<' && m_text.at(m_pos) == u'>')))
                m_token.text += m_text.at(m_pos++);
            return;
        default:
            throw ParseFailure{m_token.position, QStringLiteral("unerwartetes Zeichen %1").arg(Quoted(QString(c)))};
        }
    }

    bool isOp(const char16_t *op) const { return m_token.kind == Token::Op && m_token.text == QStringView(op); }

    NodePtr binary(const QString &op, int position, NodePtr left, NodePtr right)
    {
        auto node = std::make_shared<TExpressionNode>();
        node->kind = TExpressionNode::Binary;
        node->op = op;
        node->position = position;
        // Depth is kept while the tree is built from below, so the limit is checked without
        // walking the tree again.
        node->depth = 1 + std::max(left->depth, right->depth);
        node->children = {std::move(left), std::move(right)};
        checkDepth(*node);
        return node;
    }

    // Guards the evaluator, where Nesting guards the parser. A chain such as 1+1+1 is parsed in a
    // loop without nesting, yet its tree leans to the left and grows by one level with each
    // operator: 200 terms reach depth 200 and pass, 201 are refused.
    static void checkDepth(const TExpressionNode &node)
    {
        if (node.depth > MaxDepth)
            throw ParseFailure{node.position, QStringLiteral("der Ausdruck ist zu tief verschachtelt")};
    }

    // Guards the parser's own recursion (parentheses, signs, arguments).
    struct Nesting {
        explicit Nesting(Parser &p, int position) : parser(p)
        {
            // Each pair of parentheses leads back into unary and counts once more, so a number
            // inside 199 pairs reaches 200 and passes, while one more pair is refused.
            if (++parser.m_nesting > MaxDepth)
                throw ParseFailure{position, QStringLiteral("der Ausdruck ist zu tief verschachtelt")};
        }
        ~Nesting() { --parser.m_nesting; }
        Parser &parser;
    };

    // Comparisons group from the left and yield truth values, so 1 < 2 < 3 parses but fails when
    // evaluated, as it compares a truth value with a number.
    NodePtr comparison()
    {
        NodePtr left = additive();
        while (m_token.kind == Token::Op
               && (isOp(u"=") || isOp(u"<>") || isOp(u"<") || isOp(u"<=") || isOp(u">") || isOp(u">="))) {
            // A copy is needed, because advance overwrites m_token.
            const Token op = m_token;
            advance();
            left = binary(op.text, op.position, left, additive());
        }
        return left;
    }

    // The loop groups from the left: 10-4-3 becomes (10-4)-3 and gives 3. Recursion on the right
    // side would give 9.
    NodePtr additive()
    {
        NodePtr left = multiplicative();
        while (isOp(u"+") || isOp(u"-")) {
            const Token op = m_token;
            advance();
            left = binary(op.text, op.position, left, multiplicative());
        }
        return left;
    }

    // Takes its operands from unary, so a sign binds tighter than the operator and 2*-3 needs no
    // parentheses.
    NodePtr multiplicative()
    {
        NodePtr left = unary();
        while (isOp(u"*") || isOp(u"/")) {
            const Token op = m_token;
            advance();
            left = binary(op.text, op.position, left, unary());
        }
        return left;
    }

    NodePtr unary()
    {
        // Sits here because both ways of recursing, a further sign and anything in parentheses or
        // arguments, pass through unary.
        const Nesting nesting(*this, m_token.position);
        if (isOp(u"-") || isOp(u"+")) {
            const Token op = m_token;
            advance();
            NodePtr operand = unary();
            // A plus sign leaves no node behind, so +[A] stays the text of the field, while -[A]
            // is converted to a number.
            if (op.text == u"+")
                return operand;
            auto node = std::make_shared<TExpressionNode>();
            node->kind = TExpressionNode::Negate;
            node->position = op.position;
            node->depth = operand->depth + 1;
            node->children = {operand};
            checkDepth(*node);
            return node;
        }
        return primary();
    }

    NodePtr primary()
    {
        const Token token = m_token;
        switch (token.kind) {
        case Token::Number: {
            advance();
            auto node = std::make_shared<TExpressionNode>();
            node->literal = TValue::fromNumber(token.number);
            node->position = token.position;
            return node;
        }
        case Token::String: {
            advance();
            auto node = std::make_shared<TExpressionNode>();
            node->literal = TValue::fromText(token.text);
            node->position = token.position;
            return node;
        }
        case Token::LParen: {
            advance();
            // Parentheses leave no node either; they show in the shape of the tree alone.
            NodePtr inner = comparison();
            expect(Token::RParen, QStringLiteral(")"));
            return inner;
        }
        case Token::Name: {
            advance();
            // A name followed by a parenthesis is a call, otherwise a field. Whether the field
            // exists is found out at evaluation, when the context is asked for it.
            if (m_token.kind == Token::LParen)
                return call(token);
            auto node = std::make_shared<TExpressionNode>();
            node->kind = TExpressionNode::Field;
            node->name = token.text;
            node->position = token.position;
            return node;
        }
        default:
            throw ParseFailure{token.position, token.kind == Token::End
                                                   ? QStringLiteral("der Ausdruck endet zu früh")
                                                   : QStringLiteral("unerwartetes %1").arg(Quoted(token.text))};
        }
    }

    void expect(Token::Kind kind, const QString &what)
    {
        if (m_token.kind != kind)
            throw ParseFailure{m_token.position, QStringLiteral("%1 erwartet").arg(Quoted(what))};
        advance();
    }

    NodePtr call(const Token &nameToken)
    {
        // Entered with the opening parenthesis as the current token. The arguments are parsed
        // before their number or the function's name is checked, so an error inside an argument is
        // reported first.
        advance();  // (
        std::vector<std::shared_ptr<const TExpressionNode>> args;
        const QString name = nameToken.text.toLower();
        const bool aggregate = AggregateKind(name).has_value();
        if (aggregate) {
            if (m_inAggregate)
                throw ParseFailure{nameToken.position,
                                   QStringLiteral("%1 darf keine weitere Summenfunktion enthalten").arg(nameToken.text)};
            // Set before the arguments are parsed, so that an aggregate at any depth within them
            // is refused, as in Sum(Number(Max([A]))).
            m_inAggregate = true;
        }
        if (m_token.kind != Token::RParen) {
            for (;;) {
                args.push_back(comparison());
                if (m_token.kind != Token::Comma)
                    break;
                advance();
            }
        }
        expect(Token::RParen, QStringLiteral(")"));
        // The flag is cleared by the aggregate that set it. An ordinary function inside, such as
        // Number in Sum(Number([A])), leaves it set for the rest of the argument.
        m_inAggregate = m_inAggregate && !aggregate;

        auto node = std::make_shared<TExpressionNode>();
        node->position = nameToken.position;
        node->name = name;
        if (aggregate) {
            // Must come before args.front(), which is undefined for an empty list.
            checkArity(nameToken, args.size(), 1, 1);
            TAggregateCall callInfo;
            const auto [kind, scope] = *AggregateKind(name);
            callInfo.kind = kind;
            callInfo.scope = scope;
            callInfo.argument = args.front();
            m_aggregates.append(callInfo);
            node->kind = TExpressionNode::Aggregate;
            // Runs in step with the append above: a call's index is the first index plus its place
            // in the list. Starting at 5, the two sums in Sum([A])/Sum([B]) get 5 and 6. The
            // context is asked for the value by this index.
            node->aggregateIndex = m_nextAggregate++;
            return node;
        }
        // Names and argument counts of the ordinary functions. Evaluator::call relies on the
        // counts when it reads children by index. A name added here needs its own branch there
        // too, or it would run into the last branch, which is format and reads a second argument.
        static const QHash<QString, std::pair<int, int>> arity = {
            {QStringLiteral("if"), {3, 3}},     {QStringLiteral("format"), {2, 2}},
            {QStringLiteral("page"), {0, 0}},   {QStringLiteral("pages"), {0, 0}},
            {QStringLiteral("today"), {0, 0}},  {QStringLiteral("number"), {1, 1}},
            {QStringLiteral("date"), {1, 1}},   {QStringLiteral("text"), {1, 1}},
        };
        const auto it = arity.constFind(name);
        if (it == arity.constEnd())
            throw ParseFailure{nameToken.position, QStringLiteral("unbekannte Funktion %1").arg(Quoted(nameToken.text))};
        checkArity(nameToken, args.size(), it->first, it->second);
        // Page alone does not set this; it is the total number of pages that is noted for the
        // caller.
        if (name == u"pages")
            m_usesPages = true;
        node->kind = TExpressionNode::Call;
        // An argument counts one level below the call; with no arguments the depth stays 1.
        for (const auto &arg : args)
            node->depth = std::max(node->depth, arg->depth + 1);
        node->children = std::move(args);
        checkDepth(*node);
        return node;
    }

    static void checkArity(const Token &nameToken, size_t count, int min, int max)
    {
        if (static_cast<int>(count) < min || static_cast<int>(count) > max)
            throw ParseFailure{nameToken.position, QStringLiteral("%1 erwartet %2 Argument(e), nicht %3")
                                                       .arg(nameToken.text)
                                                       .arg(min)
                                                       .arg(count)};
    }

public:
    // Expects the name in lower case. Kind says what is computed and scope over which range, so
    // Sum, PageSum and Carried share one kind and differ in scope. An empty result means the name
    // is not an aggregate.
    static std::optional<std::pair<TAggregateCall::Kind, TAggregateCall::Scope>> AggregateKind(const QString &lower)
    {
        using A = TAggregateCall;
        static const QHash<QString, std::pair<A::Kind, A::Scope>> table = {
            {QStringLiteral("sum"), {A::Sum, A::Report}},       {QStringLiteral("count"), {A::Count, A::Report}},
            {QStringLiteral("min"), {A::Min, A::Report}},       {QStringLiteral("max"), {A::Max, A::Report}},
            {QStringLiteral("pagesum"), {A::Sum, A::Page}},     {QStringLiteral("pagecount"), {A::Count, A::Page}},
            {QStringLiteral("pagemin"), {A::Min, A::Page}},     {QStringLiteral("pagemax"), {A::Max, A::Page}},
            {QStringLiteral("carried"), {A::Sum, A::Carried}},
        };
        const auto it = table.constFind(lower);
        if (it == table.constEnd())
            return std::nullopt;
        return *it;
    }

private:
    const QString &m_text;
    // Index of the first character behind the current token.
    int m_pos = 0;
    Token m_token;
    // The index for the next aggregate found, counted on from the one the caller passes in.
    int m_nextAggregate;
    QList<TAggregateCall> &m_aggregates;
    bool &m_usesPages;
    bool m_inAggregate = false;
    int m_nesting = 0;
};

// Thrown by the conversions and the evaluator below, and caught in EvaluateNode, FormatValue and
// AddToAggregate, so it does not leave this code.
struct EvalFailure {
    int position;
    QString what;
};

// Names the field when the value comes straight from one, so that the message points at the data
// and not just at a text.
QString FieldOrText(const TValue &v)
{
    return v.fieldName.isEmpty() ? QStringLiteral("der Text %1").arg(Quoted(v.text))
                                 : QStringLiteral("das Feld %1 mit dem Text %2").arg(Quoted(v.fieldName), Quoted(v.text));
}

// Position is used for the error alone. Text is read by the regional settings, unlike the literals
// in an expression; dates give their day count and truth values 1 or 0.
double ToNumber(const TValue &v, int position)
{
    switch (v.kind) {
    case TValue::Number:
    case TValue::Date:
        return v.number;
    case TValue::Bool:
        return v.boolean ? 1 : 0;
    case TValue::Text: {
        double n = 0;
        if (ParseFloat(v.text.trimmed(), n))
            return n;
        throw EvalFailure{position, QStringLiteral("%1 ist keine Zahl").arg(FieldOrText(v))};
    }
    }
    return 0;
}

// A number is taken as a day count. Text has to parse as a date here, so a text holding a plain
// day count is not converted by way of a number. Truth values are refused.
double ToDate(const TValue &v, int position)
{
    if (v.kind == TValue::Date)
        return v.number;
    if (v.kind == TValue::Text) {
        TDateTime d = 0;
        if (TryParseDate(v.text.trimmed(), d))
            return d;
    }
    if (v.kind == TValue::Number)
        return v.number;
    throw EvalFailure{position, QStringLiteral("%1 ist kein gültiges Datum").arg(FieldOrText(v))};
}

bool IsEmptyText(const TValue &v)
{
    return v.kind == TValue::Text && v.text.trimmed().isEmpty();
}

// Walks the tree by recursion, whose depth the parser has limited. It keeps no state between nodes
// and gets whatever varies from the context.
class Evaluator {
public:
    explicit Evaluator(const TEvalContext &context) : m_context(context) {}

    TValue eval(const TExpressionNode &node) const
    {
        switch (node.kind) {
        case TExpressionNode::Literal:
            return node.literal;
        case TExpressionNode::Field: {
            QString value;
            if (!m_context.field(node.name, value))
                throw EvalFailure{node.position, QStringLiteral("unbekanntes Feld %1").arg(Quoted(node.name))};
            // Keeping the field name marks the text as field data, which binary converts where a
            // literal would be joined.
            return TValue::fromText(value, node.name);
        }
        case TExpressionNode::Negate: {
            const TValue v = eval(*node.children[0]);
            // The result is a plain number even when the operand is a date.
            return TValue::fromNumber(-ToNumber(v, node.position));
        }
        case TExpressionNode::Binary:
            return binary(node);
        case TExpressionNode::Call:
            return call(node);
        case TExpressionNode::Aggregate:
            return m_context.aggregate(node.aggregateIndex);
        }
        return {};
    }

private:
    TValue binary(const TExpressionNode &node) const
    {
        const TValue a = eval(*node.children[0]);
        const TValue b = eval(*node.children[1]);
        const QString &op = node.op;
        const int pos = node.position;
        // A value that does not convert is reported where it stands.
        const int pa = node.children[0]->position, pb = node.children[1]->position;
        // A text literal joins; a field text is read as the number or date
        // the other side asks for.
        const bool literalText = (a.kind == TValue::Text && a.fieldName.isEmpty())
            || (b.kind == TValue::Text && b.fieldName.isEmpty());
        if (op == u"+") {
            // Two texts are joined even if both are fields holding digits: 1 and 2 give 12.
            // Number() around one of them makes it an addition.
            if ((a.kind == TValue::Text && b.kind == TValue::Text) || literalText || a.kind == TValue::Bool
                || b.kind == TValue::Bool)
                return TValue::fromText(TExpression::display(a) + TExpression::display(b));
            // A date plus a number of days is a date again, in either order. Two dates have no
            // useful sum and are refused.
            if (a.kind == TValue::Date || b.kind == TValue::Date) {
                if (a.kind == TValue::Date && b.kind == TValue::Date)
                    throw EvalFailure{pos, QStringLiteral("zwei Daten lassen sich nicht addieren")};
                return TValue::fromDate(ToNumber(a, pa) + ToNumber(b, pb));
            }
            return TValue::fromNumber(ToNumber(a, pa) + ToNumber(b, pb));
        }
        if (op == u"-") {
            if (a.kind == TValue::Date && (b.kind == TValue::Date || b.kind == TValue::Text)) {
                // A text to the right of a date is tried as a number first. If it reads as one, it
                // is a count of days and the result below is a date; otherwise it has to be a
                // date, and the result is the days between the two.
                if (b.kind == TValue::Date || !ParseFloatOk(b))
                    return TValue::fromNumber(a.number - ToDate(b, pb));
            }
            if (a.kind == TValue::Date)
                return TValue::fromDate(a.number - ToNumber(b, pb));
            return TValue::fromNumber(ToNumber(a, pa) - ToNumber(b, pb));
        }
        if (op == u"*")
            return TValue::fromNumber(ToNumber(a, pa) * ToNumber(b, pb));
        if (op == u"/") {
            const double divisor = ToNumber(b, pb);
            const double dividend = ToNumber(a, pa);
            // Dividing doubles by zero would not fail by itself but give infinity or NaN, which
            // would then spread through the rest of the expression.
            if (divisor == 0)
                throw EvalFailure{pos, QStringLiteral("Division durch Null")};
            return TValue::fromNumber(dividend / divisor);
        }
        // What is left are the comparisons, as the tokenizer produces no other operators.
        return TValue::fromBool(compare(a, b, op, pos, pa, pb));
    }

    static bool ParseFloatOk(const TValue &v)
    {
        double n = 0;
        return ParseFloat(v.text.trimmed(), n);
    }

    // The more specific side sets the kind: a date makes the other side a date, otherwise a number
    // makes it a number. Two texts are compared character by character with case, so field texts
    // 10 and 9 order as 10 before 9. Each kind is reduced to an order below, at or above 0, which
    // the operator then tests.
    static bool compare(const TValue &a, const TValue &b, const QString &op, int pos, int pa, int pb)
    {
        int order = 0;
        if (a.kind == TValue::Bool || b.kind == TValue::Bool) {
            if (a.kind != b.kind)
                throw EvalFailure{pos, QStringLiteral("ein Wahrheitswert lässt sich nur mit einem Wahrheitswert vergleichen")};
            order = int(a.boolean) - int(b.boolean);
        } else if (a.kind == TValue::Date || b.kind == TValue::Date) {
            const double x = ToDate(a, pa), y = ToDate(b, pb);
            order = x < y ? -1 : (x > y ? 1 : 0);
        } else if (a.kind == TValue::Number || b.kind == TValue::Number) {
            const double x = ToNumber(a, pa), y = ToNumber(b, pb);
            order = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            order = a.text.compare(b.text);
        }
        if (op == u"=")
            return order == 0;
        if (op == u"<>")
            return order != 0;
        if (op == u"<")
            return order < 0;
        if (op == u"<=")
            return order <= 0;
        if (op == u">")
            return order > 0;
        return order >= 0;
    }

    // The functions without arguments come first, since the code further down reads the first
    // child.
    TValue call(const TExpressionNode &node) const
    {
        const QString &name = node.name;
        if (name == u"page")
            return TValue::fromNumber(m_context.page());
        if (name == u"pages")
            return TValue::fromNumber(m_context.pages());
        // Cuts off any time of day, so that comparing with a date that has none can be equal.
        if (name == u"today")
            return TValue::fromDate(std::floor(Today()));
        // Evaluates the chosen branch alone. If([B]=0, 0, [A]/[B]) therefore doesn't fail on a
        // zero in B, which it would if both branches were computed up front.
        if (name == u"if") {
            const TValue condition = eval(*node.children[0]);
            bool truth = false;
            if (condition.kind == TValue::Bool)
                truth = condition.boolean;
            else if (condition.kind == TValue::Number)
                truth = condition.number != 0;
            else
                throw EvalFailure{node.children[0]->position, QStringLiteral("die Bedingung ist kein Wahrheitswert")};
            return eval(*node.children[truth ? 1 : 2]);
        }
        const TValue arg = eval(*node.children[0]);
        if (name == u"number")
            return TValue::fromNumber(ToNumber(arg, node.children[0]->position));
        if (name == u"date")
            return TValue::fromDate(ToDate(arg, node.children[0]->position));
        if (name == u"text")
            return TValue::fromText(TExpression::display(arg));
        // format
        const TValue pattern = eval(*node.children[1]);
        QString out, message;
        if (!FormatValue(arg, TExpression::display(pattern), out, &message))
            throw EvalFailure{node.position, message};
        return TValue::fromText(out);
    }

    const TEvalContext &m_context;
};

QString GeneralNumber(double n)
{
    if (!std::isfinite(n))
        return QStringLiteral("0");
    if (n == 0)
        return QStringLiteral("0");
    // Fifteen significant digits hide the rounding of binary fractions: 0.1+0.2 shows as 0.3, not
    // with a stray digit at the end.
    QString text = QString::number(n, 'g', 15);
    if (text.contains(u'e')) {
        // Out of the fixed range: keep the exponent form, with the regional separator.
    }
    return text.replace(u'.', Regional().decimalSeparator);
}

QString GroupThousands(const QString &digits, QChar separator)
{
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // Counts from the right end: in 1234567 the digits left are a multiple of 3 at index 1 and
        // 4, giving groups 1, 234 and 567.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

// The one test that separates number patterns from date patterns. FormatNumber depends on it, as
// it needs a 0 or # to find its run.
bool IsNumberPattern(const QString &pattern)
{
    return pattern.contains(u'0') || pattern.contains(u'#');
}

// Formats by the first run of pattern characters and keeps the text around it. With #,##0.00 the
// value 1234.5 has at least one integer digit and exactly two decimals: it becomes 1234.50, is
// grouped into 1 and 234, and gets the regional separators in place of the comma and point.
QString FormatNumber(double value, const QString &pattern)
{
    // prefix, the run of # 0 , . and suffix
    int start = -1, end = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A comma or point counts once the run has begun, so the point in "Nr. 0" stays part of
        // the prefix.
        const bool numberChar = c == u'0' || c == u'#' || ((c == u',' || c == u'.') && start >= 0);
        if (numberChar) {
            if (start < 0)
                start = i;
            end = i + 1;
        } else if (start >= 0) {
            break;
        }
    }
    const QString prefix = pattern.left(start);
    const QString suffix = pattern.mid(end);
    const QString number = pattern.mid(start, end - start);
    const int point = static_cast<int>(number.indexOf(u'.'));
    const QString integerPart = point < 0 ? number : number.left(point);
    const QString fraction = point < 0 ? QString() : number.mid(point + 1);
    const bool grouped = integerPart.contains(u',');
    const int minInteger = static_cast<int>(integerPart.count(u'0'));
    const int maxDecimals = static_cast<int>(fraction.count(u'0') + fraction.count(u'#'));
    const int minDecimals = static_cast<int>(fraction.count(u'0'));

    // Rounds to the most decimals the pattern allows. The sign is left out here and decided at the
    // end, so that padding and grouping see digits alone.
    QString fixed = QString::number(std::fabs(value), 'f', maxDecimals);
    QString intDigits = fixed, decDigits;
    const int dot = static_cast<int>(fixed.indexOf(u'.'));
    if (dot >= 0) {
        intDigits = fixed.left(dot);
        decDigits = fixed.mid(dot + 1);
    }
    // Drops zeros beyond the required decimals: with 0.0# the value 1.5 is first 1.50 and then
    // 1.5.
    while (decDigits.size() > minDecimals && decDigits.endsWith(u'0'))
        decDigits.chop(1);
    // With #.## the value 0.5 loses its leading zero. A value of 0 has no decimals left by now and
    // keeps it, so the result is not empty.
    if (intDigits == u"0" && minInteger == 0 && !decDigits.isEmpty())
        intDigits.clear();
    while (intDigits.size() < minInteger)
        intDigits.prepend(u'0');
    const RegionalSettings &r = Regional();
    QString out = grouped ? GroupThousands(intDigits, r.thousandSeparator) : intDigits;
    if (!decDigits.isEmpty())
        out += r.decimalSeparator + decDigits;
    // Looks at the digits after rounding: -0.001 with 0.00 has become 0.00 and gets no minus sign.
    const bool negative = value < 0 && std::any_of(out.begin(), out.end(), [](QChar c) { return c.isDigit() && c != u'0'; });
    return prefix + (negative ? QStringLiteral("-") : QString()) + out + suffix;
}

} // namespace

// Serves the Format function and callers with a pattern of their own. On failure it returns false,
// leaves out as it was and fills message if one was given.
bool FormatValue(const TValue &value, const QString &pattern, QString &out, QString *message)
{
    try {
        // Comes before any conversion, so an empty field prints as nothing instead of failing as a
        // number or date.
        if (IsEmptyText(value)) {
            out.clear();
            return true;
        }
        if (pattern.isEmpty()) {
            out = TExpression::display(value);
            return true;
        }
        if (IsNumberPattern(pattern)) {
            // The position is a dummy, since the handler below builds its own message and doesn't
            // use it.
            out = FormatNumber(ToNumber(value, 1), pattern);
            return true;
        }
        out = FormatDate(pattern, ToDate(value, 1));
        return true;
    } catch (const EvalFailure &failure) {
        if (message)
            *message = QStringLiteral("%1 passt nicht zum Format %2").arg(FieldOrText(value), Quoted(pattern));
        return false;
    } catch (const Exception &e) {
        if (message)
            *message = e.message();
        return false;
    }
}

// The text a value has without a pattern. Joining with + and the Text function go through here as
// well, so a number looks the same in all three.
QString TExpression::display(const TValue &value)
{
    switch (value.kind) {
    case TValue::Text:
        return value.text;
    case TValue::Number:
        return GeneralNumber(value.number);
    case TValue::Date:
        return DateToText(value.number);
    case TValue::Bool:
        return value.boolean ? QStringLiteral("Ja") : QStringLiteral("Nein");
    }
    return {};
}

TExpression::TExpression() = default;
TExpression::~TExpression() = default;
// Copies share the tree, which nothing here changes after parsing; a new parse gives its own
// object a new root and leaves the copies alone.
TExpression::TExpression(const TExpression &) = default;
TExpression &TExpression::operator=(const TExpression &) = default;

// Can be called again on the same object, as it resets what the last parse left. Blank text is
// valid and leaves no tree. FirstAggregateIndex lets several expressions number their aggregates
// in one sequence.
bool TExpression::parse(const QString &text, TExpressionError *error, int firstAggregateIndex)
{
    // Kept for the messages of later evaluations, and the parser refers to this copy while it
    // runs.
    m_text = text;
    m_root.reset();
    m_aggregates.clear();
    m_usesPages = false;
    if (text.trimmed().isEmpty())
        return true;
    try {
        Parser parser(m_text, firstAggregateIndex, m_aggregates, m_usesPages);
        m_root = parser.parseAll();
        return true;
    } catch (const ParseFailure &failure) {
        m_root.reset();
        // Calls found before the error would otherwise remain in the list without a tree that uses
        // them.
        m_aggregates.clear();
        if (error) {
            error->position = failure.position;
            error->message = ErrorText(text, failure.position, failure.what);
        }
        return false;
    }
}

bool TExpression::isEmpty() const
{
    return !m_root;
}

bool TExpression::usesPages() const
{
    return m_usesPages;
}

namespace {
// Adds each name once, in the order of first appearance; names that differ in case count as
// different.
void CollectFields(const TExpressionNode &node, QStringList &names)
{
    if (node.kind == TExpressionNode::Field && !names.contains(node.name))
        names.append(node.name);
    for (const auto &child : node.children)
        CollectFields(*child, names);
}
} // namespace

QStringList TExpression::fieldNames() const
{
    QStringList names;
    if (m_root)
        CollectFields(*m_root, names);
    // The walk over the tree doesn't reach the arguments of aggregates, so their fields are added
    // from the list of calls.
    for (const TAggregateCall &call : m_aggregates)
        CollectFields(*call.argument, names);
    return names;
}

bool EvaluateNode(const TExpressionNode &node, const QString &expressionText, const TEvalContext &context,
                  TValue &result, TExpressionError *error)
{
    try {
        // Result is assigned after the whole evaluation has succeeded, so on failure it keeps its
        // old value.
        result = Evaluator(context).eval(node);
        return true;
    } catch (const EvalFailure &failure) {
        if (error) {
            error->position = failure.position;
            error->message = ErrorText(expressionText, failure.position, failure.what);
        }
        return false;
    } catch (const Exception &e) {
        if (error) {
            // An Exception carries no place in the expression, so the start node's position is
            // reported.
            error->position = node.position;
            error->message = ErrorText(expressionText, node.position, e.message());
        }
        return false;
    }
}

bool TExpression::evaluate(const TEvalContext &context, TValue &result, TExpressionError *error) const
{
    // An empty expression succeeds with an empty text, which Format and the aggregates treat as no
    // value.
    if (!m_root) {
        result = TValue::fromText(QString());
        return true;
    }
    return EvaluateNode(*m_root, m_text, context, result, error);
}

// The names in the spelling meant for display; the parser ignores case. The list is separate from
// the parser's two tables and has to be kept in step with them by hand.
QStringList ExpressionFunctionNames()
{
    return {QStringLiteral("IF"),      QStringLiteral("FORMAT"),   QStringLiteral("Page"),
            QStringLiteral("Pages"),   QStringLiteral("Today"),    QStringLiteral("Number"),
            QStringLiteral("Date"),    QStringLiteral("Text"),     QStringLiteral("Sum"),
            QStringLiteral("Count"),   QStringLiteral("Min"),      QStringLiteral("Max"),
            QStringLiteral("PageSum"), QStringLiteral("PageCount"), QStringLiteral("PageMin"),
            QStringLiteral("PageMax"), QStringLiteral("Carried")};
}

// --- aggregates -----------------------------------------------------------

void TAggregateState::add(const TValue &value, TAggregateCall::Kind kind, int position)
{
    // Empty values don't take part at all, so Count gives the number of values present, not of
    // records, and an empty field doesn't pull a minimum down to 0.
    if (IsEmptyText(value))
        return;
    ++count;
    if (kind == TAggregateCall::Count)
        return;
    double n = 0;
    bool date = false;
    if (kind == TAggregateCall::Sum) {
        n = ToNumber(value, position);
    } else if (value.kind == TValue::Date) {
        n = value.number;
        date = true;
    } else if (value.kind == TValue::Text) {
        // Field values arrive as text, so Min and Max have to find out what they hold: a number is
        // tried first, then a date, and anything else fails.
        double parsed = 0;
        if (ParseFloat(value.text.trimmed(), parsed)) {
            n = parsed;
        } else {
            n = ToDate(value, position);
            date = true;
        }
    } else {
        n = ToNumber(value, position);
    }
    // The first value seeds both bounds. Comparing it with a preset 0 instead would make the
    // minimum of 5 and 8 come out as 0. It also settles whether the result is given as a date.
    if (count == 1) {
        min = max = n;
        isDate = date;
    } else {
        min = std::min(min, n);
        max = std::max(max, n);
    }
    sum += n;
}

TValue TAggregateState::value(TAggregateCall::Kind kind) const
{
    switch (kind) {
    case TAggregateCall::Sum:
        return TValue::fromNumber(sum);
    case TAggregateCall::Count:
        return TValue::fromNumber(count);
    case TAggregateCall::Min:
    case TAggregateCall::Max: {
        // Without values there is no smallest or largest one; the empty text stays empty under any
        // format.
        if (count == 0)
            return TValue::fromText(QString());
        const double n = kind == TAggregateCall::Min ? min : max;
        return isDate ? TValue::fromDate(n) : TValue::fromNumber(n);
    }
    }
    return {};
}

// Adds one record's value to the state. If evaluating the argument fails, the state isn't touched.
// A value that evaluates but does not convert is reported at the argument's position within the
// whole expression.
bool AddToAggregate(TAggregateState &state, const TAggregateCall &call, const QString &expressionText,
                    const TEvalContext &context, TExpressionError *error)
{
    TValue v;
    if (!EvaluateNode(*call.argument, expressionText, context, v, error))
        return false;
    try {
        state.add(v, call.kind, call.argument->position);
        return true;
    } catch (const EvalFailure &failure) {
        if (error) {
            error->position = failure.position;
            error->message = ErrorText(expressionText, failure.position, failure.what);
        }
        return false;
    }
}

} // namespace reportlib
