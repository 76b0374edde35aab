/*
 * Reads the controller's own log with command 46, block after block from a byte offset, and
 * appends each block's bytes to the store while posting the running length. callBefore and Execute
 * clear the store. ReadBlocks sends requests until an answer ends the log or the block limit is
 * reached. callAfter can save the text and log the final offset.
 */
#include "journals/log_reader.h"

#include "driver/batched_requests.h"
#include "driver/kelvo_driver.h"
#include "journals/journal_progress.h"
#include "journals/journal_requests.h"
#include "journals/local_db.h"
#include "protocol/cp1251.h"
#include "protocol/error_meaning.h"
#include "protocol/exceptions.h"

namespace {

constexpr int kLogCommand = 46;

QString BlockNumberError()
{
    return QStringLiteral("Ошибка при чтении лога (номер следующего блока)");
}

} // namespace

TActionReadLog::TActionReadLog(TLocalDB* db, TJournalProgress* progress, bool save, qint32 start)
    : TAction(QStringLiteral("Чтение лога устройства")), m_db(db), m_progress(progress), m_save(save),
      m_startArg(start)
{
}

bool TActionReadLog::callBefore()
{
    m_db->Clear();
    return true;
}

bool TActionReadLog::Execute()
{
    m_db->WriteMessage(QStringLiteral("НАЧАЛО ВЫГРУЗКИ ЛОГОВ УСТРОЙСТВА"));
    // Also when the action runs again after a lapsed session.
    m_db->Clear();
    // The start is in kilobytes: a start of 3 begins at byte 3072.
    m_offset = qint64(m_startArg) * 1024;
    Driver()->LogComment(QStringLiteral("Читаем лог устройства"));
    auto summary = [this] {
        m_db->WriteLine(QStringLiteral("считано %1 байт").arg(m_db->DevLog().size()));
        m_db->WriteLine(QStringLiteral("Новое смещение: %1").arg(m_offset));
        m_db->WriteLine(QStringLiteral("КОНЕЦ ВЫГРУЗКИ ЛОГОВ УСТРОЙСТВА"));
    };
    // The summary is written whether reading ends, lapses or throws, and an exception passes on
    // unchanged.
    try {
        const bool done = ReadBlocks();
        summary();
        return done;
    } catch (...) {
        summary();
        throw;
    }
}

bool TActionReadLog::ReadBlocks()
{
    TKelvoDriver& d = *Driver();
    int blocks = 0;
    int emptyAnswers = 0;
    for (;;) {
        CheckAbort();
        TkhParser& p = d.Exchanger().BuildRequest(4);
        // NoRoomText is thrown when the command or the offset cannot be added.
        if (!p.BeginCommand(kLogCommand) || !p.AddInteger(m_offset))
            throw EKelvoException(NoRoomText());
        d.LogComment(QStringLiteral("Смещение %1").arg(m_offset));
        if (!SendJournalRequest(d, Caption, IsNotReadyCode))
            return false;
        int commands = 0;
        while (auto cmd = d.Exchanger().Reader().NextCommand()) {
            ++commands;
            const TArgPtr first = cmd->NextArg();
            // A command without a first argument, or with a missed one, marks the end of the log.
            if (!first || first->Kind() == TArgKind::Missed)
                return true;
            qint64 at = 0;
            if (!cmd->GetInt64(first.get(), at))
                throw EKelvoException(BlockNumberError());
            const TArgPtr second = cmd->NextArg();
            if (!second || second->Kind() != TArgKind::String)
                throw EKelvoException(QStringLiteral("Ошибка при чтении лога (данные)"));
            const QByteArray& bytes = static_cast<const TkhString*>(second.get())->Bytes;
            CheckAbort();
            // Each block must take the log further, or a controller that
            // keeps sending the same one would be read for ever.
            if (at + bytes.size() <= m_offset)
                throw EKelvoException(BlockNumberError());
            // The offset moves past the block: a block at 2048 with 512 bytes sets it to 2560.
            m_offset = at + bytes.size();
            m_db->AppendDevLog(bytes);
            if (m_progress)
                m_progress->Post(TJournalProgress::npLogBytes, m_db->DevLog().size());
            // A positive start also caps the number of blocks: with a start of 3, reading stops
            // after three blocks.
            if (m_startArg > 0 && ++blocks == m_startArg)
                return true;
        }
        // One answer without commands is tolerated; a second one in a row throws, and any answer
        // that has commands resets the count.
        if (commands == 0 && ++emptyAnswers > 1)
            throw EKelvoException(NoCommandText());
        if (commands > 0)
            emptyAnswers = 0;
    }
}

bool TActionReadLog::callAfter()
{
    if (m_save) {
        // Appends the text to the file for this controller, then logs the offset reached after the
        // last block read.
        m_db->SaveDevLog();
        m_db->WriteLine(QStringLiteral("## StartOffset >> %1, DevUpdateCount >> %2").arg(m_offset).arg(m_db->UpdateCounter));
        m_db->WriteLine(QString());
    }
    return true;
}
