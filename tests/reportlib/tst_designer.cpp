/*
 * Starts Qt Test on a class without test functions of its own.
 */
#include <QTest>
class tst_Designer : public QObject { Q_OBJECT };
QTEST_MAIN(tst_Designer)
#include "tst_designer.moc"
