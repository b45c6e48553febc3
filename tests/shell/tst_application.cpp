// SPDX-License-Identifier: GPL-3.0-or-later
// The start of the program: Qt's own texts in German, and the key names
// beside the menu items.
#include "shell/application.h"

#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

class TestApplication : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(InstallQtTranslations(m_translator, m_keyNames)); }

    // Shortcut names as the menus show them beside their items.
    void shortcutTexts_data()
    {
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("text");
        QTest::newRow("Strg for Ctrl") << QKeySequence(Qt::CTRL | Qt::Key_N) << QStringLiteral("Strg+N");
        QTest::newRow("Umsch for Shift") << QKeySequence(Qt::SHIFT | Qt::Key_F1) << QStringLiteral("Umsch+F1");
        QTest::newRow("Alt stays Alt") << QKeySequence(Qt::ALT | Qt::Key_X) << QStringLiteral("Alt+X");
        QTest::newRow("two modifiers") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)
                                       << QStringLiteral("Strg+Umsch+Entf");
        QTest::newRow("function key alone") << QKeySequence(Qt::Key_F11) << QStringLiteral("F11");
    }
    void shortcutTexts()
    {
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, text);
        QCOMPARE(shortcut.toString(QKeySequence::NativeText), text);
    }

    // The standard buttons of Qt's own dialogs.
    void qtButtonsInGerman()
    {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Ja"));
    }

private:
    QTranslator m_translator;
    TKeyNames m_keyNames;
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
