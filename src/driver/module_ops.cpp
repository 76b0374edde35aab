/*
 * Sends register reads, register writes and prepared inner requests to an extension module by
 * wrapping them in controller command 64. InnerRequest builds the inner packet. Forward sends it
 * with the module id, then polls with a bare command 64 until the status leaves 1 or the channel's
 * timeout runs out, and ReadStatus pulls out the status and, at status 4, the inner answer.
 * TModAnswer carries the inner answer, the controller's error code or a status text. ModReadReg
 * and ModWriteReg put failures into the record's ErrText through Failed, while ModExchange raises
 * them. TInnerReader parses the inner answer and checks its first command.
 */
#include "driver/module_ops.h"

#include "channels/kelvo_canal.h"
#include "driver/exchanger.h"
#include "protocol/exceptions.h"
#include "protocol/kh_parser.h"

#include <QDeadlineTimer>
#include <QThread>
#include <functional>

namespace {

constexpr int kModuleCommand = 64;
// Statuses of command 64's answer: 1 keeps Forward polling, 4 brings the inner answer, and any
// other value ends it with ModuleStatusText.
constexpr qint32 kPending = 1;
constexpr qint32 kAnswered = 4;
// A read starts with this in place of a value: what the module did not send.
const QString kNoValue = QStringLiteral("<нет значения>");

// Declared noreturn, so callers need no return statement after a call.
[[noreturn]] void Fail(const QString& text)
{
    throw EKelvoException(text);
}

// The inner request closed; "Не удалось сформировать вложенный запрос" when
// its command does not fit.
QByteArray InnerRequest(const std::function<bool(TkhParser&)>& add)
{
    TkhParser p;
    // The builder's size caps the inner request, so a register address or values that do not fit
    // make add or FinishInner fail, and the request is raised as unbuildable.
    p.Init(QByteArray(), TkhParser::pmInner, TModuleOps::kInnerRequestSize);
    if (!add(p) || !p.FinishInner())
        Fail(QStringLiteral("Не удалось сформировать вложенный запрос"));
    return p.Bytes();
}

// The inner answer's first command, checked against the request's code.
struct TInnerReader {
    TkhParser Parser;
    std::unique_ptr<TkhCommand> First;

    TInnerReader(const QByteArray& inner, int code)
    {
        Parser.Init(inner, TkhParser::pmInner, TModuleOps::kInnerAnswerSize);
        Parser.SetPositioned();
        // A missing first command fails with the same text as a wrong code.
        First = Parser.NextCommand();
        if (!First || First->Code() != code)
            Fail(QStringLiteral("Ответ не на ту команду"));
    }
};

// The caller must have checked that the argument's Kind is ErrCode, since the cast relies on it.
QString ErrCodeText(const TKhCommandArg* arg)
{
    return static_cast<const TkhErrCode*>(arg)->Text();
}

} // namespace

// Status 4 is success and has no entry, so asking for it gives the unknown-status text; for
// example 3 gives "МР не ответил".
QString ModuleStatusText(qint32 status)
{
    switch (status) {
    case 0:
        return QStringLiteral("сброс");
    case 1:
        return QStringLiteral("идет передача запроса");
    case 2:
        return QStringLiteral("отсутствует МР с таким ID");
    case 3:
        return QStringLiteral("МР не ответил");
    case 5:
        return QStringLiteral("МР не поддерживает режима настройки");
    default:
        return QStringLiteral("Неизвестный статус %1").arg(status);
    }
}

bool TModuleOps::ReadStatus(TModAnswer& answer)
{
    // A controller error code goes into answer.Code, and Forward then returns an answer whose Ok()
    // is false.
    if (!m_x.CheckAnswer(answer.Code))
        return false;
    const auto cmd = m_x.Reader().NextCommand();
    if (!cmd)
        Fail(QStringLiteral("Отсутствует код команды в ответе"));
    if (cmd->Code() != kModuleCommand)
        Fail(QStringLiteral("Ответ не на ту команду"));
    if (!cmd->GetInteger(answer.Status))
        Fail(QStringLiteral("Отсутствует поле \"Статус\""));
    // Inner is filled only at status 4; at any other status it stays as it was.
    if (answer.Status == kAnswered) {
        const TArgPtr arg = cmd->NextArg();
        if (!arg || arg->Kind() != TArgKind::String)
            Fail(QStringLiteral("Отсутствуют вложенные данные в ответе"));
        answer.Inner = static_cast<const TkhString*>(arg.get())->Bytes;
    }
    return true;
}

TModuleOps::TModAnswer TModuleOps::Forward(const QByteArray& inner, quint64 moduleId, int addrMode,
                                           const QString& caption)
{
    TkhParser& p = m_x.BuildRequest(addrMode);
    if (!p.BeginCommand(kModuleCommand) || !p.AddInteger(qint64(moduleId)) || !p.AddStringBytes(inner))
        Fail(QStringLiteral("Не удалось сформировать запрос"));
    m_x.Exchange(caption);
    TModAnswer answer;
    if (!ReadStatus(answer))
        return answer;
    // The module answers later: poll, with a pause, for as long as the
    // channel waits for an answer of its own.
    const int bound = m_x.Channel() ? m_x.Channel()->Timeout() : TKelvoCanal::kDefaultTimeout;
    const QDeadlineTimer deadline(bound);
    while (answer.Status == kPending) {
        // The deadline is checked before each pause, so an expired wait ends still at status 1
        // with status 1's text.
        if (deadline.hasExpired()) {
            answer.Failure = ModuleStatusText(kPending);
            return answer;
        }
        QThread::msleep(kPollPauseMs);
        // A poll carries command 64 with no module id and no inner request.
        TkhParser& poll = m_x.BuildRequest(addrMode);
        if (!poll.BeginCommand(kModuleCommand))
            Fail(QStringLiteral("Не удалось сформировать запрос статуса"));
        m_x.Exchange(caption);
        if (!ReadStatus(answer))
            return answer;
    }
    // Statuses 0, 2, 3, 5 and unknown ones end the request with their text and no inner answer.
    if (answer.Status != kAnswered)
        answer.Failure = ModuleStatusText(answer.Status);
    return answer;
}

bool TModuleOps::Failed(const TModAnswer& answer, TRegRec& rec)
{
    // The controller's code takes precedence over the status text. Failed always returns false so
    // that callers can return its result directly.
    rec.ErrText = answer.Code.isEmpty() ? answer.Failure : answer.Code;
    return false;
}

bool TModuleOps::ModReadReg(TRegRec& rec, quint64 moduleId, const QString& caption)
{
    const QByteArray inner = InnerRequest([&rec](TkhParser& p) { return p.BeginCommand(1) && p.AddRegAddr(rec.Addr); });
    // The placeholder is set before the exchange, so any failure, and an answer with no readable
    // value, leaves "<нет значения>" as a string in the record.
    rec.Value.SetSingle(kNoValue);
    rec.ValType = vtString;
    const TModAnswer answer = Forward(inner, moduleId, rec.AddrMode, caption);
    if (!answer.Ok())
        return Failed(answer, rec);
    // A wrong or missing inner command raises instead of being written into ErrText.
    TInnerReader r(answer.Inner, 1);
    const TArgPtr addr = r.First->NextArg();
    if (!addr || addr->Kind() != TArgKind::RegAddr)
        Fail(QStringLiteral("Не указан адрес запрошенного регистра в ответе"));
    // The argument after the address is only peeked: an error code there is the module's refusal,
    // passed on as its bare text.
    const TArgPtr first = r.First->PeekArg();
    if (first && first->Kind() == TArgKind::ErrCode) {
        rec.ErrText = ErrCodeText(first.get());
        return false;
    }
    // The first readable value replaces the placeholder and sets ValType, and later ones are
    // appended. The loop stops at the first argument GetAny cannot read.
    for (bool firstValue = true;; firstValue = false) {
        QVariant v;
        quint8 type = vtAnswerType;
        if (!r.First->GetAny(v, type))
            break;
        if (firstValue) {
            rec.Value.SetSingle(v);
            rec.ValType = type;
        } else {
            rec.Value.Append(v);
        }
    }
    return true;
}

bool TModuleOps::ModWriteReg(TRegRec& rec, quint64 moduleId, const QString& caption)
{
    // Inner command 2 carries the address and then every value under ValType. Any value that does
    // not fit makes InnerRequest raise.
    const QByteArray inner = InnerRequest([&rec](TkhParser& p) {
        if (!p.BeginCommand(2) || !p.AddRegAddr(rec.Addr))
            return false;
        for (const QVariant& v : rec.Value.Items())
            if (!p.AddValue(v, rec.ValType))
                return false;
        return true;
    });
    const TModAnswer answer = Forward(inner, moduleId, rec.AddrMode, caption);
    if (!answer.Ok())
        return Failed(answer, rec);
    TInnerReader r(answer.Inner, 2);
    // The address is skipped without being checked.
    r.First->NextArg(); // the register's address
    const TArgPtr code = r.First->NextArg();
    if (code && code->Kind() == TArgKind::ErrCode) {
        // Unlike a read, the module's code is wrapped by ErrorText as the message of command 2.
        rec.ErrText = m_x.ErrorText(2, ErrCodeText(code.get()));
        return false;
    }
    return true;
}

QList<TCmdRec> TModuleOps::ModExchange(const QByteArray& inner, quint64 moduleId, const QString& caption, int addrMode)
{
    const TModAnswer answer = Forward(inner, moduleId, addrMode, caption);
    // A code of the controller's ends the request as in every generic command.
    if (!answer.Code.isEmpty())
        throw EklvError(kModuleCommand, answer.Code);
    if (!answer.Failure.isEmpty())
        Fail(answer.Failure);
    // The whole answer is read with the larger answer size, at most kMaxInnerCommands (100)
    // commands.
    TkhParser r;
    r.Init(answer.Inner, TkhParser::pmInner, kInnerAnswerSize);
    r.SetPositioned();
    QList<TCmdRec> out;
    while (out.size() < kMaxInnerCommands) {
        const auto cmd = r.NextCommand();
        if (!cmd)
            break;
        TCmdRec rec(cmd->Code());
        while (const TArgPtr arg = cmd->NextArg()) {
            // An error code is not added to Args, and when a command holds several, the last one
            // stays in ErrText.
            if (arg->Kind() == TArgKind::ErrCode) {
                rec.ErrText = ErrCodeText(arg.get());
                continue;
            }
            TValue value(vtAnswerType, false);
            QVariant v;
            quint8 type = vtAnswerType;
            // Register addresses keep their address. Other unreadable arguments still take a slot
            // as vtSkip, so each argument's position in Args matches its place in the answer.
            if (arg->Kind() == TArgKind::RegAddr) {
                value.ValType = vtRegAddr;
                value.Addr = static_cast<const TkhRegAddr*>(arg.get())->Addr;
            } else if (cmd->GetAny(arg.get(), v, type)) {
                value.ValType = type;
                value.Value.SetSingle(v);
            } else {
                value.ValType = vtSkip;
            }
            rec.Args.append(value);
        }
        out.append(rec);
    }
    return out;
}
