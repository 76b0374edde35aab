#pragma once
// The exchange log: text files of time-stamped lines under
// <base>/logs/YYYY.MM.DD/, one family of files per log name, rotated by day
// and by size. A log never throws into the exchange: whatever goes wrong with
// a file only leaves the log without a current file.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <mutex>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QFile;
class QStringEncoder;

// "%s v%s from %s, rev%d": the program identification shown in the about box
// and, upper-cased, in the first line of every log file.
QString FormatProgramIdent(const QString& fileName, const QString& version, const QString& buildTime,
                           int revision);
// The process-wide identification; until set, it is made from the
// application's name and version, the build time of the core and revision 0.
// Setting an empty text brings the default back.
QString ProgramIdent();
void SetProgramIdent(const QString& ident);

class TKelvoLog {
public:
    using TClock = std::function<QDateTime()>;

    // An empty base directory means the process-wide default.
    TKelvoLog(const QString& name, qint64 sizeLimit, const QString& baseDir = QString());
    ~TKelvoLog();
    TKelvoLog(const TKelvoLog&) = delete;
    TKelvoLog& operator=(const TKelvoLog&) = delete;

    // Where the "logs" folder goes when a log has no base of its own: the
    // program's directory unless set.
    static void SetDefaultBaseDir(const QString& dir);
    static QString DefaultBaseDir();

    const QString& Name() const { return m_name; }
    qint64 SizeLimit() const { return m_sizeLimit; }
    QString BaseDir() const;
    // Takes effect for the files opened afterwards.
    void SetBaseDir(const QString& dir);
    // Local time source of the stamps and file names; an empty clock means the
    // system clock.
    void SetClock(TClock clock);

    // Makes the key's file current, opening a new one when the key has none or
    // a new file is asked for. False when the directory or file cannot be made;
    // the log then has no current file.
    bool OpenFile(qint32 key, bool newFile);
    // Switching off closes every file; a file left empty is deleted.
    void SetEnabled(bool on);
    bool Enabled() const;
    // What a channel does with its log switch: opening needs a file first.
    void SetLogEnabled(bool on);
    void Flush();

    void WriteData(const QString& prefix, const QByteArray& bytes, bool flush = false);
    void WriteMessage(const QString& text, bool flush = false);
    void WriteComment(const QString& text, bool flush = false);
    void WriteLine(const QString& text, bool flush = false);

    // The path of the current file, empty when there is none.
    QString CurrentFileName() const;

private:
    struct TOpenFile {
        qint32 key = 0;
        std::unique_ptr<QFile> file;
        qint64 size = 0;
        bool headerWritten = false;
        QDate date;  // the day the file belongs to
    };

    QDateTime Now() const;
    QString StampText(const QDateTime& at) const;
    QByteArray Encode(const QString& text);
    bool OpenFileLocked(qint32 key, bool newFile, const QDateTime& at);
    void CloseFile(TOpenFile& entry);
    void CloseAll();
    // text is composed in full, stamp and line end included; at is the moment
    // of its stamp.
    void WriteLocked(const QDateTime& at, const QString& text, bool flush);

    mutable std::mutex m_mutex;
    QString m_name;
    qint64 m_sizeLimit;
    QString m_baseDir;
    TClock m_clock;
    std::unique_ptr<QStringEncoder> m_encoder;
    std::vector<TOpenFile> m_files;
    int m_current = -1;
    qint32 m_currentKey = 0;
    bool m_enabled = false;
};
