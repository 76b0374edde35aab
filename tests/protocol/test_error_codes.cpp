/*
 * Checks how error codes are found in controller texts, matched to a class, and turned into
 * messages. Data rows drive IsErrorCode and ExtractCode, both InClass overloads, BuiltInText and
 * TErrorTexts::ErrorText. The file cases build TErrorTexts from kErrorsIni encoded to cp1251, once
 * in memory through WithFile and once from a file on disk through FromFile. The expected messages
 * show the lookup: built-in texts for known commands beat the file's class texts, a non-empty
 * UserCodes entry replaces the whole message, and otherwise class and refinement texts are joined,
 * or the bare code is shown.
 */
#include "protocol/cp1251.h"
#include "protocol/error_codes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Class 4 has a text X and refinement 5 a text Y; class 5 and 3 are defined
// too, to show where built-in texts win.
const QString kErrorsIni = QStringLiteral(
    "[UserCodes]\r\n"
    "4.7=Нет бумаги\r\n"
    "4.8=\r\n"
    "[Codes]\r\n"
    "4=X\r\n"
    "5=Класс пять из файла\r\n"
    "3=Ёмкость\r\n"
    "[ExCodes]\r\n"
    "5=Y\r\n"
    "10=операция\r\n");

// Builds the texts from the same cp1251 bytes a file on disk would hold, so every
// ErrorTextWithFile row reads the same sections as LoadsFileFromDisk.
TErrorTexts WithFile(const QString& content = kErrorsIni)
{
    return TErrorTexts(TIniFile(ToCp1251(content)));
}

} // namespace

class TestErrorCodes : public QObject {
    Q_OBJECT

private slots:
    void RecognisesCodes_data();
    void RecognisesCodes();
    void ClassTest_data();
    void ClassTest();
    void BuiltInTexts_data();
    void BuiltInTexts();
    void ErrorTextWithFile_data();
    void ErrorTextWithFile();
    void ErrorTextWithoutFile_data();
    void ErrorTextWithoutFile();
    void LoadsFileFromDisk();
};

// A code is a dotted number, or a bare number only when it is the whole text ("5" passes, "5 " and
// "Ошибка 5" do not). Only the first number in a text is looked at: in "шаг 12, код 4.5" the 12 is
// neither dotted nor the whole text, so 4.5 is never reached. Any text with "violation", in any
// case, is no code. A trailing dot is dropped and leading zeros are kept.
void TestErrorCodes::RecognisesCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isCode");
    QTest::addColumn<QString>("code");

    QTest::newRow("class only") << "5" << true << "5";
    QTest::newRow("two parts") << "4.5" << true << "4.5";
    QTest::newRow("three parts") << "3.10.2" << true << "3.10.2";
    QTest::newRow("leading zeros kept") << "007" << true << "007";
    QTest::newRow("dotted inside text") << QStringLiteral("Ошибка 4.5 при записи") << true << "4.5";
    QTest::newRow("trailing dot not part") << "4.5." << true << "4.5";
    QTest::newRow("plain number inside text") << QStringLiteral("Ошибка 5") << false << "";
    QTest::newRow("only first number counts") << QStringLiteral("шаг 12, код 4.5") << false << "";
    QTest::newRow("violation") << "Access violation at address 0045.1234" << false << "";
    QTest::newRow("violation any case") << "4.5 VioLation" << false << "";
    QTest::newRow("no digits") << "SyncErr" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("number with space") << "5 " << false << "";
}

void TestErrorCodes::RecognisesCodes()
{
    QFETCH(QString, text);
    QFETCH(bool, isCode);
    QFETCH(QString, code);

    // The out-pointer call and the plain call must agree. Seeding found with a sentinel makes a
    // match that fails to write the code back visible.
    QString found = QStringLiteral("untouched");
    QCOMPARE(IsErrorCode(text, &found), isCode);
    QCOMPARE(IsErrorCode(text), isCode);
    if (isCode)
        QCOMPARE(found, code);
    // On no match the text comes back whole, so "SyncErr" stays "SyncErr" while "Ошибка 4.5 при
    // записи" gives "4.5".
    QCOMPARE(ExtractCode(text), isCode ? code : text);
}

// The class is the first component compared as a whole number, not as a prefix: "150" is not in
// 15, and "15" is not in 1. An empty code is in no class.
void TestErrorCodes::ClassTest_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("errorClass");
    QTest::addColumn<bool>("inClass");

    QTest::newRow("15 in 15") << "15" << 15 << true;
    QTest::newRow("15.1 in 15") << "15.1" << 15 << true;
    QTest::newRow("15.3.2 in 15") << "15.3.2" << 15 << true;
    QTest::newRow("1 not in 15") << "1" << 15 << false;
    QTest::newRow("150 not in 15") << "150" << 15 << false;
    QTest::newRow("15 not in 1") << "15" << 1 << false;
    QTest::newRow("empty") << "" << 5 << false;
}

void TestErrorCodes::ClassTest()
{
    QFETCH(QString, code);
    QFETCH(int, errorClass);
    QFETCH(bool, inClass);

    // The int and string forms of the class must give the same answer for every row.
    QCOMPARE(InClass(code, errorClass), inClass);
    QCOMPARE(InClass(code, QString::number(errorClass)), inClass);
}

void TestErrorCodes::BuiltInTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    struct TRow {
        QList<int> commands;
        QString code;
        QString text;
    };
    const QString tankNumber = QStringLiteral("Неверно указан номер ёмкости");
    const QList<TRow> rows = {
        {{1, 2}, "5", QStringLiteral("Параметр не поддерживается")},
        {{1, 2}, "5.2", QStringLiteral("Параметр не поддерживается")},
        {{7}, "4.6", QStringLiteral("В устройство загружены некорректные, либо неполные данные")},
        {{7}, "4.6.9", QStringLiteral("В устройство загружены некорректные, либо неполные данные")},
        {{64}, "4.2", QStringLiteral("Устройство занято")},
        {{73, 74, 75}, "3.5", tankNumber},
        {{73, 74, 75}, "3.5.7", tankNumber},
        {{73, 74, 75}, "3.10.2", QStringLiteral("Отсутствуют данные о реальном объеме")},
        {{73, 74, 75}, "3.10.3", QStringLiteral("Емкость используется")},
        {{73, 74, 75}, "3.10.4", QStringLiteral("Неверное состоние")},
        {{73, 74, 75}, "3.10.5", QStringLiteral("Недостаточно топлива")},
        {{73, 74, 75}, "3.10.6", QStringLiteral("Память занята")},
        {{73, 74, 75}, "3.10.7", QStringLiteral("Ошибка памяти")},
        {{73, 74, 75}, "3.10.8", QStringLiteral("Смена не открыта")},
        {{73, 74, 75}, "3.10.9", QStringLiteral("Уровень подтоварной жидкости больше максимального")},
        {{73, 74, 75}, "3.10.10", QStringLiteral("Протечка")},
        {{73, 74, 75}, "3.10.11", QStringLiteral("Емкость полна")},
        {{73, 74, 75}, "3.10.11.4", QStringLiteral("Емкость полна")},
        // No built-in text:
        {{74}, "3.10", ""},  // the missing third component counts as 1
        {{74}, "3.10.1", ""},
        {{75}, "3.10.12", ""},
        {{72, 76, 1, 7, 64}, "3.10.2", ""},
        {{3, 7, 64, 73, kUnknownCommand}, "5", ""},
        {{1}, "4.5", ""},
        {{7}, "4", ""},  // second component counts as 1
        {{7}, "4.2", ""},
        {{64}, "4.6", ""},
        {{1}, "5.x", ""},
        {{1}, "x.5", ""},
        {{1}, "5.", ""},
        {{1}, "", ""},
        {{1}, "99999999999", ""},
    };
    // Expands each entry into one row per command, named "command: code", so row names stay
    // unique.
    for (const TRow& row : rows)
        for (int command : row.commands)
            QTest::addRow("%d: %s", command, qPrintable(row.code)) << command << row.code << row.text;
}

void TestErrorCodes::BuiltInTexts()
{
    QFETCH(int, command);
    QFETCH(QString, code);
    QFETCH(QString, text);

    // An empty string means there is no built-in text for that command and code.
    QCOMPARE(BuiltInText(command, code), text);
}

// Traced against kErrorsIni. For "4.5", class 4 gives "X" and ExCodes 5 gives "Y", making "X(Y)".
// For "4.9" there is no ExCodes 9, so the code itself goes in the parentheses. Only the second
// component picks the refinement, so "4.5.3" is still "X(Y)". With no class entry the bare code is
// shown. A code found inside a text replaces the whole text. For command 74, "3.10" has no
// built-in text and falls to the file as "Ёмкость(операция)".
void TestErrorCodes::ErrorTextWithFile_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const int unknown = kUnknownCommand;
    QTest::newRow("class and refinement") << unknown << "4.5" << "X(Y)";
    QTest::newRow("no refinement entry") << unknown << "4.9" << "X(4.9)";
    QTest::newRow("no refinement, longer code") << unknown << "4.9.3" << "X(4.9.3)";
    QTest::newRow("refinement, longer code") << unknown << "4.5.3" << "X(Y)";
    QTest::newRow("class only") << unknown << "4" << "X";
    QTest::newRow("no class entry") << unknown << "9.1" << "9.1";
    QTest::newRow("user code wins") << unknown << "4.7" << QStringLiteral("Нет бумаги");
    QTest::newRow("empty user code is no entry") << unknown << "4.8" << "X(4.8)";
    QTest::newRow("code inside text") << unknown << QStringLiteral("Ошибка 4.5 при записи") << "X(Y)";
    QTest::newRow("code inside text, no entry") << unknown << QStringLiteral("Ошибка 9.1 при записи") << "9.1";
    QTest::newRow("violation untouched") << unknown << "Access violation at address 0045.1234"
                                         << "Access violation at address 0045.1234";
    QTest::newRow("plain text untouched") << unknown << QStringLiteral("Нет ответа") << QStringLiteral("Нет ответа");
    QTest::newRow("unknown command skips built-in") << unknown << "5" << QStringLiteral("Класс пять из файла");
    QTest::newRow("built-in wins over file") << 1 << "5" << QStringLiteral("Параметр не поддерживается");
    QTest::newRow("built-in for code inside text") << 2 << QStringLiteral("Ошибка 5.2 записи")
                                                   << QStringLiteral("Параметр не поддерживается");
    QTest::newRow("other command uses file") << 3 << "5" << QStringLiteral("Класс пять из файла");
    QTest::newRow("no built-in falls to file") << 74 << "3.10" << QStringLiteral("Ёмкость(операция)");
    QTest::newRow("tank built-in") << 73 << "3.10.2" << QStringLiteral("Отсутствуют данные о реальном объеме");
}

void TestErrorCodes::ErrorTextWithFile()
{
    QFETCH(int, command);
    QFETCH(QString, text);
    QFETCH(QString, message);

    const TErrorTexts texts = WithFile();
    QVERIFY(texts.HasFile());
    QCOMPARE(texts.ErrorText(command, text), message);
}

// Without a file only built-in texts change anything. Every other input comes back exactly as
// given, even a code inside a longer text, which the file case would cut down to the code.
void TestErrorCodes::ErrorTextWithoutFile_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const int unknown = kUnknownCommand;
    QTest::newRow("code") << unknown << "4.5" << "4.5";
    QTest::newRow("text kept whole") << unknown << QStringLiteral("Ошибка 4.5 при записи")
                                     << QStringLiteral("Ошибка 4.5 при записи");
    QTest::newRow("unknown command, no built-in") << unknown << "5" << "5";
    QTest::newRow("built-in") << 1 << "5" << QStringLiteral("Параметр не поддерживается");
    QTest::newRow("module busy") << 64 << "4.2" << QStringLiteral("Устройство занято");
    QTest::newRow("no built-in for 3.10") << 74 << "3.10" << "3.10";
}

void TestErrorCodes::ErrorTextWithoutFile()
{
    QFETCH(int, command);
    QFETCH(QString, text);
    QFETCH(QString, message);

    const TErrorTexts texts;
    QVERIFY(!texts.HasFile());
    QCOMPARE(texts.ErrorText(command, text), message);
    // A file that was never loaded is the same as none.
    QCOMPARE(TErrorTexts(TIniFile()).ErrorText(command, text), message);
}

void TestErrorCodes::LoadsFileFromDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Errors.ini");

    // A path with no file behind it gives no file, so texts are kept whole.
    const TErrorTexts missing = TErrorTexts::FromFile(path);
    QVERIFY(!missing.HasFile());
    QCOMPARE(missing.ErrorText(kUnknownCommand, QStringLiteral("Ошибка 4.5")), QStringLiteral("Ошибка 4.5"));

    QFile file(path);
    // The Cyrillic expected texts below match only if FromFile reads these bytes as cp1251.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ToCp1251(kErrorsIni));
    file.close();
    // Read from disk, the file gives the same answers as the in-memory WithFile texts.
    const TErrorTexts present = TErrorTexts::FromFile(path);
    QVERIFY(present.HasFile());
    QCOMPARE(present.ErrorText(kUnknownCommand, "4.5"), QStringLiteral("X(Y)"));
    QCOMPARE(present.ErrorText(kUnknownCommand, "3.10"), QStringLiteral("Ёмкость(операция)"));

    // An empty file is a file: a code inside a text is shown bare.
    QVERIFY(QFile(path).resize(0));
    const TErrorTexts empty = TErrorTexts::FromFile(path);
    QVERIFY(empty.HasFile());
    QCOMPARE(empty.ErrorText(kUnknownCommand, QStringLiteral("Ошибка 4.5 при записи")), QStringLiteral("4.5"));
}

QTEST_GUILESS_MAIN(TestErrorCodes)
#include "test_error_codes.moc"
