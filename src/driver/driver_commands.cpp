// Table reads (command 6) and generic commands.

#include "driver/command_packing.h"
#include "driver/kelvo_driver.h"
#include "protocol/exceptions.h"

#include <QSet>
#include <QThread>

namespace {

constexpr int kTableSends = 10;
constexpr int kBusyPauseMs = 200;

// Commands whose answer carries nothing to read back.
bool AnswerCarriesNoValues(int code)
{
    static const QSet<int> codes{2, 5, 7, 9, 11, 12, 13, 14, 20, 29, 30, 31, 32, 33, 34, 99, 100};
    return codes.contains(code);
}

} // namespace

int TKelvoDriver::ReadTable(int table, QList<TTableRec>& recs, const QString& caption, QString& errText)
{
    int done = 0;
    bool stalled = false;
    try {
        while (done < recs.size()) {
            TkhParser& p = BuildRequest(4);
            int added = 0;
            for (int i = done; i < recs.size(); ++i) {
                if (!p.BeginCommand(6) || !p.AddInteger(table) || !p.AddInteger(recs[i].RecNo)) {
                    p.RollbackCommand();
                    break;
                }
                ++added;
            }
            if (added == 0)
                throw EKelvoException(QStringLiteral("Не удалось сформировать пакет - недостаточно места ни для одной команды"));
            Exchange(caption);
            for (int send = 1;; ++send) {
                QString code;
                if (CheckAnswer(code))
                    break;
                if (InClass(code, 101)) {
                    SetListError(QString());
                    if (send >= kTableSends)
                        throw EKelvoException(QStringLiteral("Команда не может быть выполнена в данной ситуации"));
                    QThread::msleep(kBusyPauseMs);
                } else if (send >= kTableSends) {
                    break; // read what came
                }
                SendKept(caption);
            }
            const int before = done;
            while (done < before + added) {
                const auto cmd = m_main.NextCommand();
                if (!cmd)
                    break;
                TTableRec& rec = recs[done];
                for (int j = 0; j < rec.Fields.size(); ++j) {
                    TValue& field = rec.Fields[j];
                    const TArgPtr arg = cmd->PeekArg();
                    if (!arg || arg->Kind() == TArgKind::Missed) {
                        if (field.Required)
                            throw EKelvoException(QStringLiteral("Отсутствует необходимое значение поля %1 записи %2 таблицы %3")
                                                     .arg(j)
                                                     .arg(done)
                                                     .arg(table));
                        cmd->NextArg();
                        field.Value.SetSingle(field.Default);
                        continue;
                    }
                    if (arg->Kind() == TArgKind::ErrCode)
                        throw EklvError(cmd->Code(), static_cast<const TkhErrCode*>(arg.get())->Text());
                    QVariant v;
                    quint8 type = field.ValType;
                    if (!cmd->GetByType(type, v))
                        throw EKelvoException(QStringLiteral("Ошибка при парсинге значения поля %1 записи %2 таблицы %3")
                                                 .arg(j)
                                                 .arg(done)
                                                 .arg(table));
                    field.ValType = type;
                    field.Value.SetSingle(v);
                }
                ++done;
            }
            if (done == before) {
                if (stalled)
                    throw EKelvoException(QStringLiteral("Устройство не ответило ни на одну команду запроса"));
                stalled = true;
            } else {
                stalled = false;
            }
        }
    } catch (const EKelvoException& e) {
        errText = e.Message();
    }
    return done;
}

bool TKelvoDriver::SendCmds(QList<TCmdRec>& cmds, const QString& caption, int addrMode)
{
    int next = 0;
    bool stalled = false;
    while (next < cmds.size()) {
        TkhParser& p = BuildRequest(addrMode);
        int added = 0;
        for (int i = next; i < cmds.size(); ++i) {
            if (!AddCmdRec(p, cmds[i])) {
                p.RollbackCommand();
                break;
            }
            ++added;
        }
        if (added == 0)
            return false;
        Exchange(caption);
        const int before = next;
        while (next < before + added) {
            const auto answer = m_main.NextCommand();
            if (!answer)
                break;
            TCmdRec& rec = cmds[next];
            const int fields = std::max<int>(1, static_cast<int>(rec.Args.size()));
            for (int j = 0; j < fields; ++j) {
                const TArgPtr arg = answer->PeekArg();
                if (arg && arg->Kind() == TArgKind::ErrCode)
                    throw EklvError(answer->Code(), static_cast<const TkhErrCode*>(arg.get())->Text());
                if (rec.Args.isEmpty() || AnswerCarriesNoValues(rec.Cmd)) {
                    answer->NextArg();
                    continue;
                }
                TValue& field = rec.Args[j];
                if (!arg) {
                    if (field.Required)
                        throw EKelvoException(
                            QStringLiteral("Отсутствует необходимое значение поля %1 команды %2").arg(j).arg(rec.Cmd));
                    continue;
                }
                if (arg->Kind() == TArgKind::Missed || arg->Kind() == TArgKind::RegAddr) {
                    answer->NextArg();
                    continue;
                }
                QVariant v;
                quint8 type = field.ValType;
                if (!answer->GetByType(type, v))
                    throw EKelvoException(
                        QStringLiteral("Ошибка при парсинге значения поля %1 команды %2").arg(j).arg(next));
                field.ValType = type;
                field.Value.SetSingle(v);
            }
            ++next;
        }
        if (next == before) {
            if (stalled)
                throw EKelvoException(QStringLiteral("Устройство не ответило ни на одну команду запроса"));
            stalled = true;
        } else {
            stalled = false;
        }
    }
    return true;
}

bool TKelvoDriver::SendCmd(TCmdRec& cmd, const QString& caption, int addrMode)
{
    QList<TCmdRec> one{cmd};
    const bool ok = SendCmds(one, caption, addrMode);
    cmd = one.first();
    return ok;
}
