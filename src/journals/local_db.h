#pragma once
// The in-memory store the journal readers fill: wallets, fills, events (tank
// measurements are events of type 13) and the controller's own log text.
// Nothing is kept between runs. A reader fills it on the driver thread while
// the window leaves it alone and reads it after the batch, so it has no lock.

#include "journals/event_rec.h"
#include "protocol/value_types.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TKelvoLog;

struct TWalletRec {
    qint32 Code = 0;
    QString Name; // the fuel encoding's name, which nothing fills: empty
    qint32 Position = 0;
    qint32 Reserved = -1;
};

// A fill as the fill reader hands it over, with the widths it read.
struct TFillInput {
    QString Device;
    QString Card;
    QString Card2;
    qint32 RecordNo = 0;
    qint64 FillId = -1;
    qint32 Wallet = 255; // position in the wallet list; 255: none
    QDateTime Moment;
    TCurrency Volume;
    TCurrency Mass{-10000}; // -1: not measured
    TCurrency Totaliser;
    qint32 FillType = 0;
    qint32 HoseAddr = 0;
    qint32 Side = 0;
    qint32 Hose = 0;
    qint32 Fuel = -1;
    qint64 OrderId = 0;
    qint32 Tank = 0;
};

struct TFillRec {
    QString Card;  // up to 40 characters
    QString Card2; // up to 40 characters
    qint32 Wallet = -1; // position in the store's wallet list; -1: none
    QDateTime Moment;
    TCurrency Volume;
    TCurrency Mass; // -1 (raw -10000): none
    TCurrency Totaliser;
    QString Device; // up to 40 characters
    quint8 HoseAddr = 0;
    quint8 Side = 0;
    quint8 Hose = 0;
    quint8 Tank = 0;
    qint32 Fuel = 255; // an 8-bit value; a missing fuel (-1) is kept as 255
    qint32 OrderId = 0; // low half of what was read
    qint32 FillType = 0;
    qint64 FillId = -1;
    qint32 RecordNo = 0;

    bool HasMass() const { return Mass.Raw != -10000; }
};

class TLocalDB {
public:
    using TNotify = std::function<void(TLocalDB&)>;

    static constexpr qint64 kLogSizeLimit = 1048576;
    static constexpr int kFillTextLength = 40;

    // folder: where the diagnostic log ("logs/") and saved device logs
    // ("Dev740Logs/") go; empty means ProgramFolder().
    explicit TLocalDB(const QString& folder = QString());
    ~TLocalDB();
    TLocalDB(const TLocalDB&) = delete;
    TLocalDB& operator=(const TLocalDB&) = delete;

    // Wallets, fills, events and the device log text go; the wallet-255 mark
    // is cleared. Numbers and names stay.
    void Clear();

    // --- what the readers set
    quint32 ControllerNumber = 0;
    qint32 UpdateCounter = 0;
    QString DeviceCaption;
    qint32 StartIndex = 0;
    qint32 NextEventNumber = 0;
    qint64 FirstFillId = -1;
    QString CashName = QStringLiteral("НАЛИЧНЫЕ");
    QString OverfillName = QStringLiteral("ПЕРЕЛИВ");

    // --- wallets
    void AddWallet(qint32 code);
    int WalletCount() const { return int(m_wallets.size()); }
    const TWalletRec* Wallet(int position) const;
    // The first wallet with that code, or none.
    const TWalletRec* FindWallet(qint32 code) const;
    // Adds a wallet for the code unless one exists (event fuels).
    void EnsureWallet(qint32 code);

    // --- fills
    // Stores the fill unless it was made from outside the controller's card
    // system (type 1) and storeExternal is off; says whether it was stored.
    // Throws EKelvoException for a wallet position outside the list other
    // than 255.
    bool AddFill(const TFillInput& fill, bool storeExternal = false);
    int FillCount() const { return int(m_fills.size()); }
    const TFillRec* Fill(int i) const;
    const TWalletRec* WalletOf(const TFillRec& fill) const { return Wallet(fill.Wallet); }
    // A fill without wallet (255) was stored since the last Clear.
    bool Wallet255() const { return m_wallet255; }

    // --- events
    void AddEvent(const TEventRec& event);
    int EventCount() const { return m_events.Count(); }
    const TEventRec* Event(int i) const;

    // --- the controller's own log
    const QByteArray& DevLog() const { return m_devLog; }
    void AppendDevLog(const QByteArray& bytes) { m_devLog += bytes; }
    // Appends the text to Dev740Logs/<controller number>.txt; nothing when the
    // text is empty. False when the file cannot be written.
    bool SaveDevLog() const;
    QString DevLogPath() const;

    // --- notifications, each optional
    TNotify OnFillsRead;
    TNotify OnLevelsRead;
    TNotify OnEventsRead;
    void FireFillsRead();
    void FireLevelsRead();
    void FireEventsRead();

    // --- the diagnostic log; created switched off, writing does nothing then
    TKelvoLog& Log() { return *m_log; }
    void WriteLine(const QString& text);
    // A line preceded by a message line with empty text.
    void WriteMessage(const QString& text);
    // Kind 0: a framed block with the date and time; kind 1: a dashed block;
    // any other kind: the text alone.
    void WriteHeader(int kind, const QString& text);
    bool LogEnabled() const;


private:
    QString m_folder;
    std::unique_ptr<TKelvoLog> m_log;
    QList<TWalletRec> m_wallets;
    QList<TFillRec> m_fills;
    TEventList m_events;
    QByteArray m_devLog;
    bool m_wallet255 = false;
};
