#pragma once
// Misbehaviour on demand. Tests set faults from their own thread while a
// transport answers on another, so everything sits behind one mutex; the
// engine takes what applies to a request or an answer in one step, which also
// uses up the "next N" counts.

#include <QByteArray>
#include <mutex>

class TSimFaults {
public:
    // --- faults of the answer on the line
    // The next n answers go out with one byte changed (the CRC no longer fits).
    void CorruptAnswers(int n);
    // The next n answers are not sent (the request is still carried out).
    void DropAnswers(int n);
    // After n more answers the controller falls silent for good (a link
    // that dies half-way); -1 ends it.
    void SilenceAfter(int n);
    // Every answer waits this long before it is sent; 0 ends the delay.
    void SetDelay(int ms);
    // Every request is sent back before the answer, as an echoing adapter does.
    void SetEcho(bool on);
    // The next answer carries the other sequence nibble.
    void WrongSeqOnce();
    // Every answer carries the other sequence nibble.
    void SetWrongSeqAlways(bool on);
    // These bytes go before every answer; empty ends it.
    void SetGarbage(const QByteArray& bytes);
    // count bytes of a pattern that never starts a frame.
    void SetGarbage(int count);
    // The next n answers are replaced by a well-formed frame of more than 255
    // bytes, which no receiver may accept.
    void OverlongAnswers(int n);

    // --- faults of the controller
    // Every n-th request (counted from now) has each of its commands answered
    // with code 15; 0 ends it.
    void SetSessionLapseEvery(int n);
    // After pass requests (counted from now) the next count requests lapse,
    // then the session holds again.
    void LapseAfter(int pass, int count = 1);
    // The next n requests that read tables answer each table read with 101.
    void BusyTableReads(int n);
    // Every command is answered with code 16.
    void SetProtected(bool on);
    // Nothing is answered and no request is carried out, as when the line is
    // cut; an answer that mutes the controller sets it.
    void SetSilent(bool on);
    bool Silent() const;
    // The next n secure answers carry an inner answer whose CRC does not
    // check once decrypted (the envelope itself is sound).
    void BreakSealedAnswers(int n);
    // Every secure session lapses before a request comes under it (4).
    void SetSecureSessionsLapse(bool on);

    // All faults off.
    void Clear();

    // --- used by the engine
    struct TRequestPlan {
        bool Protected = false;
        bool Lapse = false;
        bool TablesBusy = false;
    };
    // Counts the request for the lapse and uses up one busy table read when
    // the request has one.
    TRequestPlan TakeRequestPlan(bool readsTable);

    struct TAnswerPlan {
        bool Drop = false;
        bool Corrupt = false;
        bool Overlong = false;
        bool WrongSeq = false;
        QByteArray Garbage;
        int DelayMs = 0;
    };
    // A dropped answer uses up only a drop; the other counts wait for an
    // answer that is really sent.
    TAnswerPlan TakeAnswerPlan();

    // Uses up one broken seal.
    bool TakeBrokenSeal();
    // Uses up one busy table read, for a request inside a secure envelope.
    bool TakeBusyTableRead();
    bool SecureSessionsLapse() const;

    bool Echo() const;
    int Delay() const;

private:
    mutable std::mutex m_mutex;
    int m_corrupt = 0;
    int m_drop = 0;
    int m_silenceAfter = -1;
    int m_delayMs = 0;
    bool m_echo = false;
    bool m_wrongSeqOnce = false;
    bool m_wrongSeqAlways = false;
    QByteArray m_garbage;
    int m_overlong = 0;
    int m_lapseEvery = 0;
    int m_lapseCount = 0;
    int m_lapsePass = 0;
    int m_lapseRun = 0;
    int m_busyTables = 0;
    bool m_protected = false;
    bool m_silent = false;
    int m_brokenSeals = 0;
    bool m_secureLapse = false;
};
