#pragma once
// What the journal readers share about their requests: sending one with the
// busy controller asked again, and a channel time-out raised for a read.

#include <QString>

class TKelvoCanal;
class TKelvoDriver;

// Sends the request that stands in the exchanger's builder and checks the
// answer. An answer whose code busy() takes is asked again after 200 ms as
// a new request (the next sequence nibble), ten sends in all, then "Команда
// не может быть выполнена в данной ситуации"; any other code fails with its
// text. False when the session lapsed: the
// driver starts a new one and runs the action again.
bool SendJournalRequest(TKelvoDriver& driver, const QString& caption, bool (*busy)(const QString& code));

// The channel's time-out raised for as long as the object lives.
class TRaisedTimeout {
public:
    TRaisedTimeout(TKelvoCanal* channel, int byMs);
    ~TRaisedTimeout();
    TRaisedTimeout(const TRaisedTimeout&) = delete;
    TRaisedTimeout& operator=(const TRaisedTimeout&) = delete;

private:
    TKelvoCanal* m_channel;
    int m_old = 0;
};

