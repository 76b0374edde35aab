/*
 * Carries out table reads and generic command exchanges over one exchanger, all through
 * SendBatched for packing and round trips. ReadTable turns a record list or a streaming TTableRead
 * into add and take callbacks plus a hook that resends a request while the controller answers with
 * an error. SendCmds packs TCmdRec arguments and writes answer values back into them; SendCmd and
 * Ask handle a single command. An error code among an answer's arguments becomes EklvError with
 * the answer's command code; a missing required value or an unparsable one raises EKelvoException.
 */
#include "driver/command_ops.h"

#include "driver/batched_requests.h"
#include "driver/exchanger.h"
#include "driver/running_batch.h"
#include "protocol/command_packing.h"
#include "protocol/error_meaning.h"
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
    // Answers to these codes are stepped over argument by argument instead of being read into the
    // fields.
    static const QSet<int> codes{2, 5, 7, 9, 11, 12, 13, 14, 20, 29, 30, 31, 32, 33, 34, 99, 100};
    return codes.contains(code);
}

} // namespace

int TCommandOps::ReadTable(int table, QList<TTableRec>& recs, const QString& caption, QString& errText)
{
    TTableRead read;
    read.Table = table;
    read.Count = int(recs.size());
    // The list form maps each callback onto recs by index: Make starts from the caller's record
    // and Took writes the filled one back in place.
    read.RecNo = [&recs](int i) { return recs[i].RecNo; };
    read.Make = [&recs](int i) { return recs[i]; };
    read.Took = [&recs](TTableRec& rec, int i) { recs[i] = std::move(rec); };
    return ReadTable(read, caption, errText);
}

int TCommandOps::ReadTable(const TTableRead& read, const QString& caption, QString& errText)
{
    const int table = read.Table;
    // Command 6 with the table number and the record number; a false from any part makes
    // SendBatched roll the command back and send it in the next request.
    const auto add = [&read, table](TkhParser& p, int i) {
        return p.BeginCommand(6) && p.AddInteger(table) && p.AddInteger(read.RecNo(i));
    };
    // A busy controller (101) is asked again after a pause, other errors at
    // once; ten sends in all.
    const auto repeat = [this, &caption] {
        // send counts this request's exchanges: SendBatched made the first, each Renew adds one. A
        // good answer or a lapsed session ends the loop at once, and SendBatched then sees the
        // lapse itself.
        for (int send = 1;; ++send) {
            QString code;
            if (m_x.CheckAnswer(code) || !m_x.Session().Started())
                return;
            if (IsBusyCode(code)) {
                // The batch's error text is cleared on each busy answer, so a request that gets
                // through after waiting leaves no error behind.
                m_x.Batch().SetListError(QString());
                if (send >= kTableSends)
                    throw EKelvoException(QStringLiteral("Команда не может быть выполнена в данной ситуации"));
                QThread::msleep(kBusyPauseMs);
            } else if (send >= kTableSends) {
                return; // read what came
            }
            m_x.Renew(caption);
        }
    };
    const auto take = [&read, table](TkhCommand& cmd, int i) {
        // Each field takes the next answer argument in order; a missing one gets its Default
        // unless Required, and an error code ends the whole read as EklvError.
        TTableRec rec = read.Make(i);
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
            // GetByType may change the type, and the field keeps the type actually read before
            // Took sees it.
            quint8 type = field.ValType;
            if (!cmd.GetByType(type, v))
                throw EKelvoException(
                    QStringLiteral("Ошибка при парсинге значения поля %1 записи %2 таблицы %3").arg(j).arg(i).arg(table));
            field.ValType = type;
            field.Value.SetSingle(v);
        }
        read.Took(rec, i);
        return TTake::Next;
    };
    TBatchProgress progress;
    try {
        // Table reads always go out with address mode 4; NoRoom is turned into an error text like
        // any other EKelvoException failure.
        if (SendBatched(m_x, read.Count, 4, caption, add, take, progress, repeat, read.BetweenRequests) ==
            TBatchEnd::NoRoom)
            throw EKelvoException(NoRoomText());
    } catch (const EKelvoException& e) {
        // The read stops at the failure; the count returned still tells how many records came
        // whole before it.
        errText = e.Message();
    }
    return progress.Answered;
}

bool TCommandOps::SendCmds(QList<TCmdRec>& cmds, const QString& caption, int addrMode)
{
    const auto add = [&cmds](TkhParser& p, int i) { return AddCmdRec(p, cmds[i]); };
    const auto take = [&cmds](TkhCommand& answer, int i) {
        TCmdRec& rec = cmds[i];
        // At least one pass, so even a command without arguments has its first answer argument
        // checked for an error code and stepped over.
        const int fields = std::max<int>(1, int(rec.Args.size()));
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
            // No argument left: an optional field keeps the value that was sent.
            if (!arg) {
                if (field.Required)
                    throw EKelvoException(
                        QStringLiteral("Отсутствует необходимое значение поля %1 команды %2").arg(j).arg(rec.Cmd));
                continue;
            }
            // Missed and register-address arguments are stepped over, and the field keeps what was
            // sent.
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
        return TTake::Next;
    };
    TBatchProgress progress;
    // progress is local, so nothing tells the caller how far a failed send got; the result is
    // false only for NoRoom.
    return SendBatched(m_x, int(cmds.size()), addrMode, caption, add, take, progress) != TBatchEnd::NoRoom;
}

bool TCommandOps::SendCmd(TCmdRec& cmd, const QString& caption, int addrMode)
{
    // A one-item copy goes through SendCmds and is written back, so the caller's record gets the
    // answer's values.
    QList<TCmdRec> one{cmd};
    const bool ok = SendCmds(one, caption, addrMode);
    cmd = one.first();
    return ok;
}

std::unique_ptr<TkhCommand> TCommandOps::Ask(const TCmdRec& cmd, const QString& caption, int addrMode)
{
    TkhParser& p = m_x.BuildRequest(addrMode);
    // Unlike SendCmds, a command that does not fit is raised as an error rather than returned as
    // false.
    if (!AddCmdRec(p, cmd))
        throw EKelvoException(NoRoomText());
    m_x.Exchange(caption);
    auto answer = m_x.Reader().NextCommand();
    if (!answer)
        throw EKelvoException(QStringLiteral("Отсутствует код команды в ответе"));
    // Looked for on a second reader, so that the caller gets every argument.
    m_x.Reader().ResetReader();
    // scan walks all arguments of the first command, and any error code raises EklvError with that
    // command's code; otherwise answer goes back to the caller.
    const auto scan = m_x.Reader().NextCommand();
    while (const TArgPtr arg = scan->NextArg())
        if (arg->Kind() == TArgKind::ErrCode)
            throw EklvError(scan->Code(), static_cast<const TkhErrCode*>(arg.get())->Text());
    return answer;
}
