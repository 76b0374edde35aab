#include "operations/tarir_actions.h"

#include "driver/kelvo_driver.h"
#include "protocol/exceptions.h"
#include "protocol/kh_parser.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint32 kRowsRegister = 685;
constexpr qint32 kStateRegister = 686;
constexpr int kTankField = 16;
constexpr qint32 kWriteRowsCommand = 69;
constexpr qint32 kReadRowsCommand = 70;
// The first arguments of command 69: the table and the fields per row.
constexpr qint32 kTarirTable = 5;
constexpr qint32 kTarirFields = 2;
constexpr int kRowsPerWrite = 3;

const QString kStateCaption = QStringLiteral("Запрос состояния таблицы тарировки");
const QString kCountCaption = QStringLiteral("Запрос кол-ва строк таблицы тарировки");

[[noreturn]] void Fail(const QString& text)
{
    throw EKelvoException(text);
}

TRegAddress TankRegister(qint32 code, qint32 tank)
{
    TRegAddress addr = DefaultRegAddress();
    addr[0] = code;
    addr[kTankField] = tank;
    return addr;
}

// A table register of the tank as a whole number; its error text (a code or
// the controller's status text) ends the action, a code with the text of
// the module's register read.
qint64 ReadTableRegister(TKelvoDriver& d, qint32 code, qint32 tank, quint64 moduleId, const QString& caption)
{
    TRegRec rec(TankRegister(code, tank), vtInteger);
    if (!d.Modules().ModReadReg(rec, moduleId, caption))
        throw EklvError(1, rec.ErrText);
    // Read by its own kind: a number, or the text of what the module did
    // not send.
    bool ok = rec.ValType == vtReal;
    const double value = ok ? rec.Value.Item(0).toDouble(&ok) : 0;
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1e15)
        Fail(QStringLiteral("Модуль не сообщил значение регистра %1").arg(code));
    return qint64(std::floor(value));
}

// An inner request of one command with whole-number arguments and rows.
QByteArray InnerCommand(qint32 code, const QList<qint64>& numbers, const TTarirData& rows = {})
{
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmInner, TModuleOps::kInnerRequestSize);
    bool ok = p.BeginCommand(code);
    for (qint64 n : numbers)
        ok = ok && p.AddInteger(n);
    for (const TTarirPoint& row : rows)
        ok = ok && p.AddInteger(row.Code) && p.AddCurrency(row.Value);
    if (!ok || !p.FinishInner())
        return QByteArray();
    return p.Bytes();
}

// The module's one answer command; its code ends the action.
TCmdRec AnswerOf(QList<TCmdRec> answer)
{
    if (answer.isEmpty())
        Fail(QStringLiteral("Нет данных в ответе"));
    if (!answer[0].ErrText.isEmpty())
        throw EklvError(answer[0].Cmd, answer[0].ErrText);
    return answer[0];
}

bool WholeNumber(const TValue& v, qint64 min, qint64 max, qint64& out)
{
    if (v.ValType != vtReal)
        return false;
    bool ok = false;
    const double d = v.Value.Item(0).toDouble(&ok);
    if (!ok || !std::isfinite(d) || d < double(min) || d > double(max))
        return false;
    out = qint64(std::floor(d));
    return true;
}

} // namespace

int TakeTarirRows(const QList<TValue>& args, TTarirData& table, int next)
{
    qint64 position = 0;
    qint64 step = 0;
    const qint64 count = args.size();
    if (count < 2 || !WholeNumber(args[0], INT32_MIN, INT32_MAX, position) ||
        !WholeNumber(args[1], INT32_MIN, INT32_MAX, step))
        Fail(QStringLiteral("Отсутствуют обязательные поля в ответе"));
    // A row is a code and its value: a step below 2 makes rows overlap or
    // stand still.
    if (step < 2)
        Fail(QStringLiteral("Некорректный шаг строк таблицы тарировки в ответе: %1").arg(step));
    // One past the last argument is an answer without rows.
    if (position < 3 || position > count + 1)
        Fail(QStringLiteral("Позиция первой строки таблицы тарировки вне ответа: %1").arg(position));
    int taken = 0;
    for (qint64 i = position - 1; i < count; i += step) {
        if (next + taken >= table.size())
            Fail(QStringLiteral("В ответе больше строк, чем в таблице тарировки (%1)").arg(table.size()));
        qint64 code = 0;
        bool valueOk = false;
        const double value = i + 1 < count && args[i + 1].ValType == vtReal ? args[i + 1].Value.Item(0).toDouble(&valueOk) : 0;
        if (!WholeNumber(args[i], INT32_MIN, INT32_MAX, code) || !valueOk || !std::isfinite(value) ||
            std::fabs(value) > 9e14)
            Fail(QStringLiteral("Некорректная строка таблицы тарировки в ответе: аргументы %1, %2").arg(i + 1).arg(i + 2));
        table[next + taken] = {qint32(code), TCurrency::FromDouble(value)};
        ++taken;
    }
    return taken;
}

TActionModReadTarirData::TActionModReadTarirData(qint32 tank, const QString& caption, quint64 moduleId)
    : TAction(caption), Tank(tank), ModuleId(moduleId)
{
}

bool TActionModReadTarirData::Execute()
{
    TKelvoDriver& d = *Driver();
    Table.clear();
    if (ReadTableRegister(d, kStateRegister, Tank, ModuleId, kStateCaption) == 0)
        Fail(QStringLiteral("Таблица тарировки находится в режиме записи"));
    const qint64 rows = ReadTableRegister(d, kRowsRegister, Tank, ModuleId, kCountCaption);
    if (rows < 0 || rows > kMaxTarirRows)
        Fail(QStringLiteral("Недопустимое кол-во строк таблицы тарировки: %1").arg(rows));
    TTarirData table(rows);
    int next = 0;
    while (next < table.size()) {
        CheckAbort();
        const QByteArray inner = InnerCommand(kReadRowsCommand, {Tank, next + 1});
        if (inner.isEmpty())
            Fail(QStringLiteral("Не удалось сформировать вложенный запрос"));
        const TCmdRec answer = AnswerOf(d.Modules().ModExchange(inner, ModuleId, QStringLiteral("Чтение тарировочной таблицы")));
        const int taken = TakeTarirRows(answer.Args, table, next);
        // A module that stops sending rows would leave the rest as zeros.
        if (taken == 0)
            Fail(QStringLiteral("Модуль передал не все строки таблицы тарировки: %1 из %2").arg(next).arg(table.size()));
        next += taken;
    }
    Table = table;
    return true;
}

TActionModWriteTarirData::TActionModWriteTarirData(qint32 tank, const QString& caption, const TTarirData& table,
                                                   int nextRow, quint64 moduleId)
    : TAction(caption), Tank(tank), ModuleId(moduleId), Table(table), NextRow(nextRow)
{
}

bool TActionModWriteTarirData::Execute()
{
    TKelvoDriver& d = *Driver();
    const qint64 state = ReadTableRegister(d, kStateRegister, Tank, ModuleId, kStateCaption);
    const qint64 rows = ReadTableRegister(d, kRowsRegister, Tank, ModuleId, kCountCaption);
    if (NextRow < 0 || NextRow > Table.size())
        NextRow = 0;
    // Unless the module is still in write mode with this table's size, the
    // table starts afresh: the row count puts it into write mode.
    if (state != 0 || rows != Table.size()) {
        NextRow = 0;
        TRegRec count(TankRegister(kRowsRegister, Tank), vtInteger, qint32(Table.size()));
        if (!d.Modules().ModWriteReg(count, ModuleId, QStringLiteral("Запись кол-ва строк таблицы тарировки")))
            throw EklvError(2, count.ErrText);
    }
    StartRow = NextRow;
    SortByCode(Table);
    while (NextRow < Table.size()) {
        CheckAbort();
        // Three rows when they fit into the inner request, else fewer.
        int take = int(qMin<qsizetype>(kRowsPerWrite, Table.size() - NextRow));
        QByteArray inner;
        while (take > 0 && (inner = InnerCommand(kWriteRowsCommand, {kTarirTable, kTarirFields, Tank, NextRow + 1},
                                                  Table.mid(NextRow, take)))
                               .isEmpty())
            --take;
        if (take == 0)
            Fail(QStringLiteral("Не удалось сформировать вложенный запрос"));
        AnswerOf(d.Modules().ModExchange(inner, ModuleId, QStringLiteral("Запись тарировочной таблицы")));
        NextRow += take;
    }
    return true;
}
