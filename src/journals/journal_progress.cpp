/*
 * Forwards each posted notice as the Notice signal, enum value as int.
 */
#include "journals/journal_progress.h"

void TJournalProgress::Post(TNotice notice, qint64 value)
{
    emit Notice(int(notice), value);
}
