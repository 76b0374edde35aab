// What the simulated controller answers about its journals: command 44
// (events), command 46 (device log) and the table reads of the fill and event
// journals.

#include "sim/sim_commands.h"
#include "sim/sim_journal_records.h"
#include "sim/sim_journals.h"

#include "protocol/command_args.h"
#include "protocol/cp1251.h"
#include "protocol/kh_command.h"

#include <QSet>
#include <limits>

namespace {

// The engine sends what fits into a frame and the tool asks again from
// there, so answer commands are made only until they surely fill one.
constexpr int kMaxPieces = 40;
constexpr int kFrameNibbles = 2 * 255;

// At most the nibbles an answer command takes: once the sum of these passes
// a frame, the frame is full for sure.
int FewestNibbles(const TSimAnswer& a)
{
    int n = 4; // separator and a two-digit code
    for (const TSimArg& arg : a.Args) {
        switch (arg.Type) {
        case vtDateTime:
            n += 6 * 2;
            break;
        case vtString:
            n += 2 + 5 * (int(arg.Value.toString().size()) / 2);
            break;
        case vtInteger:
        case vtInt64:
            n += 1 + int(QString::number(arg.Value.toLongLong()).size());
            break;
        default:
            n += 1;
        }
    }
    return n;
}

constexpr qint64 kUnlimited = std::numeric_limits<qint64>::max();

// The journals and the faults that apply to one command, taken in one step.
struct TTurn {
    TSimJournalProfile Profile;
    QString BusyCode; // not empty: answer this code
    bool Empty = false;
    qint64 Budget = kUnlimited; // records still to serve before falling silent
};

// Uses up a busy answer or an empty answer when one is due. A command the
// journals turn out not to serve (applies says no) uses up nothing.
TTurn TakeTurn(TSimDevice& device, bool eventCommand,
               const std::function<bool(const TSimJournalProfile&)>& applies = {}, bool* served = nullptr)
{
    return device.WithJournals([&](TSimJournals& j) {
        TTurn t;
        t.Profile = j.Profile;
        if (served)
            *served = !applies || applies(j.Profile);
        if (served && !*served)
            return t;
        TSimJournalFaults& f = j.Faults;
        if (f.Busy > 0) {
            --f.Busy;
            t.BusyCode = f.BusyCode;
        } else if (eventCommand && f.EmptyEventAnswers > 0) {
            --f.EmptyEventAnswers;
            t.Empty = true;
        }
        if (f.BreakAfter >= 0)
            t.Budget = std::max<qint64>(0, f.BreakAfter - f.Served);
        return t;
    });
}

// Counted once the record is in a frame that goes out.
std::function<void()> Served(TSimDevice& device)
{
    return [&device] { device.WithJournals([](TSimJournals& j) { ++j.Faults.Served; }); };
}

TSimArg ArgOf(const TSimValue& v)
{
    return TSimArg::Of(v.Type, v.Value);
}

TSimArg Missed()
{
    return TSimArg::Of(vtSkip, QVariant());
}

enum TNumberArg { naNumber, naMissed, naBad };

TNumberArg NumberArg(TkhCommand& command, qint64& out)
{
    const TArgPtr arg = command.NextArg();
    if (!arg || arg->Kind() == TArgKind::Missed)
        return naMissed;
    return command.GetInt64(arg.get(), out) ? naNumber : naBad;
}

TSimAnswer Pieces(int code, std::vector<TSimAnswer> pieces)
{
    if (pieces.empty())
        return TSimAnswer(code);
    TSimAnswer first = std::move(pieces.front());
    first.More.assign(std::make_move_iterator(pieces.begin() + 1), std::make_move_iterator(pieces.end()));
    return first;
}

struct TFilter {
    int Mode = 0; // 0 none, 1 only the types, 2 all but the types
    QSet<qint64> Types;
    bool Passes(qint32 type) const
    {
        return Mode == 0 || (Mode == 1) == Types.contains(type);
    }
};

bool ReadFilter(TkhCommand& command, TFilter& filter)
{
    qint64 mode = 0;
    const TNumberArg m = NumberArg(command, mode);
    if (m == naMissed)
        return true;
    if (m == naBad || (mode != 1 && mode != 2))
        return false;
    filter.Mode = int(mode);
    for (;;) {
        const TArgPtr arg = command.NextArg();
        if (!arg)
            return true;
        qint64 type = 0;
        if (!command.GetInt64(arg.get(), type))
            return false;
        filter.Types.insert(type);
    }
}

TSimAnswer EventPiece(int code, std::optional<qint64> next, qint64 id, const TSimRecord& event)
{
    TSimAnswer a(code);
    a.Add(next ? TSimArg::Of(vtInteger, qint32(*next)) : Missed());
    a.Add(TSimArg::Of(vtInteger, qint32(id)));
    for (const TSimValue& v : event)
        a.Add(ArgOf(v));
    return a;
}

} // namespace

TSimAnswer SimEventJournal(TkhCommand& command, TSimDevice& device)
{
    const int code = command.Code();
    TSimAnswer answer(code);
    const TTurn turn = TakeTurn(device, true);
    const TSimJournalProfile& p = turn.Profile;
    if (!p.EventCommand)
        return answer.Add(TSimArg::OfError(QStringLiteral("2")));
    if (!turn.BusyCode.isEmpty())
        return answer.Add(TSimArg::OfError(turn.BusyCode));
    if (turn.Empty) {
        answer.Omit = true;
        return answer;
    }

    qint64 start = 0;
    qint64 count = 0;
    const TNumberArg s = NumberArg(command, start);
    const TNumberArg c = NumberArg(command, count);
    TFilter filter;
    if (s == naBad || c == naBad || !ReadFilter(command, filter) ||
        (c == naNumber && (count < 1 || count > kSimMaxEventsAsked)))
        return answer.Add(TSimArg::OfError(kSimBadArgument));

    // A count walks back from the newest (or from start) towards older
    // events; without one the walk goes forward from the oldest.
    const qint64 n = p.Events.Count;
    const bool back = c == naNumber;
    const qint64 step = back ? -1 : 1;
    qint64 pos = s == naMissed ? (back ? n - 1 : 0) : start - p.FirstEventId;
    pos = back ? std::min(pos, n - 1) : std::max<qint64>(pos, 0);
    qint64 wanted = back ? count : kUnlimited;

    std::vector<TSimAnswer> pieces;
    qint64 scanned = 0;
    qint64 served = 0;
    int nibbles = 0;
    while (int(pieces.size()) < kMaxPieces && wanted > 0 && nibbles < kFrameNibbles) {
        if (pos < 0 || pos >= n) {
            pieces.push_back(TSimAnswer(code).Add(Missed()).Add(Missed()).Add(TSimArg::Of(vtInteger, 0)));
            break;
        }
        if (scanned == p.ScanLimit) {
            pieces.push_back(TSimAnswer(code)
                                 .Add(TSimArg::Of(vtInteger, qint32(p.FirstEventId + pos)))
                                 .Add(Missed())
                                 .Add(TSimArg::Of(vtInteger, 1)));
            break;
        }
        ++scanned;
        const qint64 here = pos;
        pos += step;
        const TSimRecord event = SimEventRecord(p, qint32(here));
        if (!filter.Passes(SimEventType(event)))
            continue;
        if (served == turn.Budget) {
            pieces.push_back(TSimAnswer::Muted());
            break;
        }
        std::optional<qint64> next;
        if (p.NextNumbers && pos >= 0 && pos < n)
            next = p.FirstEventId + pos;
        TSimAnswer piece = EventPiece(code, next, p.FirstEventId + here, event);
        nibbles += FewestNibbles(piece);
        piece.Commit = Served(device);
        pieces.push_back(std::move(piece));
        ++served;
        --wanted;
    }
    return Pieces(code, std::move(pieces));
}

TSimAnswer SimDeviceLog(TkhCommand& command, TSimDevice& device)
{
    const int code = command.Code();
    TSimAnswer answer(code);
    qint64 offset = 0;
    if (NumberArg(command, offset) != naNumber)
        return answer.Add(TSimArg::OfError(kSimBadArgument));
    const TTurn turn = TakeTurn(device, false);
    if (!turn.BusyCode.isEmpty())
        return answer.Add(TSimArg::OfError(turn.BusyCode));

    const TSimJournalProfile& p = turn.Profile;
    const qint64 size = SimDevLogSize(p);
    // A negative offset counts from the end of the log.
    qint64 at = offset < 0 ? std::max<qint64>(0, size + offset) : offset;
    std::vector<TSimAnswer> pieces;
    qint64 served = 0;
    int nibbles = 0;
    while (int(pieces.size()) < kMaxPieces && nibbles < kFrameNibbles) {
        if (at >= size) {
            pieces.push_back(TSimAnswer(code).Add(Missed()));
            break;
        }
        if (served == turn.Budget) {
            pieces.push_back(TSimAnswer::Muted());
            break;
        }
        const QByteArray block = SimDevLogBytes(p, at, std::max(1, p.LogBlock));
        TSimAnswer piece(code);
        piece.Add(TSimArg::Of(vtInt64, at)).Add(TSimArg::Of(vtString, FromCp1251(block)));
        nibbles += FewestNibbles(piece);
        piece.Commit = Served(device);
        pieces.push_back(std::move(piece));
        at += block.size();
        ++served;
    }
    return Pieces(code, std::move(pieces));
}

TSimAnswer SimJournalReadTable(TkhCommand& command, TSimDevice& device)
{
    TkhCommand probe = command;
    qint32 table = 0;
    qint32 record = 0;
    if (!probe.GetInteger(table) || !probe.GetInteger(record))
        return SimReadTable(command, device);
    bool journal = false;
    const TTurn turn = TakeTurn(
        device, false,
        [table](const TSimJournalProfile& p) {
            return (table == kSimWalletTable && !p.Wallets.isEmpty()) || (table == kSimFillTable && p.Fills.Count > 0) ||
                   (table == kSimEventTable && p.Events.Count > 0);
        },
        &journal);
    if (!journal)
        return SimReadTable(command, device);
    const TSimJournalProfile& p = turn.Profile;

    TSimAnswer answer(command.Code());
    if (!turn.BusyCode.isEmpty())
        return answer.Add(TSimArg::OfError(turn.BusyCode));
    if (table == kSimWalletTable) {
        if (record < 0 || record >= p.Wallets.size())
            return answer.Add(TSimArg::OfError(kSimNotSupported));
        return answer.Add(TSimArg::Of(vtInteger, p.Wallets[record]));
    }
    const qint32 count = table == kSimFillTable ? p.Fills.Count : p.Events.Count;
    if (record < 0 || record >= count)
        return answer.Add(TSimArg::OfError(kSimNotSupported));
    if (turn.Budget == 0)
        return TSimAnswer::Muted();
    const TSimRecord fields = table == kSimFillTable ? SimFillRecord(p, record) : SimEventRecord(p, record);
    for (const TSimValue& v : fields)
        answer.Add(ArgOf(v));
    answer.Commit = Served(device);
    return answer;
}
