#pragma once
// A journal reader's progress on standard error.

#include "journals/journal_progress.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstdio>
#include <unistd.h>

// The reader's notices as one line on standard error, once the read has
// taken a second: in place on a terminal, a line a second elsewhere.
class TProgressLine {
public:
    explicit TProgressLine(TJournalProgress& progress) : m_tty(isatty(fileno(stderr)) != 0)
    {
        m_clock.start();
        QObject::connect(&progress, &TJournalProgress::Notice, &progress,
                         [this](int notice, qint64 value) { Take(notice, value); });
    }
    ~TProgressLine()
    {
        if (m_shown && m_tty)
            std::fputs("\n", stderr);
    }

private:
    void Take(int notice, qint64 value)
    {
        if (notice == TJournalProgress::npPercent)
            m_percent = value;
        else
            m_count = value;
        if (m_clock.elapsed() < 1000 || (!m_tty && m_clock.elapsed() - m_last < 1000))
            return;
        m_last = m_clock.elapsed();
        QString text = notice == TJournalProgress::npLogBytes ? QStringLiteral("%1 bytes").arg(m_count)
                                                               : QStringLiteral("%1 read").arg(m_count);
        if (m_percent >= 0)
            text = notice == TJournalProgress::npCount ? QStringLiteral("%1 read, %2%").arg(m_count).arg(m_percent)
                                                        : QStringLiteral("%1%").arg(m_percent);
        const QByteArray line = text.toUtf8();
        std::fprintf(stderr, m_tty ? "\r%s\033[K" : "%s\n", line.constData());
        std::fflush(stderr);
        m_shown = true;
    }

    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_count = 0;
    qint64 m_percent = -1;
    bool m_tty;
    bool m_shown = false;
};
