#pragma once
// The event store as the event reader leaves it after reading the last
// 100,000 events of the simulator's usual mix: each event goes through the
// answer's bytes and the parser, as on the wire. Made once per run.

#include "journals/event_types.h"
#include "journals/local_db.h"
#include "protocol/kh_parser.h"
#include "sim/sim_answer.h"
#include "sim/sim_journal_records.h"

#include <QDir>

inline const TLocalDB& SimEventStore(int count)
{
    static TLocalDB* db = [count] {
        auto* store = new TLocalDB(QDir::tempPath());
        TSimJournalProfile profile;
        profile.Wallets = {0, 1, 2};
        profile.Events.Count = count;
        for (qint32 i = 0; i < count; ++i) {
            TSimAnswer answer(6);
            for (const TSimValue& v : SimEventRecord(profile, i))
                answer.Add(TSimArg::Of(v.Type, v.Value));
            TkhParser p;
            p.Init(QByteArray(), TkhParser::pmInner, 600);
            WriteSimAnswer(p, answer);
            p.FinishInner();
            TkhParser reader;
            reader.Init(p.Bytes(), TkhParser::pmInner, 600);
            reader.SetPositioned();
            const auto command = reader.NextCommand();
            TEventRec e;
            ParseEvent(*command, *store, e);
            e.Number = count - i; // read newest first, as the list reads the last N
            store->AddEvent(e);
        }
        return store;
    }();
    return *db;
}
