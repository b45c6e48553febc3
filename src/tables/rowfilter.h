// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule by which a search keeps or drops a row: every typed word must
// be found in the text of at least one searched column, as the register
// shows it (dates in the short date format, amounts in the currency format
// and as plain numbers, integers in decimal), case and diacritics folded.
// Every backend keeps exactly the rows this rule keeps.
#pragma once

#include "tables/backend.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <unordered_map>
#include <vector>

// Lower case without diacritics ("Müller" and "MULLER" both give "muller";
// ß gives ss), so that the comparison is what German users expect.
QString FoldSearchText(const QString &text);
// The words of a typed search text, folded; blanks separate them.
QStringList SearchWords(const QString &typed);
// The folded texts a value of a column is found by.
QString SearchTextOfValue(const TValue &value, const TFieldDef &column);
// Whether the row of these values (in the layout's column order) passes.
bool RowMatchesFilter(const TRowFilter &filter, const QList<TFieldDef> &columns, const TValue *values);

// The same rule for many rows in a row: what can be worked out once is
// worked out at construction, so that a pass over a large table costs
// little more than reading it. Keeps exactly the rows RowMatchesFilter
// keeps. A word is only looked for where it can be: a word with a character
// that a column's number texts never hold (a letter against an amount or a
// date) is not looked for there, nor is a word against an amount whose
// digits do not hold the word's digits, so those texts are not even made; a
// date's text is made once per day of the pass; ASCII texts are searched as
// bytes without regard to ASCII case, other texts folded a character at a
// time. Built for one pass: the regional settings are read at construction.
class TRowMatcher {
public:
    TRowMatcher(const TRowFilter &filter, const QList<TFieldDef> &columns);

    // The values of one row as a pass reads them: each asked for only when
    // a word is looked for in it, at most once per row.
    class Row {
    public:
        virtual ~Row() = default;
        // The value at this position of the layout's columns.
        virtual const TValue &Value(int position) = 0;
        // The bytes of the value at a text column's position when they are
        // ASCII (a backend that holds the row's text can tell without making
        // it); false: ask Value.
        virtual bool AsciiText(int position, const char *&bytes, qsizetype &length)
        {
            (void)position, (void)bytes, (void)length;
            return false;
        }
    };

    bool Matches(Row &row);
    bool Matches(const TValue *values);

private:
    enum class Kind { Text, Integer, Date, Amount, Other };
    struct Column {
        int position;
        Kind kind;
        TFieldDef def;
    };
    struct Word {
        QString text;
        QByteArray ascii;  // the same when it is ASCII, else empty
        QByteArray digits; // its ASCII digits, in order
        // Whether it can be in the text of a number in such a column.
        bool inInteger;
        bool inDate;
        bool inAmount;
    };
    // A folded text: ASCII as bytes (only A to Z fold there), else folded.
    struct Text {
        bool ascii = true;
        QByteArray bytes;
        QString folded;
    };

    bool mayHold(const Word &word, const Column &column, const TValue &value);
    const Text &textOf(size_t slot, Row &row);
    const Text &textOfValue(size_t slot, const TValue &value);
    static bool holds(const Text &text, const Word &word);
    void fold(Text &out, QStringView text);
    static void foldAscii(Text &out, const char *bytes, qsizetype length);
    const Text &dateText(double day);
    const QByteArray &amountDigits(double amount);

    std::vector<Word> m_words;
    std::vector<Column> m_columns;
    // The texts of the row at hand, made when a word is looked for in them.
    std::vector<Text> m_texts;
    std::vector<const Text *> m_made;
    // The texts of the days met, by the bits of the day number (a node map:
    // what it holds stays where it is), and in front of it the last day met
    // at each place of a small table.
    std::unordered_map<quint64, Text> m_dates;
    struct RecentDay {
        quint64 bits = 0;
        const Text *text = nullptr;
    };
    std::vector<RecentDay> m_recentDays;
    QHash<char32_t, QString> m_foldedChars; // characters beyond ASCII
    // The digits of the amount last asked for (an amount's text holds no
    // other digits unless the currency format's own texts do).
    double m_digitsOf = 0;
    bool m_digitsValid = false;
    QByteArray m_digits;
    bool m_amountDigitsTell = false;
    int m_currencyDecimals = 2;
};
