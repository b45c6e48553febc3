// The start of the program: Qt's own texts in German.
#include "shell/application.h"

#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

class TestApplication : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Shortcut names in the menus and the standard buttons of Qt's dialogs.
    void qtTextsInGerman()
    {
        QTranslator translator;
        QVERIFY(InstallQtTranslations(translator));
        QCOMPARE(QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText), QStringLiteral("Strg+N"));
        QCOMPARE(QKeySequence(Qt::SHIFT | Qt::Key_F1).toString(QKeySequence::NativeText),
                 QStringLiteral("Umschalt+F1"));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Ja"));
    }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
