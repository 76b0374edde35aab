/*
 * Keeps the process-wide display list of exchange lines and formats data lines for it. Every
 * writer goes through Append, which stores the line, tracks the widest one and trims the oldest
 * under the mutex, then signals outside it; readers copy under the same mutex. Lines are numbered
 * from the last clearing, with m_dropped the number of the oldest kept, so an index stays valid
 * while its line is kept.
 */
#include "trace/exchange_view.h"

#include "trace/shown_hex.h"

#include <mutex>

QString SpacedHex(const QByteArray& bytes)
{
    QString s = ShownHexDigits(bytes);
    // The order matters: a C0 becomes " C0  " only after C got its blank.
    s.replace(QLatin1String("A"), QLatin1String(" A"));
    s.replace(QLatin1String("B"), QLatin1String(" B"));
    s.replace(QLatin1String("C"), QLatin1String(" C"));
    s.replace(QLatin1String("C0"), QLatin1String("C0  "));
    // The first four characters are the two length bytes (only D and digits):
    // set them apart from the body.
    if (s.size() >= 4)
        s.insert(4, QLatin1Char(' '));
    // Position 4 above is still the end of the length bytes because A, B and C never occur in
    // them. D is spaced only after the insert, since spacing it first would shift that position.
    s.replace(QLatin1String("D"), QLatin1String(" D "));
    return s.trimmed();
}

TExchangeView& TExchangeView::Instance()
{
    static TExchangeView view;
    return view;
}

void TExchangeView::Append(const QString& line)
{
    {
        std::unique_lock lock(m_mutex);
        m_lines.append(line);
        if (line.size() > m_maxLength)
            m_maxLength = int(line.size());
        Trim();
    }
    // Emitted after the lock is released: a slot run directly may call ViewLine or ViewLinesFrom,
    // which lock the same non-recursive mutex.
    emit linesAdded();
}

void TExchangeView::AddViewLine(const QString& prefix, const QByteArray& bytes, const QString& comment)
{
    if (!comment.isEmpty()) {
        Append(prefix + QLatin1Char(' ') + comment);
        return;
    }
    QDateTime now;
    {
        std::unique_lock lock(m_mutex);
        // The clock is read under the lock because SetClock may replace it from another thread.
        now = m_clock ? m_clock() : QDateTime::currentDateTime();
    }
    // Formatted by hand: the driver adds a line with every request and
    // answer, and the format parser of QTime::toString cost more than the rest.
    const QTime t = now.time();
    Append(QString::asprintf("%.2d:%.2d:%.2d:%.3d ", t.hour(), t.minute(), t.second(), t.msec()) + prefix +
           QLatin1Char(' ') + SpacedHex(bytes));
}

void TExchangeView::AddEmptyViewLine()
{
    Append(QString());
}

void TExchangeView::ClearView()
{
    {
        std::unique_lock lock(m_mutex);
        m_lines.clear();
        m_dropped = 0;
        m_maxLength = 0;
    }
    emit cleared();
}

QStringList TExchangeView::ViewLines() const
{
    std::unique_lock lock(m_mutex);
    return m_lines;
}

int TExchangeView::ViewLineCount() const
{
    std::unique_lock lock(m_mutex);
    return m_dropped + int(m_lines.size());
}

int TExchangeView::ViewFirstLine() const
{
    std::unique_lock lock(m_mutex);
    return m_dropped;
}

QString TExchangeView::ViewLine(int index) const
{
    std::unique_lock lock(m_mutex);
    // With at most 3 lines kept and 5 added, m_dropped is 2 and indices 2 to 4 are present;
    // ViewLine(1) and ViewLine(5) give an empty text.
    const qsizetype at = qsizetype(index) - m_dropped;
    return at >= 0 && at < m_lines.size() ? m_lines[at] : QString();
}

QStringList TExchangeView::ViewLinesFrom(int index) const
{
    std::unique_lock lock(m_mutex);
    // An index older than the oldest kept line returns every kept line.
    const qsizetype at = qMax(0, index - m_dropped);
    if (at >= m_lines.size())
        return {};
    return m_lines.mid(at);
}

void TExchangeView::SetMaxViewLines(int count)
{
    std::unique_lock lock(m_mutex);
    // At least one line is always kept, and lowering the limit trims at once.
    m_maxLines = qMax(1, count);
    Trim();
}

void TExchangeView::Trim()
{
    const qsizetype excess = m_lines.size() - m_maxLines;
    if (excess <= 0)
        return;
    m_lines.remove(0, excess);
    m_dropped += int(excess);
}

int TExchangeView::ViewMaxLineLength() const
{
    std::unique_lock lock(m_mutex);
    return m_maxLength;
}

void TExchangeView::SetClock(TClock clock)
{
    std::unique_lock lock(m_mutex);
    m_clock = std::move(clock);
}

void AddViewLine(const QString& prefix, const QByteArray& bytes, const QString& comment)
{
    TExchangeView::Instance().AddViewLine(prefix, bytes, comment);
}

void AddEmptyViewLine()
{
    TExchangeView::Instance().AddEmptyViewLine();
}

void ClearView()
{
    TExchangeView::Instance().ClearView();
}

QStringList ViewLines()
{
    return TExchangeView::Instance().ViewLines();
}
