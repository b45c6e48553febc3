// The shared helpers of every layer: colour values, fonts, momentary focus
// losses, the translation of key presses into typed characters and the offer
// of a key to a control's key handler.
#include "base/tcolor.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

#include <limits>

// Checks ColorFromTColor against a table of values: Qt Test runs colourValues once for each row
// that colourValues_data adds. RGB rows expect fixed colours, system colour rows expect roles of
// the application palette, so a QApplication must exist before the rows are built.
class TstBase : public QObject {
    Q_OBJECT
private slots:
    void colourValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("expected");
        // Taken from the running application, as the function does, so the expectations hold under
        // whatever theme is set.
        const QPalette p = QApplication::palette();
        QTest::newRow("black") << 0 << QColor(0, 0, 0);
        QTest::newRow("red is the lowest byte") << 0x0000FF << QColor(255, 0, 0);
        QTest::newRow("green is the second byte") << 0x00FF00 << QColor(0, 255, 0);
        QTest::newRow("blue is the third byte") << 0xFF0000 << QColor(0, 0, 255);
        QTest::newRow("light grey scheme") << 0xC0C0C0 << QColor(0xC0, 0xC0, 0xC0);
        QTest::newRow("clWindow is the window background") << clWindow << p.color(QPalette::Base);
        // The number in a row name is the system index n, the value is -(n + 1): -5 gives 5 - 1 =
        // 4.
        QTest::newRow("4 menu") << -5 << p.color(QPalette::Button);
        QTest::newRow("6 window frame") << -7 << p.color(QPalette::WindowText);
        QTest::newRow("7 menu text") << -8 << p.color(QPalette::WindowText);
        QTest::newRow("8 window text") << -9 << p.color(QPalette::Text);
        QTest::newRow("11 inactive border") << -12 << p.color(QPalette::Button);
        QTest::newRow("13 highlight") << -14 << p.color(QPalette::Highlight);
        QTest::newRow("14 highlighted text") << -15 << p.color(QPalette::HighlightedText);
        QTest::newRow("15 button face") << -16 << p.color(QPalette::Button);
        QTest::newRow("18 button text") << -19 << p.color(QPalette::ButtonText);
        // Index 199 has no case of its own and takes the default branch.
        QTest::newRow("unknown system colour: window background") << -200 << p.color(QPalette::Base);
        // Negating this value in 32 bits would overflow; widened to 64 bits first, it gives index
        // 2147483647 and the default branch.
        QTest::newRow("most negative value does not overflow")
            << std::numeric_limits<qint32>::min() << p.color(QPalette::Base);
    }
    void colourValues()
    {
        QFETCH(int, value);
        QFETCH(QColor, expected);
        QCOMPARE(ColorFromTColor(value), expected);
    }
};

QTEST_MAIN(TstBase)
#include "tst_base.moc"
