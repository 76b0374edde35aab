#pragma once
// TActionReadLog: the controller's own log, block by block from an offset,
// into the store's device log text. The window stops it with Abort.

#include "driver/action.h"

class TJournalProgress;
class TLocalDB;

class TActionReadLog : public TAction {
public:
    // start: 0 the whole log; -N the last N KiB; N from N KiB on, at most N
    // blocks. progress, when given, gets the text's length after every block
    // (npLogBytes). save: append the text to the store's device log file.
    TActionReadLog(TLocalDB* db, TJournalProgress* progress, bool save, qint32 start);

    bool callBefore() override;
    bool Execute() override;
    bool callAfter() override;

    // Where a later read would go on.
    qint64 Offset() const { return m_offset; }

private:
    bool ReadBlocks();

    TLocalDB* m_db;
    TJournalProgress* m_progress;
    bool m_save;
    qint32 m_startArg;
    qint64 m_offset = 0;
};
