/*
 * Recognises error-code texts and turns them into messages. IsErrorCode finds a dotted number in a
 * text, and BuiltInText matches it against a fixed table keyed by command. TErrorTexts falls back
 * to an INI file with whole-code, class and second-component sections. ErrorText tries these
 * sources in that order.
 */
#include "protocol/error_codes.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace {

// A row applies when the command is listed and the code's leading components equal components in
// order. Any later components are ignored.
struct TBuiltInText {
    std::initializer_list<qint32> commands;
    std::initializer_list<int> components;  // leading components to match
    const char16_t* text;
};

// 1, 2: register read and write; 7: block load; 64: extension-module request;
// 73..75: tank operations.
const TBuiltInText kBuiltInTexts[] = {
    {{1, 2}, {5}, u"Параметр не поддерживается"},
    {{7}, {4, 6}, u"В устройство загружены некорректные, либо неполные данные"},
    {{64}, {4, 2}, u"Устройство занято"},
    {{73, 74, 75}, {3, 5}, u"Неверно указан номер ёмкости"},
    {{73, 74, 75}, {3, 10, 2}, u"Отсутствуют данные о реальном объеме"},
    {{73, 74, 75}, {3, 10, 3}, u"Емкость используется"},
    {{73, 74, 75}, {3, 10, 4}, u"Неверное состоние"},
    {{73, 74, 75}, {3, 10, 5}, u"Недостаточно топлива"},
    {{73, 74, 75}, {3, 10, 6}, u"Память занята"},
    {{73, 74, 75}, {3, 10, 7}, u"Ошибка памяти"},
    {{73, 74, 75}, {3, 10, 8}, u"Смена не открыта"},
    {{73, 74, 75}, {3, 10, 9}, u"Уровень подтоварной жидкости больше максимального"},
    {{73, 74, 75}, {3, 10, 10}, u"Протечка"},
    {{73, 74, 75}, {3, 10, 11}, u"Емкость полна"},
};

const QString kUserCodes = QStringLiteral("UserCodes");
const QString kCodes = QStringLiteral("Codes");
const QString kExCodes = QStringLiteral("ExCodes");

} // namespace

bool IsErrorCode(const QString& text, QString* code)
{
    if (text.contains(QLatin1String("violation"), Qt::CaseInsensitive))
        return false;
    // Shared by all threads: matching a const expression is thread-safe.
    static const QRegularExpression pattern(QStringLiteral("(\\d+)(\\.(\\d+))*"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const bool whole = match.capturedStart() == 0 && match.capturedLength() == text.size();
    const bool dotted = match.capturedLength(2) > 0;
    if (!whole && !dotted)
        return false;
    if (code)
        *code = match.captured();
    return true;
}

QString ExtractCode(const QString& text)
{
    QString code;
    return IsErrorCode(text, &code) ? code : text;
}

QString BuiltInText(qint32 command, const QString& code)
{
    const QStringList parts = code.split(u'.');
    QList<int> components;
    components.reserve(parts.size());
    for (const QString& part : parts) {
        bool ok = false;
        // An empty part, as in "4." or an empty code, fails the conversion, so no built-in text is
        // given.
        components.append(part.toInt(&ok, 10));
        if (!ok)
            return {};
    }
    // Code "5.2" for command 1 matches row {5}. Code "4" for command 7 compares 4,1 with 4,6 and
    // fails.
    const auto component = [&components](qsizetype i) { return i < components.size() ? components.at(i) : 1; };

    for (const TBuiltInText& entry : kBuiltInTexts) {
        if (std::find(entry.commands.begin(), entry.commands.end(), command) == entry.commands.end())
            continue;
        qsizetype i = 0;
        bool matches = true;
        // The first matching row in table order wins.
        for (int wanted : entry.components)
            matches = matches && component(i++) == wanted;
        if (matches)
            return QString::fromUtf16(entry.text);
    }
    return {};
}

bool InClass(const QString& code, const QString& errorClass)
{
    // Appending a dot to both sides makes the prefix test end on a component boundary.
    return (code + u'.').startsWith(errorClass + u'.');
}

bool InClass(const QString& code, int errorClass)
{
    return InClass(code, QString::number(errorClass));
}

TErrorTexts::TErrorTexts(TIniFile file)
    : m_file(std::move(file))
{
}

TErrorTexts TErrorTexts::FromFile(const QString& path)
{
    return TErrorTexts(TIniFile::FromFile(path));
}

QString TErrorTexts::ErrorText(qint32 command, const QString& text) const
{
    QString code;
    // Every table row is keyed by a command, so kUnknownCommand skips the table.
    if (command != kUnknownCommand && IsErrorCode(text, &code)) {
        const QString builtIn = BuiltInText(command, code);
        if (!builtIn.isEmpty())
            return builtIn;
    }
    if (!HasFile())
        return text;

    // A text without a code is itself the lookup key.
    const QString fullCode = ExtractCode(text);
    // An empty value is no entry, as in any INI reader that returns "" for
    // missing keys.
    const QString userText = m_file.ReadString(kUserCodes, fullCode);
    if (!userText.isEmpty())
        return userText;

    // "4.5.2" becomes "4.5.2.", so the class is "4" and the rest is "5.2.". The ExCodes key is
    // then "5". For "4" the rest is empty, so the class text alone comes back.
    QString rest = fullCode;
    if (!rest.endsWith(u'.'))
        rest += u'.';
    const qsizetype classEnd = rest.indexOf(u'.');
    const QString errorClass = rest.left(classEnd);
    rest.remove(0, classEnd + 1);

    const QString classText = m_file.ReadString(kCodes, errorClass);
    if (classText.isEmpty())
        return fullCode;
    const qsizetype secondEnd = rest.indexOf(u'.');
    if (secondEnd < 0)
        return classText;
    const QString exText = m_file.ReadString(kExCodes, rest.left(secondEnd));
    // A missing refinement shows the full code inside the parentheses.
    return classText + u'(' + (exText.isEmpty() ? fullCode : exText) + u')';
}
