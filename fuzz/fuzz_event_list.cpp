// What the event page and the fill-state export make of events the
// controller sent: arbitrary answer commands read as events (as command 44
// answers, number and identifier first), then the list's order by every
// column in both directions, the check of repeated and missing numbers, and
// the fill-state pair. The order must stay a permutation of the store, the
// export must take every event to exactly one of its files and hold every
// text the controller can send.
//
// Input: the packet of answer commands.

#include "fuzz_check.h"

#include "journals/event_gaps.h"
#include "journals/event_order.h"
#include "journals/event_types.h"
#include "journals/fill_state_export.h"
#include "journals/local_db.h"
#include "model/html_report.h"
#include "protocol/cp1251.h"
#include "protocol/exceptions.h"
#include "protocol/kh_parser.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int kKeptEvents = 256;

// The lines of a file, a quoted field's line breaks not counted.
int Records(const QByteArray& bytes)
{
    int records = 0;
    bool quoted = false;
    for (const char c : bytes) {
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted)
            ++records;
    }
    FUZZ_CHECK(!quoted);
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray packet(reinterpret_cast<const char*>(data), qsizetype(size));
    // A folder that cannot be written; the store's log is off and never opens.
    static TLocalDB db(QStringLiteral("/proc/kelvo-fuzz"));
    // Emptied now and then, not for every input: emptying frees the store's
    // block of events, and making a new one for every input took most of
    // the run. The checks hold for whatever the store holds.
    if (db.EventCount() >= kKeptEvents)
        db.Clear();

    TkhParser reader;
    reader.Init(packet, TkhParser::pmInner, 600);
    reader.SetPositioned();
    for (qsizetype n = 0; n <= 2 * packet.size(); ++n) {
        auto command = reader.NextCommand();
        if (!command)
            break;
        command->NextArg(); // next number
        qint32 number = 0;
        if (!command->GetIntegerOr(0, number))
            continue;
        TEventRec e;
        try {
            ParseEvent(*command, db, e);
        } catch (const EKelvoException&) {
            continue;
        }
        e.Number = number;
        db.AddEvent(e);
    }

    for (int column = -1; column < TEventOrder::kColumnCount; ++column) {
        for (int second = 0; second < 2; ++second) {
            TEventOrder order;
            order.Click(column);
            if (second)
                order.Click(column);
            order.Apply(db);
            FUZZ_CHECK(order.Count() == db.EventCount());
            std::vector<bool> seen(size_t(db.EventCount()));
            for (int row = 0; row < order.Count(); ++row) {
                const int position = order.Position(row);
                FUZZ_CHECK(position >= 0 && position < db.EventCount() && !seen[size_t(position)]);
                seen[size_t(position)] = true;
            }
            if (column == TEventOrder::ecMoment && !second)
                for (int row = 1; row < order.Count(); ++row)
                    FUZZ_CHECK(db.Event(order.Position(row - 1))->Moment >= db.Event(order.Position(row))->Moment);
        }
    }

    const TEventGaps gaps = FindEventGaps(db);
    FUZZ_CHECK(gaps.Repeats.size() + gaps.Gaps.size() <= db.EventCount());

    TEventOrder order;
    order.Apply(db);
    TFillStateFiles files;
    try {
        files = FillStateBytes(db, order);
    } catch (const EKelvoException&) {
        FUZZ_CHECK(false); // every text came off the wire in code page 1251
    }
    FUZZ_CHECK(Records(files.Csv) - 1 + Records(files.Txt) == db.EventCount());
    for (int i = 0; i < db.EventCount(); ++i) {
        QByteArray bytes;
        FUZZ_CHECK(TryToCp1251(HtmlEscaped(EventInfo(*db.Event(i))), bytes));
        FUZZ_CHECK(!bytes.contains('<') && !bytes.contains('"'));
    }
    return 0;
}
