#pragma once
// TActionRead: the fill journal from its first record on, with the wallets,
// into the store. The controller's registers say whether the journal works
// and how long it is; records come in runs of table reads, each stored as it
// arrives, so that a read that breaks keeps what it got.

#include "driver/action.h"
#include "protocol/exceptions.h"

class TLocalDB;
class TJournalProgress;

// A failure the reader knows by name.
class EKnownException : public EKelvoException {
public:
    using EKelvoException::EKelvoException;
};

class TActionRead : public TAction {
public:
    // progress, when given, gets the fills read so far (npCount) and the
    // share of the journal (npPercent).
    explicit TActionRead(TLocalDB* db, TJournalProgress* progress = nullptr);

    bool callBefore() override;
    bool Execute() override;
    bool callAfter() override;

    // The warning added to the batch's error text (without its marks).
    const QString& ResultText() const { return m_result; }

    // Where the identifier correction is read from; empty: fix.ini beside
    // the program or in the data folder.
    QString FixIni;

private:
    struct TPreliminary;
    TPreliminary ReadPreliminary();
    void ReadWallets(qint32 count);
    void ReadFills(qint32 start, qint32 count, const QString& device, bool withIds);

    TLocalDB* m_db;
    TJournalProgress* m_progress;
    // "База не в рабочем режиме. " while the journal is not in working mode.
    QString m_notWorking;
    QString m_result;
};
