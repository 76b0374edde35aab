// What codes and the batch's error texts mean: the tests on a code's
// beginning, on its class, and on the step messages the driver builds.

#include "protocol/error_meaning.h"

#include <QtTest>

namespace {

// Pairs a label with a predicate, so data rows can name their expected meanings as strings.
struct TMeaning {
    const char* Name;
    bool (*Test)(const QString&);
};

// Every test on a code, so that each row also shows what a code does not mean.
const TMeaning kCodeMeanings[] = {
    {"unsupported", IsUnsupportedCode}, {"unavailable", IsUnavailableCode}, {"unknown", IsUnknownCommandCode},
    {"notReady", IsNotReadyCode},       {"written", CountsAsWrittenCode},   {"lapse", IsSessionLapseCode},
    {"protected", IsProtectedModeCode}, {"busy", IsBusyCode},               {"password", IsWrongPasswordCode},
    {"secure", IsSecureRefusalCode},    {"noLink", IsNoLinkText},
};

// Predicates over a whole batch text built from step messages, not over a single code.
const TMeaning kTextMeanings[] = {
    {"mentions5", MentionsUnsupported},
    {"ends5", EndsWithUnsupported},
    {"ends2", EndsWithUnknownCommand},
};

// Runs every predicate in the table and expects true exactly for the listed names and false for
// all others, so each row also proves what the text does not mean. The failing name is reported.
// The auto parameter lets either table be passed.
void CheckMeanings(const QString& text, const QStringList& meanings, const auto& table)
{
    for (const TMeaning& m : table) {
        const bool expected = meanings.contains(QLatin1String(m.Name));
        QVERIFY2(m.Test(text) == expected, m.Name);
    }
}

} // namespace

class TestErrorMeaning : public QObject {
    Q_OBJECT

private slots:
    // Class tests compare the whole first component, so "20", "80", "150" and "10" mean nothing.
    // Class 4 alone is notReady and secure, while unavailable also needs refinement 5. The
    // lost-link text is recognised in any case, but only as the whole text, not inside a step
    // message.
    void codes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("meanings");
        QTest::newRow("5") << "5" << QStringList{"unsupported"};
        QTest::newRow("5.2 reads as 5") << "5.2" << QStringList{"unsupported"};
        QTest::newRow("4") << "4" << QStringList{"notReady", "secure"};
        QTest::newRow("4.5") << "4.5" << QStringList{"unavailable", "notReady", "secure"};
        QTest::newRow("4.5.1") << "4.5.1" << QStringList{"unavailable", "notReady", "secure"};
        QTest::newRow("2") << "2" << QStringList{"unknown"};
        QTest::newRow("20 is no class 2") << "20" << QStringList{};
        QTest::newRow("7") << "7" << QStringList{"password", "secure"};
        QTest::newRow("8") << "8" << QStringList{"written"};
        QTest::newRow("8.1") << "8.1" << QStringList{"written"};
        QTest::newRow("80 is no class 8") << "80" << QStringList{};
        QTest::newRow("15.3") << "15.3" << QStringList{"lapse"};
        QTest::newRow("150 is no class 15") << "150" << QStringList{};
        QTest::newRow("16.2") << "16.2" << QStringList{"protected"};
        QTest::newRow("101") << "101" << QStringList{"busy"};
        QTest::newRow("101.1") << "101.1" << QStringList{"busy"};
        QTest::newRow("10 is no 101") << "10" << QStringList{};
        QTest::newRow("lost link") << "Нет связи с устройством" << QStringList{"noLink"};
        QTest::newRow("lost link, any case") << "НЕТ СВЯЗИ С УСТРОЙСТВОМ" << QStringList{"noLink"};
        QTest::newRow("lost link inside a step") << "На шаге \"\" произошла ошибка: Нет связи с устройством"
                                                 << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void codes()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, meanings);
        CheckMeanings(code, meanings, kCodeMeanings);
    }

    // The "ends" predicates depend on the last step's error: 5 followed by a step with 3 only
    // mentions 5, and class 2 followed by another step matches nothing. A trailing CRLF still ends
    // with class 2, and "2.3" counts as class 2, but "5.2" is no bare 5 at the end. The register
    // text for 5 counts like the code.
    void batchTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("meanings");
        const QString step = QStringLiteral("На шаге \"Чтение\" произошла ошибка: ");
        QTest::newRow("bare 5") << step + "5" << QStringList{"mentions5", "ends5"};
        QTest::newRow("register text for 5") << step + "Параметр не поддерживается" << QStringList{"mentions5", "ends5"};
        QTest::newRow("5 then a refusal") << step + "5\r\n" + step + "3" << QStringList{"mentions5"};
        QTest::newRow("5 twice") << step + "5\r\n" + step + "5" << QStringList{"mentions5"};
        QTest::newRow("5.2 is no bare 5 at the end") << step + "5.2" << QStringList{"mentions5"};
        QTest::newRow("class 2") << step + "2\r\n" << QStringList{"ends2"};
        QTest::newRow("class 2.3") << step + "2.3" << QStringList{"ends2"};
        QTest::newRow("class 2, then another step") << step + "2\r\n" + step + "3" << QStringList{};
        QTest::newRow("class 20") << step + "20" << QStringList{};
        QTest::newRow("class 3") << step + "3" << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void batchTexts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, meanings);
        CheckMeanings(text, meanings, kTextMeanings);
    }
};

QTEST_GUILESS_MAIN(TestErrorMeaning)
#include "test_error_meaning.moc"
