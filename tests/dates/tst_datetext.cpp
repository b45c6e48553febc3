// SPDX-License-Identifier: GPL-3.0-or-later
// Date values, date text and regional settings: the rules that decide which
// typed texts are dates and how every date and amount of the program looks.
#include "base/errors.h"
#include "dates/datetext.h"
#include "dates/numbertext.h"

#include "support/files.h"
#include "support/germandates.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace testsupport;

namespace {

// Checks with Qt Test how day numbers, date texts, regional settings, amounts and plain numbers
// are written and read back. A slot ending in _data fills a table, and Qt Test runs the slot of
// the same name once per row; the columns are fetched by name, so both slots must agree on name
// and type. The clock is fixed before a run and reset after it, because missing and short years
// are completed from the current date. Expected texts rest on the settings from german();
// withFormat changes only the date separator and the short format in its own copy.
RegionalSettings withFormat(QChar sep, const char *format)
{
    RegionalSettings s = german();
    s.dateSeparator = sep;
    s.shortDateFormat = QString::fromLatin1(format);
    return s;
}

} // namespace

// Lets the "settings" column of parse_data carry a whole RegionalSettings and QFETCH take it out
// again. The macro specialises a Qt template, so it has to stand outside any namespace and ahead
// of the first use.
Q_DECLARE_METATYPE(RegionalSettings)

class TestDateText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test row, not once per program. The years expected in
    // parse_data, shortTextRoundTrips and everyLocaleReadsBackItsDates depend on this clock:
    // moving FixedNow to another year shifts the window and breaks them.
    void init()
    {
        // 15 June 2026, 14:30: the year window runs from 1947 to 2046.
        fixClock(FixedNow);
    }
    // Runs after each row, also after a failed one, so a fixed clock does not outlive the test
    // that set it.
    void cleanup() { SetClock({}); }

    void encodeDecode()
    {
        // Day numbers count from 1, not 0: 1 January of year 1 is day 1, and whole days are whole
        // numbers. Time of day is the fraction on top.
        QCOMPARE(EncodeDate(1, 1, 1), 1.0);
        QCOMPARE(EncodeDate(1996, 12, 28), 729021.0);
        // Every day of the whole range decodes back to itself and agrees with
        // Qt's proleptic Gregorian calendar.
        const QDate first(1, 1, 1);
        // The bound is the number of 31 December 9999. A plain loop instead of a data table keeps
        // more than 3.6 million days affordable, and the text for QFAIL is built only on a
        // mismatch.
        for (int n = 1; n <= 3652059; n += 1) {
            int y = 0, m = 0, d = 0;
            DecodeDate(n, y, m, d);
            // Day 1 is the first date itself, hence n - 1.
            const QDate expected = first.addDays(n - 1);
            if (y != expected.year() || m != expected.month() || d != expected.day())
                QFAIL(qPrintable(QStringLiteral("day %1 decoded as %2-%3-%4").arg(n).arg(y).arg(m).arg(d)));
        }
        int y = 0, m = 0, d = 0;
        // 18:00 on the last day gives 3652059.75, which is above the last day number but still
        // inside the calendar. An upper limit tested as "greater than 3652059" on the unrounded
        // value would wrongly refuse it.
        DecodeDate(EncodeDate(9999, 12, 31) + 0.75, y, m, d);
        QCOMPARE(QDate(y, m, d), QDate(9999, 12, 31));
    }

    void encodeRejects_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::newRow("year 0") << 0 << 1 << 1;
        QTest::newRow("year 10000") << 10000 << 1 << 1;
        QTest::newRow("month 13") << 2000 << 13 << 1;
        QTest::newRow("day 0") << 2000 << 1 << 0;
        // 1900 is divisible by 100 but not by 400, so its February has 28 days. The day limit
        // depends on the year as well as the month.
        QTest::newRow("29 Feb 1900") << 1900 << 2 << 29;
        QTest::newRow("31 April") << 2001 << 4 << 31;
    }
    void encodeRejects()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        try {
            EncodeDate(year, month, day);
            // Reached only when EncodeDate returned normally. QFAIL records the failure and leaves
            // the slot, so a missing exception cannot pass unnoticed.
            QFAIL("no error");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("Ungültiges Argument für Datumskodierung"));
        }
    }

    void dayOfWeek_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        // Weekdays count from Sunday as 1 to Saturday as 7, so Monday is 2. With day 1 a Monday,
        // the number is the day modulo 7 plus 1: 729021 leaves 6, which gives 7, a Saturday.
        QTest::newRow("day 1 is a Monday") << 1.0 << 2;
        QTest::newRow("1 Dec 1996 is a Sunday") << EncodeDate(1996, 12, 1) << 1;
        QTest::newRow("28 Dec 1996 is a Saturday") << EncodeDate(1996, 12, 28) << 7;
        QTest::newRow("noon keeps the day") << EncodeDate(1996, 12, 28) + 0.5 << 7;
        // Sums of day fractions can end just short of a whole day. These two rows bracket the
        // tolerance: 1e-9 of a day below midnight counts as midnight, while one millisecond, about
        // 1.16e-8 of a day, must still belong to the Friday before.
        QTest::newRow("a hair below midnight is the next day") << EncodeDate(1996, 12, 28) - 1e-9 << 7;
        QTest::newRow("a millisecond before midnight is not") << EncodeDate(1996, 12, 28) - 1.0 / 86400000 << 6;
    }
    void dayOfWeek()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(DayOfWeek(value), expected);
    }

    void clock()
    {
        QCOMPARE(Today(), EncodeDate(2026, 6, 15));
        // 14:30 is 14.5 of 24 hours. QCOMPARE compares doubles with a relative tolerance, which at
        // this size is a few hundredths of a second, so the rounding of the fraction does not
        // matter.
        QCOMPARE(Now(), EncodeDate(2026, 6, 15) + (14.5 / 24));
    }

    void parse_data()
    {
        QTest::addColumn<RegionalSettings>("settings");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // invalid: the parse fails

        const RegionalSettings de = german();
        const QDate none;
        QTest::newRow("four-digit year") << de << "28.12.1996" << QDate(1996, 12, 28);
        QTest::newRow("two-digit year 96") << de << "28.12.96" << QDate(1996, 12, 28);
        QTest::newRow("blanks around everything") << de << " 28 . 12 . 96 " << QDate(1996, 12, 28);
        // One final separator may follow day and month, as in the usual German way of writing
        // them. The year then comes from the fixed clock, just as when the separator is missing; a
        // second one makes the text invalid.
        QTest::newRow("final separator without year is this year") << de << "28.12." << QDate(2026, 12, 28);
        QTest::newRow("day and month with final separator") << de << "5.3." << QDate(2026, 3, 5);
        QTest::newRow("final separator, blanks after it") << de << "5.3. " << QDate(2026, 3, 5);
        QTest::newRow("two final separators") << de << "5.3.." << none;
        QTest::newRow("missing year is this year") << de << "28.12" << QDate(2026, 12, 28);
        QTest::newRow("1900 is no leap year") << de << "29.2.1900" << none;
        QTest::newRow("2000 is a leap year") << de << "29.2.2000" << QDate(2000, 2, 29);
        QTest::newRow("one-digit year 5 is 2005") << de << "1.1.5" << QDate(2005, 1, 1);
        QTest::newRow("two-digit year 05 is 2005") << de << "1.1.05" << QDate(2005, 1, 1);
        QTest::newRow("two-digit year 30 is 2030") << de << "15.06.30" << QDate(2030, 6, 15);
        // The window reaches from 79 years before the current year to 20 years after it. With the
        // clock in 2026, 46 becomes 2046 and 47 falls back to 1947; these two rows pin the exact
        // edge.
        QTest::newRow("window ends at 2046") << de << "1.1.46" << QDate(2046, 1, 1);
        QTest::newRow("window starts at 1947") << de << "1.1.47" << QDate(1947, 1, 1);
        // The number of typed digits decides, not the value: only one or two digits go through the
        // window. So "05" means 2005, but "0030" is the year 30 and "100" the year 100.
        QTest::newRow("three digits stay as typed") << de << "1.1.100" << QDate(100, 1, 1);
        QTest::newRow("zero-padded year stays as typed") << de << "1.1.0030" << QDate(30, 1, 1);
        QTest::newRow("wrong separator") << de << "28-12-1996" << none;
        QTest::newRow("text left over") << de << "28.12.1996x" << none;
        // The year takes four digits at most. Had the parser stopped after 1996 and ignored the
        // rest, a typing error would turn silently into a valid date.
        QTest::newRow("fifth digit stays unread") << de << "1.1.19961" << none;
        QTest::newRow("five-digit first number") << de << "19961.1.1" << none;
        QTest::newRow("empty text") << de << "" << none;
        QTest::newRow("only blanks") << de << "   " << none;
        QTest::newRow("a tab is no blank") << de << "\t1.1.2000" << none;
        QTest::newRow("day 0") << de << "0.1.2000" << none;
        QTest::newRow("month 13") << de << "1.13.2000" << none;
        QTest::newRow("no digits between separators") << de << "1..2000" << none;
        // This is 1.1.2000 in Arabic-Indic digits. QChar::isDigit accepts such characters, so the
        // parser has to test for 0 to 9 itself for this row to fail.
        QTest::newRow("non-ASCII digits") << de << QString::fromUtf8("١.١.٢٠٠٠") << none;

        // The short format only settles the order of the numbers. Its letter counts do not bind
        // the typed text, so "96" is accepted under yyyy.
        const RegionalSettings us = withFormat(u'/', "M/d/yyyy");
        QTest::newRow("month first") << us << "12/28/96" << QDate(1996, 12, 28);
        QTest::newRow("month first, no year") << us << "12/28" << QDate(2026, 12, 28);
        // There is no second try in another order: 28 is read as the month and refused, although
        // day first would make sense of it.
        QTest::newRow("month first rejects day first") << us << "28/12/96" << none;
        const RegionalSettings iso = withFormat(u'-', "yyyy-MM-dd");
        QTest::newRow("year first") << iso << "1996-12-28" << QDate(1996, 12, 28);
        QTest::newRow("year first, two digits") << iso << "96-12-28" << QDate(1996, 12, 28);
        // With two numbers the year is the part taken as missing, even when the format puts it
        // first. "12-28" is therefore 28 December of the current year and not month 28 of the year
        // 12.
        QTest::newRow("year first without year reads month, day") << iso << "12-28" << QDate(2026, 12, 28);
        const RegionalSettings noLetters = withFormat(u'.', "..");
        QTest::newRow("format without letters is month first") << noLetters << "12.28.1996" << QDate(1996, 12, 28);
        const RegionalSettings lower = withFormat(u'.', "d.m.yy");
        QTest::newRow("lower-case format letters") << lower << "28.12.96" << QDate(1996, 12, 28);
    }
    void parse()
    {
        QFETCH(RegionalSettings, settings);
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        try {
            const TDateTime value = ParseDate(text, settings);
            // ParseDate has returned at this point, so a row that expects failure must be reported
            // here; the catch branch below covers the opposite case.
            QVERIFY2(expected.isValid(), "parsed a text that is no date");
            QCOMPARE(ValueToDate(value), expected);
        } catch (const EConvertError &e) {
            QVERIFY2(!expected.isValid(), qPrintable(e.message()));
            // The message quotes the text exactly as typed, with its blanks or tab. A parser that
            // trims the text first must keep the original for the message.
            QCOMPARE(e.message(), QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
        }
    }

    void format_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        const QDate d(1996, 12, 28);
        QTest::newRow("German short") << "dd.MM.yyyy" << d << "28.12.1996";
        // A slash in the format stands for the configured date separator and is not copied. With
        // the German full stop, "d/m/yy" gives 28.12.96.
        QTest::newRow("slash is the separator") << "d/m/yy" << d << "28.12.96";
        QTest::newRow("month first") << "M/d/yyyy" << d << "12.28.1996";
        QTest::newRow("long default") << "mmmm d, yyyy" << d << "Dezember 28, 1996";
        QTest::newRow("leading zeros") << "dd.mm.yy" << QDate(2005, 3, 7) << "07.03.05";
        QTest::newRow("no leading zeros") << "d.m.yyyy" << QDate(2005, 3, 7) << "7.3.2005";
        QTest::newRow("short names") << "ddd, d. mmm" << QDate(2005, 3, 7) << QString::fromUtf8("Mo, 7. Mär");
        QTest::newRow("long names") << "dddd mmmmmm" << d << "Samstag Dezember";
        QTest::newRow("ddddd is the short format") << "ddddd" << d << "28.12.1996";
        QTest::newRow("dddddd is the long format") << "dddddd" << d << "Samstag, 28. Dezember 1996";
        // A run ends where the case changes, although M and m both mean the month. "Mm" is thus
        // two single letters, 12 and 12; joined to one run it would give 12 only once.
        QTest::newRow("Mm is two runs") << "Mm" << d << "1212";
        QTest::newRow("one y is two digits") << "y" << QDate(2005, 1, 1) << "05";
        // Three letters or more give the year padded to four digits, one or two give its last two
        // digits.
        QTest::newRow("three y are four digits") << "yyy" << QDate(800, 1, 1) << "0800";
        QTest::newRow("single quotes") << "'d'd" << d << "d28";
        QTest::newRow("double quotes") << "\"mm\" mm" << d << "mm 12";
        QTest::newRow("open quote runs to the end") << "d 'mmm" << d << "28 mmm";
        QTest::newRow("time separator") << "d:m" << d << "28-12";
        QTest::newRow("other characters copied") << "[d] #" << d << "[28] #";
        // The result is limited to 255 characters; longer text is cut without an error.
        QTest::newRow("cut at 255") << QString(300, u'x') << d << QString(255, u'x');
    }
    void format()
    {
        QFETCH(QString, format);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        RegionalSettings s = german();
        // A separator other than the colon shows that a colon in the format is replaced by the
        // setting. With a colon set here, the row "d:m" could not tell replacing from copying.
        s.timeSeparator = u'-';
        QCOMPARE(FormatDate(format, DateToValue(date), s), expected);
    }

    // A value no date field should hold (a damaged table, a float set on a
    // date field) is no date: it decodes as 0.0.0, has no weekday and no
    // month name, and writing it never reads outside the name tables.
    void outsideTheCalendar_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("before day 1") << -5.5;
        QTest::newRow("1 January 10000") << EncodeDate(9999, 12, 31) + 1;
        // Converting a double this large to an integer is undefined in C++, so the range has to be
        // tested on the double before the conversion.
        QTest::newRow("beyond 64 bits") << 1e300;
        QTest::newRow("far below") << -1e300;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        // Comparisons with NaN are false, so a check of the form "below 1 or above the end" would
        // let it through. The check must ask whether the value lies inside the range.
        QTest::newRow("no number") << std::numeric_limits<double>::quiet_NaN();
    }
    void outsideTheCalendar()
    {
        QFETCH(double, value);
        // Starting at -1 shows that DecodeDate really writes the zeros and does not merely leave
        // its outputs alone.
        int y = -1, m = -1, d = -1;
        DecodeDate(value, y, m, d);
        QCOMPARE(QList<int>({y, m, d}), QList<int>({0, 0, 0}));
        // The four blanks at the end are those between the name fields of the format; the names
        // themselves come out empty.
        QCOMPARE(FormatDate(QStringLiteral("dd.mm.yyyy ddd dddd mmm mmmm"), value, german()),
                 QStringLiteral("00.00.0000    "));
    }

    void shortTextRoundTrips()
    {
        // A date written with a two-digit-year format reads back as itself
        // for every year of the window.
        const RegionalSettings s = withFormat(u'.', "dd.MM.yy");
        // The window spans exactly 100 years, so each two-digit year belongs to one year in it. 28
        // February exists in all of them. The bounds follow from the fixed clock and must move
        // with it.
        for (int year = 1947; year <= 2046; ++year) {
            const TDateTime value = EncodeDate(year, 2, 28);
            QCOMPARE(ParseDate(DateToText(value, s), s), value);
        }
        // The value 0 stands for no date and gives an empty text, not the zeros that FormatDate
        // writes for values outside the calendar.
        QCOMPARE(DateToText(0, s), QString());
    }

    void widenYear_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("German") << "dd.MM.yy" << "dd.MM.yyyy";
        QTest::newRow("US") << "M/d/yy" << "M/d/yyyy";
        QTest::newRow("one y") << "d.M.y" << "d.M.yyyy";
        QTest::newRow("already four") << "yyyy-MM-dd" << "yyyy-MM-dd";
        // Quoted text is skipped: only the y run outside the quotes grows to four letters.
        QTest::newRow("quoted text kept") << "d 'yy' yy" << "d 'yy' yyyy";
    }
    void widenYear()
    {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(WidenYear(format), expected);
    }

    void regionalFromLocale()
    {
        const RegionalSettings de = ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString());
        QCOMPARE(de.dateSeparator, QChar(u'.'));
        QCOMPARE(de.shortDateFormat, QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(de.shortDateFormatAsGiven, QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(de.decimalSeparator, QChar(u','));
        QCOMPARE(de.thousandSeparator, QChar(u'.'));
        QCOMPARE(de.currencyString, QStringLiteral("€"));
        QCOMPARE(FormatCurrency(-1234.5, de), QStringLiteral("-1.234,50 €"));
        QCOMPARE(ValueToDate(ParseDate(QStringLiteral("28.12.96"), de)), QDate(1996, 12, 28));

        // The C locale counts as giving no formats, so built-in defaults apply. The empty
        // shortDateFormatAsGiven is what distinguishes such a default from a format that a locale
        // or file supplied.
        const RegionalSettings c = ReadRegionalSettings(QLocale::c(), QString());
        QCOMPARE(c.dateSeparator, QChar(u'/'));
        QCOMPARE(c.shortDateFormat, QStringLiteral("m/d/yy"));
        QCOMPARE(c.longDateFormat, QStringLiteral("mmmm d, yyyy"));
        QCOMPARE(c.timeSeparator, QChar(u':'));
        QVERIFY(c.shortDateFormatAsGiven.isEmpty());
    }

    void regionalFromIniOverridesSingleKeys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("intl.ini"));
        // Section and key names match regardless of case, and blanks around the equals sign are
        // dropped. The sDate under [windows] must be ignored: read by mistake, it would make x the
        // separator.
        writeFile(path, "[windows]\nsDate=x\n[Intl]\nSDATE = -\nsShortDate=d-M-yyyyyyyyyyyyyyyyyyyy\n"
                        "iCurrDigits=3\niCurrency=9\nsCurrency=DM\n");
        const RegionalSettings s = ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), path);
        QCOMPARE(s.dateSeparator, QChar(u'-'));
        QCOMPARE(s.shortDateFormat, QStringLiteral("d-M-yyyyyyyyyyy")); // kept to 15 characters
        QCOMPARE(s.currencyDecimals, 3);
        QCOMPARE(s.currencyFormat, 3); // 9 is out of range: the locale's value stays
        QCOMPARE(s.currencyString, QStringLiteral("DM"));
        QCOMPARE(s.decimalSeparator, QChar(u',')); // not in the file: from the locale

        // The same file over a locale without formats: the long format falls back to the default,
        // while the short one counts as given because the file has it. The given copy keeps its
        // full length, unlike shortDateFormat with its 15 characters.
        const RegionalSettings c = ReadRegionalSettings(QLocale::c(), path);
        QCOMPARE(c.longDateFormat, QStringLiteral("mmmm d, yyyy"));
        QCOMPARE(c.shortDateFormatAsGiven, QStringLiteral("d-M-yyyyyyyyyyyyyyyyyyyy"));

        // Empty date formats would write every date as the empty text: they
        // count as not given.
        writeFile(path, "[intl]\nsShortDate=\nsLongDate=\n");
        const RegionalSettings empty = ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), path);
        QCOMPARE(empty.shortDateFormat, QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(empty.shortDateFormatAsGiven, QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(empty.longDateFormat, QLocale(QLocale::German, QLocale::Germany).dateFormat(QLocale::LongFormat));
    }

    void everyLocaleReadsBackItsDates()
    {
        // The date field writes its dates in its copy of the short format and
        // reads them back by the settings; a text that did not read back would
        // keep the user in the field for ever.
        const QList<QLocale> locales =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Guards against a Qt with hardly any locale data, where the loop below would pass without
        // proving anything.
        QVERIFY(locales.size() > 100);
        for (const QLocale &locale : locales) {
            const RegionalSettings s = ReadRegionalSettings(locale, QString());
            // Follows the date field's choice: M/d/yyyy where no format was given, otherwise the
            // given format cut to 20 characters.
            const QString field = s.shortDateFormatAsGiven.isEmpty() ? QStringLiteral("M/d/yyyy")
                                                                     : s.shortDateFormatAsGiven.left(20);
            // Day 28 cannot be a month, so reading in the wrong order fails outright. 5 January
            // has one-digit numbers and would come back as 1 May if swapped. Both years lie inside
            // the window and survive a two-digit format.
            for (const TDateTime value : {EncodeDate(2026, 12, 28), EncodeDate(1990, 1, 5)}) {
                const QString text = FormatDate(field, value, s);
                TDateTime back = 0;
                QVERIFY2(TryParseDate(text, back, s) && back == value,
                         qPrintable(locale.name() + u' ' + field + u' ' + text));
            }
        }
    }

    void unreadableFormatsBecomeNumeric_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QChar>("separator");
        const QLocale de(QLocale::German, QLocale::Germany);
        QTest::newRow("German stays as it is") << de << QString() << "dd.MM.yyyy" << QChar(u'.');
        QTest::newRow("full stop after the year (Croatian)") << QLocale(QLocale::Croatian, QLocale::Croatia)
                                                             << QString() << "dd.MM.yyyy" << QChar(u'.');
        QTest::newRow("year first, full stop at the end (Hungarian)") << QLocale(QLocale::Hungarian, QLocale::Hungary)
                                                                      << QString() << "yyyy.MM.dd" << QChar(u'.');
        QTest::newRow("a word after the year (Bulgarian)") << QLocale(QLocale::Bulgarian, QLocale::Bulgaria)
                                                           << QString() << "d.MM.yyyy" << QChar(u'.');
        QTest::newRow("bidirectional marks (Arabic)") << QLocale(QLocale::Arabic, QLocale::Egypt) << QString()
                                                      << "d/M/yyyy" << QChar(u'/');
        // The separator setting wins over the one inside the format: the full stops are rewritten
        // as slashes. Otherwise dates would be written with one character and read with another.
        QTest::newRow("file: format with another separator") << de << "sShortDate=dd.MM.yyyy\nsDate=/"
                                                             << "dd/MM/yyyy" << QChar(u'/');
        // Day and month appear twice here. The first run of each fixes its width, so the result
        // has d and M, not the dd and MM from the brackets.
        QTest::newRow("file: text after the date, widths from the first runs")
            << de << "sShortDate=d.M.yyyy (dd MM)" << "d.M.yyyy" << QChar(u'.');
        // A digit cannot separate numbers, since "15" could then be one number or two. The setting
        // is dropped in favour of the slash.
        QTest::newRow("file: a digit as separator") << QLocale::c() << "sDate=5" << "M/d/yyyy" << QChar(u'/');
        // Without any date letters the order becomes month first, the same rule that parse_data
        // checks for the format "..". The separator still comes from the German locale.
        QTest::newRow("file: a format without day, month or year") << de << "sShortDate=abc"
                                                                   << "MM.dd.yyyy" << QChar(u'.');
    }
    void unreadableFormatsBecomeNumeric()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, ini);
        QFETCH(QString, format);
        QFETCH(QChar, separator);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("intl.ini"));
        // With an empty ini column the file holds only the section header, so the result comes
        // from the locale alone.
        writeFile(path, "[intl]\n" + ini.toUtf8() + "\n");
        const RegionalSettings s = ReadRegionalSettings(locale, path);
        QCOMPARE(s.shortDateFormat, format);
        // Empty means that a default is in use. Otherwise the given copy must be made numeric too,
        // because the date field writes its text with that copy.
        if (!s.shortDateFormatAsGiven.isEmpty())
            QCOMPARE(s.shortDateFormatAsGiven, format);
        QCOMPARE(s.dateSeparator, separator);
    }

    void currency_data()
    {
        QTest::addColumn<int>("currencyFormat");
        QTest::addColumn<int>("negCurrFormat");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouped, symbol after") << 3 << 8 << 1234567.891 << "1.234.567,89 €";
        QTest::newRow("negative, German") << 3 << 8 << -12.5 << "-12,50 €";
        // The sign is decided after rounding: -0.001 becomes 0,00 and must not show as a negative
        // zero.
        QTest::newRow("rounds to zero without sign") << 3 << 8 << -0.001 << "0,00 €";
        QTest::newRow("symbol before") << 0 << 0 << 5.0 << "€5,00";
        // Negative amounts take their whole layout from negCurrFormat, including brackets, symbol
        // position and sign; currencyFormat is for the others.
        QTest::newRow("negative in brackets") << 0 << 0 << -5.0 << "(€5,00)";
        QTest::newRow("negative, sign after") << 2 << 11 << -5.0 << "€ 5,00-";
        // Rounding comes before grouping. 999.999 has three whole digits but rounds to 1000.00,
        // which needs a thousands separator.
        QTest::newRow("below a thousand") << 3 << 8 << 999.999 << "1.000,00 €";
    }
    void currency()
    {
        QFETCH(int, currencyFormat);
        QFETCH(int, negCurrFormat);
        QFETCH(double, value);
        QFETCH(QString, expected);
        RegionalSettings s = german();
        s.currencyFormat = currencyFormat;
        s.negCurrFormat = negCurrFormat;
        QCOMPARE(FormatCurrency(value, s), expected);
    }

    void parseFloat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("expected");
        QTest::newRow("plain") << "1234,5" << true << 1234.5;
        QTest::newRow("grouped") << "1.234,50" << true << 1234.5;
        QTest::newRow("with symbol and sign") << " -12,30 € " << true << -12.3;
        QTest::newRow("fraction only") << ",5" << true << 0.5;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("shown format reads back") << "1.234.567,89 €" << true << 1234567.89;
        QTest::newRow("two decimal separators") << "12,,3" << false << 0.0;
        QTest::newRow("letters") << "zwölf" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("separator at the end") << "12." << false << 0.0;
        QTest::newRow("lonely sign") << "-" << false << 0.0;
        // Thousands separators are accepted only where groups are well formed: one to three digits
        // first, then exactly three in each. Simply dropping them would read "12.50" as 1250, a
        // hundred times what was probably meant.
        QTest::newRow("point as decimal is no thousands group") << "12.50" << false << 0.0;
        QTest::newRow("group of one") << "1.5" << false << 0.0;
        QTest::newRow("groups of one") << "1.2.3" << false << 0.0;
        QTest::newRow("first group of four") << "1234.567" << false << 0.0;
        QTest::newRow("group of four after the first") << "1.2345,00" << false << 0.0;
        QTest::newRow("millions grouped") << "12.345.678" << true << 12345678.0;
    }
    void parseFloat()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, expected);
        double value = 0;
        QCOMPARE(ParseFloat(text, value, german()), ok);
        // On failure only the return value is checked, so nothing here fixes what the output then
        // holds.
        if (ok)
            QCOMPARE(value, expected);
    }

    // Amounts for a currency field also take whole units with dashes; a
    // plain number (a report's expression) does not.
    void parseCurrency_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("expected");
        QTest::newRow("plain number") << "12,30" << true << 12.3;
        // The dashes take the place of the decimals, so "30,-" is 30. They need a whole part
        // before them and a single decimal separator directly in front, as the failing rows below
        // show.
        QTest::newRow("one dash") << "30,-" << true << 30.0;
        QTest::newRow("two dashes") << "30,--" << true << 30.0;
        QTest::newRow("dash, then the symbol") << "30,- €" << true << 30.0;
        QTest::newRow("symbol first") << "€ 1.250,--" << true << 1250.0;
        QTest::newRow("negative") << "-5,-" << true << -5.0;
        QTest::newRow("no whole part") << ",-" << false << 0.0;
        QTest::newRow("a dash without the separator") << "30-" << false << 0.0;
        QTest::newRow("text after the dash") << "30,-x" << false << 0.0;
        QTest::newRow("separator before the dashes twice") << "30,,-" << false << 0.0;
    }
    void parseCurrency()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, expected);
        double value = 0;
        QCOMPARE(ParseCurrency(text, value, german()), ok);
        if (ok)
            QCOMPARE(value, expected);
        // Rows with dashes must fail in ParseFloat, which keeps the two parsers apart. Texts
        // starting with a minus are left out, because there the first dash is an ordinary sign;
        // this skips "-5,-".
        if (text.contains(u'-') && !text.startsWith(u'-'))
            QVERIFY(!ParseFloat(text, value, german()));
    }

    // The general number format of report fields: no grouping, no trailing
    // zeros, 15 significant digits, the exponent form only far from 1.
    void generalNumberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal comma") << 12.5 << QStringLiteral("12,5");
        QTest::newRow("whole number ungrouped") << 1234.0 << QStringLiteral("1234");
        QTest::newRow("negative") << -0.1 << QStringLiteral("-0,1");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
        // The sum is 0.30000000000000004 as a double. Rounding to 15 significant digits gives
        // 0.300000000000000, and dropping the trailing zeros leaves 0,3.
        QTest::newRow("binary noise rounded away") << 0.1 + 0.2 << QStringLiteral("0,3");
        QTest::newRow("fifteen digits") << 123456789012.345 << QStringLiteral("123456789012,345");
        QTest::newRow("rounded to fifteen") << 1.0 / 3.0 << QStringLiteral("0,333333333333333");
        // Written out, this number would need 16 digits before the comma, one more than the 15
        // that are kept. The exponent has neither a plus sign nor leading zeros.
        QTest::newRow("large in exponent form") << 1.5e15 << QStringLiteral("1,5E15");
        QTest::newRow("smallest fixed") << 0.00001 << QStringLiteral("0,00001");
        // Together with the row above it, this marks the lower limit: 0.00001 is still written in
        // full, a tenth of it is not.
        QTest::newRow("tiny in exponent form") << 0.000001 << QStringLiteral("1E-6");
    }
    void generalNumberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatFloatGeneral(value, german()), text);
    }
};


// Creates a main with a QCoreApplication, so the tests run without a display. The class with
// Q_OBJECT is defined in a .cpp file, which is why the generated moc file has to be included
// below.
QTEST_GUILESS_MAIN(TestDateText)
#include "tst_datetext.moc"
