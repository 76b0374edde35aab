// The device log as the window keeps, shows and names it: NUL bytes and the
// byte code page 1251 leaves unassigned as "?", everything else decoded, and
// the proposed file name without characters no file name may hold.

#include "journals/dev_log_text.h"

#include <QtTest>

class TestDevLogText : public QObject {
    Q_OBJECT

private slots:
    void shown_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<QString>("view");
        QTest::newRow("empty") << QByteArray() << QByteArray() << "";
        QTest::newRow("code page 1251") << QByteArray("\xF1\xF2\xF0\xEE\xEA\xE0 1\r\n") << QByteArray("\xF1\xF2\xF0\xEE\xEA\xE0 1\r\n")
                                        << "строка 1\r\n";
        QTest::newRow("NUL bytes") << QByteArray("a\0\0b\0", 5) << QByteArray("a??b?") << "a??b?";
        QTest::newRow("unassigned byte") << QByteArray("x\x98y") << QByteArray("x\x98y") << "x?y";
        QTest::newRow("every other byte") << QByteArray("\x01\x7F\x80\xFF") << QByteArray("\x01\x7F\x80\xFF")
                                          << QString::fromUtf16(u"\u0001\u007F\u0402\u044F");
    }
    void shown()
    {
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, kept);
        QFETCH(QString, view);
        QCOMPARE(DevLogShownBytes(log), kept);
        QCOMPARE(DevLogViewText(DevLogShownBytes(log)), view);
    }

    void fileName_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << "DevLog_01.03.2016 09 05 07.log";
        QTest::newRow("slashes") << QLocale(QLocale::English, QLocale::UnitedStates) << "DevLog_3.1.2016 9 05 07 AM.log";
    }
    void fileName()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, name);
        QCOMPARE(DevLogFileName(QDateTime(QDate(2016, 3, 1), QTime(9, 5, 7)), locale), name);
    }
};

QTEST_GUILESS_MAIN(TestDevLogText)
#include "test_dev_log_text.moc"
