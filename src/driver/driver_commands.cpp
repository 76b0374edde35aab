// Table reads (command 6) and generic commands.

#include "driver/command_packing.h"
#include "driver/kelvo_driver.h"
#include "protocol/exceptions.h"

#include <QSet>
#include <QThread>

namespace {

// Sends per request in the resend hook, the first exchange included.
constexpr int kTableSends = 10;
constexpr int kBusyPauseMs = 200;

// Commands whose answer carries nothing to read back.
bool AnswerCarriesNoValues(int code)
{
    // Answers to these command codes are stepped over argument by argument, not read into fields.
    static const QSet<int> codes{2, 5, 7, 9, 11, 12, 13, 14, 20, 29, 30, 31, 32, 33, 34, 99, 100};
    return codes.contains(code);
}

} // namespace

int TKelvoDriver::ReadTable(int table, QList<TTableRec>& recs, const QString& caption, QString& errText)
{
    // Command 6 with the table number and record number; a false from any part makes SendBatched
    // roll the command back and send the record in the next request.
    const auto add = [&recs, table](TkhParser& p, int i) {
        return p.BeginCommand(6) && p.AddInteger(table) && p.AddInteger(recs[i].RecNo);
    };
    // A busy controller (101) is asked again after a pause, other errors at
    // once; ten sends in all.
    const auto repeat = [this, &caption] {
        // send counts the current request's exchanges: SendBatched made the first, each SendKept
        // adds one.
        for (int send = 1;; ++send) {
            QString code;
            if (CheckAnswer(code))
                return;
            // On a busy answer the batch's error text is cleared and the request goes out again
            // after 200 ms; the tenth busy answer ends the read with an error.
            if (InClass(code, 101)) {
                SetListError(QString());
                if (send >= kTableSends)
                    throw EKelvoException(QStringLiteral("Команда не может быть выполнена в данной ситуации"));
                QThread::msleep(kBusyPauseMs);
            } else if (send >= kTableSends) {
                // Other errors are resent until the tenth send, then the answer is read as it
                // came, so take raises the error code it holds.
                return; // read what came
            }
            SendKept(caption);
        }
    };
    const auto take = [&recs, table](TkhCommand& cmd, int i) {
        // Fields are filled in place in the caller's list, each from the next answer argument; a
        // missing optional field gets its Default.
        TTableRec& rec = recs[i];
        for (int j = 0; j < rec.Fields.size(); ++j) {
            TValue& field = rec.Fields[j];
            const TArgPtr arg = cmd.PeekArg();
            if (!arg || arg->Kind() == TArgKind::Missed) {
                if (field.Required)
                    throw EKelvoException(
                        QStringLiteral("Отсутствует необходимое значение поля %1 записи %2 таблицы %3").arg(j).arg(i).arg(table));
                cmd.NextArg();
                field.Value.SetSingle(field.Default);
                continue;
            }
            if (arg->Kind() == TArgKind::ErrCode)
                throw EklvError(cmd.Code(), static_cast<const TkhErrCode*>(arg.get())->Text());
            QVariant v;
            // GetByType may adjust the type, and the field keeps the adjusted one.
            quint8 type = field.ValType;
            if (!cmd.GetByType(type, v))
                throw EKelvoException(
                    QStringLiteral("Ошибка при парсинге значения поля %1 записи %2 таблицы %3").arg(j).arg(i).arg(table));
            field.ValType = type;
            field.Value.SetSingle(v);
        }
        return tkNext;
    };
    // done is shared with SendBatched and still holds the records answered before a failure: 7 of
    // 20 when record 8's answer lacks a required field.
    int done = 0;
    try {
        // Table reads always go out with address mode 4.
        if (SendBatched(static_cast<int>(recs.size()), 4, caption, add, take, done, repeat) == beNoRoom)
            throw EKelvoException(QStringLiteral("Не удалось сформировать пакет - недостаточно места ни для одной команды"));
    } catch (const EKelvoException& e) {
        // EKelvoException failures, NoRoom among them, become errText; the records already read
        // stay filled.
        errText = e.Message();
    }
    return done;
}

bool TKelvoDriver::SendCmds(QList<TCmdRec>& cmds, const QString& caption, int addrMode)
{
    const auto add = [&cmds](TkhParser& p, int i) { return AddCmdRec(p, cmds[i]); };
    const auto take = [&cmds](TkhCommand& answer, int i) {
        TCmdRec& rec = cmds[i];
        // At least one pass, so even a command without arguments has its answer checked for an
        // error code.
        const int fields = std::max<int>(1, static_cast<int>(rec.Args.size()));
        for (int j = 0; j < fields; ++j) {
            const TArgPtr arg = answer.PeekArg();
            if (arg && arg->Kind() == TArgKind::ErrCode)
                throw EklvError(answer.Code(), static_cast<const TkhErrCode*>(arg.get())->Text());
            // For a command without arguments, or one whose answer carries no values, each
            // argument is stepped over unread.
            if (rec.Args.isEmpty() || AnswerCarriesNoValues(rec.Cmd)) {
                answer.NextArg();
                continue;
            }
            TValue& field = rec.Args[j];
            // An optional field with no argument left keeps the value that was sent.
            if (!arg) {
                if (field.Required)
                    throw EKelvoException(
                        QStringLiteral("Отсутствует необходимое значение поля %1 команды %2").arg(j).arg(rec.Cmd));
                continue;
            }
            // Missed and register-address arguments are passed over, leaving the sent value in the
            // field.
            if (arg->Kind() == TArgKind::Missed || arg->Kind() == TArgKind::RegAddr) {
                answer.NextArg();
                continue;
            }
            QVariant v;
            quint8 type = field.ValType;
            if (!answer.GetByType(type, v))
                throw EKelvoException(QStringLiteral("Ошибка при парсинге значения поля %1 команды %2").arg(j).arg(i));
            field.ValType = type;
            field.Value.SetSingle(v);
        }
        return tkNext;
    };
    int done = 0;
    // done is local, so the caller gets no count; the result is false only when the first command
    // does not fit.
    return SendBatched(static_cast<int>(cmds.size()), addrMode, caption, add, take, done) != beNoRoom;
}

bool TKelvoDriver::SendCmd(TCmdRec& cmd, const QString& caption, int addrMode)
{
    // A one-item copy goes through SendCmds and is written back with the answer's values.
    QList<TCmdRec> one{cmd};
    const bool ok = SendCmds(one, caption, addrMode);
    cmd = one.first();
    return ok;
}
