// The event-record reader over arbitrary answer commands: every command of
// an inner packet is read as an event, as the table method (type first) or
// as command 44 (next number and identifier first), then stored and shown.
//
// Input: one control byte, then the packet. Bit 0 of the control byte reads
// the commands as command 44 answers.

#include "fuzz_check.h"

#include "journals/event_types.h"
#include "journals/journal_text.h"
#include "journals/local_db.h"
#include "protocol/exceptions.h"
#include "protocol/kh_parser.h"

#include <cstdint>

namespace {

void CheckEvent(const TEventRec& e, const TLocalDB& db)
{
    FUZZ_CHECK(UnpackMoment(e.Moment).isValid());
    const TEventType* type = EventType(e.Type);
    if (!type) {
        FUZZ_CHECK(e.Present == 0 && EventInfo(e).isEmpty());
        return;
    }
    const size_t fields = type->Fields.size();
    FUZZ_CHECK(e.FailedField == kNoFailedField || e.FailedField < fields);
    const QString error = EventParseError(e);
    FUZZ_CHECK(error.isEmpty() == (e.FailedField == kNoFailedField));
    // Nothing counts as read at or after the field that failed.
    if (e.FailedField != kNoFailedField)
        FUZZ_CHECK((e.Present >> e.FailedField) == 0);
    for (size_t i = 0; i < fields; ++i) {
        const TEventField& f = type->Fields[i];
        const bool read = (e.Present >> i) & 1;
        if (i < e.FailedField && f.Kind != efSkip && !f.Flagged)
            FUZZ_CHECK(read);
        if (!read)
            continue;
        const size_t slot = size_t(type->Slot[i]);
        if (f.Kind == efCard || f.Kind == efText)
            FUZZ_CHECK(e.Text[slot].size() <= f.Limit || e.Text[slot] == db.CashName);
        else if (f.Kind == efMoment)
            FUZZ_CHECK(UnpackMoment(e.Num[slot]).isValid());
        else if (f.Kind == efSmall)
            FUZZ_CHECK(e.Num[slot] >= 0 && e.Num[slot] <= 255 && (f.Limit == 0 || e.Num[slot] < f.Limit));
    }
    const QString info = EventInfo(e);
    if (!error.isEmpty())
        FUZZ_CHECK(info == error);
    FUZZ_CHECK(!EventTag(e).isEmpty() && !EventName(e).isEmpty());
    EventShortData(e);
    FUZZ_CHECK(EventFieldValues(e).size() <= qsizetype(fields));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool command44 = data[0] & 1;
    const QByteArray packet(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // A folder that cannot be written; the store's log is off and never opens.
    static TLocalDB db(QStringLiteral("/proc/kelvo-fuzz"));
    // Emptied only when a block of events is full: emptying frees the block,
    // and allocating a new one for every input took most of the run. Stored
    // events and wallets do not change how the next input is read.
    if (db.EventCount() >= TEventList::kBlock)
        db.Clear();
    const int walletsBefore = db.WalletCount();
    const int eventsBefore = db.EventCount();

    TkhParser reader;
    reader.Init(packet, TkhParser::pmInner, 600);
    reader.SetPositioned();
    // A packet of n bytes holds at most 2n commands; bounds the walk
    // whatever the reader makes of stray nibbles.
    for (qsizetype n = 0; n <= 2 * packet.size(); ++n) {
        auto command = reader.NextCommand();
        if (!command)
            break;
        if (command44) {
            command->NextArg(); // next number
            command->NextArg(); // identifier
        }
        TEventRec e;
        try {
            ParseEvent(*command, db, e);
        } catch (const EKelvoException& ex) {
            FUZZ_CHECK(ex.Message() == QStringLiteral("Ошибка при чтении событий (тип)") ||
                       ex.Message() == QStringLiteral("Ошибка при чтении событий (дата)"));
            continue;
        }
        CheckEvent(e, db);
        db.AddEvent(e);
    }
    // One fuel field an event at the most, so at most one new wallet.
    FUZZ_CHECK(db.WalletCount() - walletsBefore <= db.EventCount() - eventsBefore);
    return 0;
}
