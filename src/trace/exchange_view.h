#pragma once
// The exchange view: the process-wide list of display lines that the terminal
// page shows. Lines are added by the driver thread and read by the main
// thread, so the list lives behind a lock; a window learns of new lines
// through TExchangeView's signals and fetches only those it lacks. Only the
// newest lines are kept (the log files keep everything); a line keeps its
// number while it is kept, so fetching by number goes on working.

#include <QByteArray>
#include <QDateTime>
#include <mutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The bytes as upper-case hexadecimal, spaced so that the nibble structure of
// a frame can be read: "D0 07 00 A1 9D 5C 9F" becomes "D 007 00 A19 D 5 C9F".
QString SpacedHex(const QByteArray& bytes);

class TExchangeView : public QObject {
    Q_OBJECT

public:
    using TClock = std::function<QDateTime()>;
    static constexpr int kDefaultMaxLines = 100000;

    static TExchangeView& Instance();

    // A comment line "prefix comment" when a comment is given, otherwise the
    // data line "hh:mm:ss:zzz prefix spaced-hex".
    void AddViewLine(const QString& prefix, const QByteArray& bytes, const QString& comment = QString());
    void AddEmptyViewLine();
    // Empties the list and forgets the widest line.
    void ClearView();

    // The lines kept.
    QStringList ViewLines() const;
    // Lines added since the last clearing: the number the next one gets.
    int ViewLineCount() const;
    // The number of the oldest line kept.
    int ViewFirstLine() const;
    // The line numbered index, or an empty text when it is no longer kept or
    // past the end: a window that shows the list asks for the lines it draws,
    // one by one.
    QString ViewLine(int index) const;
    // The kept lines numbered index and later (none past the end).
    QStringList ViewLinesFrom(int index) const;
    // How many lines are kept; the oldest go first.
    void SetMaxViewLines(int count);
    // Length in characters of the longest line since the last clearing; the
    // window turns it into pixels with its own font.
    int ViewMaxLineLength() const;

    // Time source of the data lines; an empty clock means the system clock.
    void SetClock(TClock clock);

signals:
    // Emitted outside the lock, from the thread that added the lines.
    void linesAdded();
    void cleared();

private:
    TExchangeView() = default;
    void Append(const QString& line);
    // Drops the oldest lines beyond the maximum; under the lock.
    void Trim();

    mutable std::mutex m_mutex;
    QStringList m_lines;
    int m_dropped = 0; // lines dropped since the last clearing
    int m_maxLines = kDefaultMaxLines;
    int m_maxLength = 0;
    TClock m_clock;
};

// Shorthands for the process-wide view.
void AddViewLine(const QString& prefix, const QByteArray& bytes, const QString& comment = QString());
void AddEmptyViewLine();
void ClearView();
QStringList ViewLines();
