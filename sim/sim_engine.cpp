#include "sim/sim_engine.h"

#include "protocol/command_args.h"
#include "protocol/exceptions.h"
#include "protocol/frame.h"
#include "protocol/kh_address.h"
#include "protocol/kh_command.h"
#include "protocol/kh_parser.h"
#include "sim/sim_commands.h"
#include "sim/sim_config.h"
#include "sim/sim_journals.h"
#include "sim/sim_module.h"
#include "sim/sim_secure.h"
#include "sim/sim_transfer.h"

#include <mutex>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Room to build in before the finished size is checked against the limit.
constexpr int kBuildNibbles = 4096;

struct TRequestHead {
    TkhAddress Address;
    bool SeqSet = false; // sequence nibble 11
};

// The destination address and the sequence nibble of a checked frame. The
// address is everything between the length header and the first 10 or 11.
std::optional<TRequestHead> ReadHead(const QByteArray& frame)
{
    TBCDLocation r(reinterpret_cast<const quint8*>(frame.constData()), int(frame.size()), 4);
    QList<int> nibbles;
    int seq = 0;
    while (seq == 0) {
        if (r.PastEnd())
            return std::nullopt;
        const int n = r.Next();
        if (n == nbEnd)
            return std::nullopt;
        if (n == nbPlus || n == nbMinus)
            seq = n;
        else
            nibbles << n;
    }
    TRequestHead head;
    head.SeqSet = seq == nbMinus;
    auto number = [&nibbles](int from, int to, int maxDigits, quint64& out) {
        if (to - from < 1 || to - from > maxDigits)
            return false;
        out = 0;
        for (int i = from; i < to; ++i) {
            if (!IsDigitNibble(nibbles[i]))
                return false;
            out = out * 10 + quint64(nibbles[i]);
        }
        return true;
    };
    const int count = int(nibbles.size());
    if (count == 0) {
        head.Address = {TkhAddress::akNone, 0, 0};
    } else if (nibbles == QList<int>{0}) {
        head.Address = TkhAddress::Broadcast();
    } else if (nibbles == QList<int>{0, 0}) {
        head.Address = TkhAddress::BroadcastAnswer();
    } else if (nibbles[0] == 0) {
        const int plus = int(nibbles.indexOf(nbEPlus));
        quint64 n = 0;
        quint64 m = 0;
        if (!number(1, plus < 0 ? count : plus, 10, n))
            return std::nullopt;
        if (plus >= 0 && !number(plus + 1, count, 3, m))
            return std::nullopt;
        head.Address = TkhAddress::DeviceId(n, m);
    } else {
        quint64 n = 0;
        if (!number(0, count, 10, n))
            return std::nullopt;
        head.Address = TkhAddress::Network(n);
    }
    return head;
}

bool ForDevice(const TkhAddress& a, TSimDevice& device)
{
    switch (a.Kind) {
    case TkhAddress::akNone: // a point-to-point link needs no address
    case TkhAddress::akBroadcast:
    case TkhAddress::akBroadcastAnswer:
        return true;
    case TkhAddress::akNetwork:
        return device.NetAddress() != 0 && a.N == device.NetAddress();
    case TkhAddress::akDeviceId:
        return device.Id() > 0 && a.N == quint64(device.Id()) && a.M == 0;
    default:
        return false;
    }
}

// One digit of the body changed into another digit: the frame keeps its
// shape, only the CRC no longer fits. A frame without such a byte gets its
// CRC changed instead.
QByteArray Corrupted(QByteArray frame)
{
    for (qsizetype i = 2; i + 2 < frame.size(); ++i) {
        const auto b = quint8(frame[i]);
        if ((b >> 4) <= 9 && (b & 0x0F) <= 9) {
            frame[i] = char(b ^ 0x01);
            return frame;
        }
    }
    if (!frame.isEmpty())
        frame[frame.size() - 1] = char(quint8(frame.back()) ^ 0xFF);
    return frame;
}

// The frame with the other sequence nibble (and the CRC that goes with it).
QByteArray WithOtherSeq(QByteArray frame)
{
    TBCDLocation r(reinterpret_cast<const quint8*>(frame.constData()), int(frame.size()), 4);
    while (!r.PastEnd()) {
        const int n = r.Next();
        if (n == nbEnd)
            return frame;
        if (n != nbPlus && n != nbMinus)
            continue;
        TBCDLocation w(reinterpret_cast<quint8*>(frame.data()), int(frame.size()), r.NibbleIndex() - 1);
        w.Put(n == nbPlus ? nbMinus : nbPlus);
        const quint16 crc = Crc16Modbus(frame.constData(), frame.size() - 2);
        frame[frame.size() - 2] = char(crc & 0xFF);
        frame[frame.size() - 1] = char(crc >> 8);
        return frame;
    }
    return frame;
}

// A frame that is well formed in every way but its size: a device name far
// longer than any receiver takes.
QByteArray Overlong(const TkhAddress& address, bool seqSet)
{
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmFrame, kBuildNibbles);
    p.WriteAddress(address);
    p.WriteSeq(seqSet);
    p.BeginCommand(19);
    p.AddStringBytes(QByteArray(220, 'K'));
    p.Finish();
    return p.Bytes();
}

// The frame's size once finished: the bytes written, the end nibble (a whole
// byte when it falls into a high nibble) and the CRC. Worked out rather than
// tried with SaveState/Finish/RestoreState, which would leave the builder's
// rollback point on the buffer RestoreState replaces.
int FinishedSize(const TkhParser& p)
{
    const int nibbles = kBuildNibbles - TkhParser::kReserveNibbles - p.Room();
    return nibbles / 2 + 1 + 2;
}

bool ReadsTable(const std::vector<std::unique_ptr<TkhCommand>>& commands)
{
    for (const auto& c : commands)
        if (c->Code() == 6)
            return true;
    return false;
}

bool HasEnvelope(const std::vector<std::unique_ptr<TkhCommand>>& commands)
{
    for (const auto& c : commands)
        if (c->Code() == 99)
            return true;
    return false;
}

} // namespace

TSimAnswer SimErrorAnswer(TkhCommand& command, const QString& code)
{
    TSimAnswer answer(command.Code());
    if (command.Code() == 1 || command.Code() == 2) {
        const TArgPtr arg = command.NextArg();
        if (arg && arg->Kind() == TArgKind::RegAddr)
            answer.Add(TSimArg::OfAddress(static_cast<const TkhRegAddr*>(arg.get())->Addr));
    }
    return answer.Add(TSimArg::OfError(code));
}

TSimEngine::TSimEngine()
{
    m_handlers.insert(1, SimReadRegister);
    m_handlers.insert(2, SimWithPasswordRegister(SimConfigWriteRegister));
    m_handlers.insert(6, SimJournalReadTable); // tables 2, 7, 8; the others as SimReadTable
    m_handlers.insert(19, SimDeviceInfo);
    m_handlers.insert(29, SimSessionStart);
    m_handlers.insert(44, SimEventJournal);
    m_handlers.insert(46, SimDeviceLog);
    m_handlers.insert(43, SimEnterTransferMode);
    m_handlers.insert(64, SimModuleRequest);
}

TSimEngine::TSimEngine(const TSimDeviceState& state) : TSimEngine()
{
    m_device.Assign(state);
}

void TSimEngine::SetHandler(int code, THandler handler)
{
    std::unique_lock lock(m_mutex);
    m_handlers.insert(code, std::move(handler));
}

TSimCounters TSimEngine::Counters() const
{
    std::unique_lock lock(m_mutex);
    return m_counters;
}

void TSimEngine::ResetCounters()
{
    std::unique_lock lock(m_mutex);
    m_counters = TSimCounters();
}

TSimAnswer TSimEngine::Answer(TkhCommand& command, const TSimFaults::TRequestPlan& plan, bool secure, int maxSealed)
{
    if (command.Code() == 99 && !secure) {
        TkhCommand peek = command;
        const TArgPtr first = peek.NextArg();
        const bool setUp = !first || first->Kind() == TArgKind::Missed;
        ++(setUp ? m_counters.SecureSessions : m_counters.SecureRequests);
        if (!setUp && m_faults.SecureSessionsLapse())
            m_device.SetSecureSession(0);
        // The table reads inside count as the request's, as in a plain one.
        std::optional<bool> tablesBusy;
        const auto answerInner = [&](TkhCommand& inner) {
            TSimFaults::TRequestPlan innerPlan = plan;
            if (inner.Code() == 6) {
                if (!tablesBusy)
                    tablesBusy = m_faults.TakeBusyTableRead();
                innerPlan.TablesBusy = *tablesBusy;
            }
            return Answer(inner, innerPlan, true, maxSealed);
        };
        return SimSecureRequest(command, m_device, answerInner, maxSealed, !setUp && m_faults.TakeBrokenSeal());
    }
    // A protected controller still says who it is: that is how one that
    // dials in is told apart from the others.
    const bool refused = !secure && command.Code() != 19 && m_device.Protected();
    if (plan.Protected || refused)
        return SimErrorAnswer(command, QStringLiteral("16"));
    if (plan.Lapse)
        return SimErrorAnswer(command, QStringLiteral("15"));
    if (plan.TablesBusy && command.Code() == 6)
        return SimErrorAnswer(command, QStringLiteral("101"));
    const auto it = m_handlers.constFind(command.Code());
    if (it == m_handlers.cend())
        return SimErrorAnswer(command, QStringLiteral("2"));
    try {
        return (*it)(command, m_device);
    } catch (const EKelvoException&) {
        // An argument of no known kind.
        TSimAnswer answer(command.Code());
        return answer.Add(TSimArg::OfError(kSimBadArgument));
    }
}

TSimReply TSimEngine::Handle(const QByteArray& request)
{
    std::unique_lock lock(m_mutex);
    TSimReply reply;
    m_counters.RequestsReceived++;
    m_counters.BytesIn += request.size();
    m_counters.LastRequest = request;
    if (m_faults.Silent())
        return reply;
    // An echoing adapter sends back whatever it carried, good or bad.
    if (m_faults.Echo())
        reply.Echo = request;
    auto finish = [this, &reply] {
        m_counters.BytesOut += reply.Echo.size() + reply.Wire.size();
        return reply;
    };

    const auto head = CheckFrame(request) == TFrameCheck::Ok ? ReadHead(request) : std::nullopt;
    if (!head) {
        m_counters.RequestsBad++;
        return finish();
    }
    if (!ForDevice(head->Address, m_device)) {
        m_counters.RequestsForOthers++;
        return finish();
    }
    if (SimPassesLineOn(m_device)) {
        m_counters.RequestsPassedOn++;
        return finish();
    }
    const qint32 id = m_device.Id();
    const TkhAddress own = id > 0 ? TkhAddress::DeviceId(quint64(id)) : TkhAddress::BroadcastAnswer();
    // The request just answered, sent again under the same sequence nibble,
    // is a repeat: its answer goes out again and nothing is carried out twice.
    const bool repeat = request == m_previousRequest;
    m_previousRequest = request;
    if (repeat && !m_previousAnswer.isEmpty()) {
        m_counters.RequestsRepeated++;
        reply.Answer = m_previousAnswer;
        PutOnLine(reply, own, m_faults.TakeAnswerPlan());
        return finish();
    }
    m_previousAnswer.clear();

    TkhParser reader;
    reader.Init(request, TkhParser::pmFrame, kBuildNibbles);
    reader.ReadSeq();
    std::vector<std::unique_ptr<TkhCommand>> commands;
    while (auto c = reader.NextCommand())
        commands.push_back(std::move(c));
    const TSimFaults::TRequestPlan plan = m_faults.TakeRequestPlan(ReadsTable(commands));

    const int maxSealed = HasEnvelope(commands) ? SimMaxSealedAnswer(own, head->SeqSet, kMaxAnswerBytes) : 0;

    if (head->Address.Kind == TkhAddress::akBroadcast) {
        for (auto& c : commands) {
            const TSimAnswer a = Answer(*c, plan, false, maxSealed);
            if (a.Commit)
                a.Commit();
        }
        return finish();
    }

    // Taken before the commands are carried out: a fault a command's handler
    // sets belongs to the answers after this one.
    const TSimFaults::TAnswerPlan faults = m_faults.TakeAnswerPlan();
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmFrame, kBuildNibbles);
    p.WriteAddress(own);
    p.WriteSeq(head->SeqSet);
    // As many answers as the frame holds; the tool sends the rest again.
    int written = 0;
    bool mute = false;
    for (auto& c : commands) {
        const TSimAnswer a = Answer(*c, plan, false, maxSealed);
        std::vector<std::function<void()>> commits;
        const TSimPut put = PutSimAnswer(
            p, a, [](const TkhParser& built) { return FinishedSize(built) <= kMaxAnswerBytes; }, commits, written);
        // Carried out before the next command is answered, which may depend on it.
        for (const auto& commit : commits)
            commit();
        if (put == TSimPut::Mute)
            mute = true;
        if (put != TSimPut::Done)
            break;
    }
    if (mute) {
        m_faults.SetSilent(true);
        if (written == 0) {
            m_counters.AnswersDropped++;
            return finish();
        }
    }
    // A controller the request has just sent into transfer mode is silent.
    if (SimSilentNow(m_device)) {
        m_counters.RequestsPassedOn++;
        return finish();
    }
    p.Finish();
    reply.Answer = p.Bytes();
    Q_ASSERT(reply.Answer.size() <= kMaxAnswerBytes);
    m_previousAnswer = reply.Answer;
    PutOnLine(reply, own, faults);
    return finish();
}

void TSimEngine::PutOnLine(TSimReply& reply, const TkhAddress& own, const TSimFaults::TAnswerPlan& faults)
{
    m_counters.LastAnswer = reply.Answer;
    reply.DelayMs = faults.DelayMs;
    if (faults.Drop) {
        reply.Dropped = true;
        m_counters.AnswersDropped++;
        return;
    }
    QByteArray out = faults.WrongSeq ? WithOtherSeq(reply.Answer) : reply.Answer;
    if (faults.Overlong)
        out = Overlong(own, ReadHead(out)->SeqSet);
    else if (faults.Corrupt)
        out = Corrupted(out);
    reply.Wire += faults.Garbage;
    reply.Wire += out;
    m_counters.AnswersSent++;
}
