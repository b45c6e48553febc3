// SPDX-License-Identifier: GPL-3.0-or-later
// The expression parser and evaluator on any text. Neither throws nor runs
// the stack out; an error names a position inside the text (or just after
// it), and an expression that parses evaluates to a value or an error.
// Links: reportlib
#include "fuzzsupport.h"

#include "reportlib/expression.h"

namespace {

class Fields : public reportlib::TEvalContext {
public:
    bool field(const QString &name, QString &value) const override
    {
        if (name == u"Betrag")
            value = QStringLiteral("12.5");
        else if (name == u"Datum")
            value = QStringLiteral("3/5/2026");
        else if (name == u"Text")
            value = QStringLiteral("zwölf");
        else
            return false;
        return true;
    }
    int page() const override { return 2; }
    int pages() const override { return 3; }
    reportlib::TValue aggregate(int index) const override { return reportlib::TValue::fromNumber(index); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace reportlib;
    fuzz::Input in(data, size);
    const int firstAggregate = in.choice(4);
    const QString text = in.restAsText();
    TExpression expression;
    TExpressionError error;
    if (!expression.parse(text, &error, firstAggregate)) {
        FUZZ_CHECK(error.position >= 1 && error.position <= text.size() + 1, error.message);
        FUZZ_CHECK(!error.message.isEmpty(), text);
        return 0;
    }
    for (qsizetype i = 0; i < expression.aggregates().size(); ++i)
        FUZZ_CHECK(expression.aggregates().at(i).argument != nullptr, text);
    TValue value;
    if (!expression.evaluate(Fields(), value, &error))
        FUZZ_CHECK(error.position >= 1 && error.position <= text.size() + 1, error.message);
    else
        (void)TExpression::display(value);
    return 0;
}
