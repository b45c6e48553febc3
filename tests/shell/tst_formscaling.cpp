// SPDX-License-Identifier: GPL-3.0-or-later
// Form scaling and placement: design lengths for 96 pixels per inch on other
// screens, and a window centred on its screen.
#include "ui/formscaling.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

class TestFormScaling : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scaleToScreen_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("ppi");
        QTest::addColumn<int>("expected");
        QTest::newRow("96 ppi leaves the width") << 763 << 96 << 763;
        QTest::newRow("96 ppi leaves the height") << 447 << 96 << 447;
        QTest::newRow("120 ppi width cut, not rounded up to 954") << 763 << 120 << 953;
        QTest::newRow("120 ppi height cut, not rounded up to 559") << 447 << 120 << 558;
        QTest::newRow("144 ppi cuts the half") << 763 << 144 << 1144;
        QTest::newRow("72 ppi shrinks") << 447 << 72 << 335;
        QTest::newRow("just below a whole pixel gives 0") << 1 << 95 << 0;
        QTest::newRow("zero stays zero") << 0 << 120 << 0;
        QTest::newRow("negative cut towards zero") << -763 << 120 << -953;
        QTest::newRow("largest 16-bit length at 96") << 32767 << 96 << 32767;
    }
    void scaleToScreen()
    {
        QFETCH(int, value);
        QFETCH(int, ppi);
        QFETCH(int, expected);
        QCOMPARE(ScaleToScreen(value, ppi), expected);
    }

    // A window scaled at creation takes the scaled design size for the
    // screen it runs on, and nothing else about it changes.
    void scaleForm()
    {
        QWidget form;
        QWidget child(&form);
        child.setGeometry(5, 6, 70, 80);
        ScaleFormToScreen(form, 763, 447);
        QCOMPARE(form.size(), QSize(ScaleToScreen(763, ScreenPixelsPerInch()),
                                    ScaleToScreen(447, ScreenPixelsPerInch())));
        QCOMPARE(child.geometry(), QRect(5, 6, 70, 80));
    }

    // The frame's middle lands on the middle of the screen's free area,
    // before the window is shown and after it was moved away.
    void centreOnScreen()
    {
        QWidget window;
        window.resize(300, 200);
        window.move(3, 4);
        CentreOnScreen(window);
        const QPoint centre = window.screen()->availableGeometry().center();
        QVERIFY2((window.frameGeometry().center() - centre).manhattanLength() <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(window.frameGeometry().center().x())
                                .arg(window.frameGeometry().center().y())));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.move(0, 0);
        CentreOnScreen(window);
        QVERIFY((window.frameGeometry().center() - centre).manhattanLength() <= 1);
    }
};

QTEST_MAIN(TestFormScaling)
#include "tst_formscaling.moc"
