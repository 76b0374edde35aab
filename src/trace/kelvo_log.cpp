/*
 * Writes the exchange log files and holds the process-wide program identification and default base
 * directory. A TKelvoLog keeps one open file per key in m_files, plus the index of the current
 * one, which OpenFile picks or opens. Every Write method composes a full line, stamps it with
 * Now() and passes it to WriteLocked. WriteLocked moves to a new file on a change of day or when
 * the size limit would be passed, writes the header once per file and appends the encoded bytes.
 * Log members are guarded by m_mutex, the process-wide values by their own mutex.
 */
#include "trace/kelvo_log.h"

#include "trace/shown_hex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace {

const char* const kLineEnd = "\r\n";
// Bounds the search for a free file name when several files start in one second.
const int kMaxNameCounter = 10000;

// Shared by every log: an identification set by SetProgramIdent and a default base directory, both
// read and written under mutex.
struct TProcessWide {
    std::mutex mutex;
    QString ident;
    bool identSet = false;
    QString baseDir;
};

TProcessWide& ProcessWide()
{
    static TProcessWide values;
    return values;
}

}  // namespace

QString FormatProgramIdent(const QString& fileName, const QString& version, const QString& buildTime,
                           int revision)
{
    return QStringLiteral("%1 v%2 from %3, rev%4").arg(fileName, version, buildTime).arg(revision);
}

QString ProgramIdent()
{
    {
        TProcessWide& values = ProcessWide();
        std::unique_lock lock(values.mutex);
        if (values.identSet)
            return values.ident;
    }
    // The default is built after the lock is released, since it reads none of the shared values.
    return FormatProgramIdent(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                              QStringLiteral(__DATE__ " " __TIME__), 0);
}

void SetProgramIdent(const QString& ident)
{
    TProcessWide& values = ProcessWide();
    std::unique_lock lock(values.mutex);
    values.ident = ident;
    // An empty ident clears identSet, so ProgramIdent goes back to its default.
    values.identSet = !ident.isEmpty();
}

void TKelvoLog::SetDefaultBaseDir(const QString& dir)
{
    TProcessWide& values = ProcessWide();
    std::unique_lock lock(values.mutex);
    values.baseDir = dir;
}

QString TKelvoLog::DefaultBaseDir()
{
    {
        TProcessWide& values = ProcessWide();
        std::unique_lock lock(values.mutex);
        if (!values.baseDir.isEmpty())
            return values.baseDir;
    }
    // Without an application object Qt knows no program directory; the
    // working directory is then the best guess.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return appDir.isEmpty() ? QDir::currentPath() : appDir;
}

// The encoder is stateless, so each Encode call stands alone with nothing carried over from the
// previous text.
TKelvoLog::TKelvoLog(const QString& name, qint64 sizeLimit, const QString& baseDir)
    : m_name(name), m_sizeLimit(sizeLimit), m_baseDir(baseDir),
      m_encoder(std::make_unique<QStringEncoder>("windows-1251", QStringConverter::Flag::Stateless))
{
}

TKelvoLog::~TKelvoLog()
{
    std::unique_lock lock(m_mutex);
    CloseAll();
}

QString TKelvoLog::BaseDir() const
{
    std::unique_lock lock(m_mutex);
    return m_baseDir.isEmpty() ? DefaultBaseDir() : m_baseDir;
}

void TKelvoLog::SetBaseDir(const QString& dir)
{
    std::unique_lock lock(m_mutex);
    m_baseDir = dir;
}

void TKelvoLog::SetClock(TClock clock)
{
    std::unique_lock lock(m_mutex);
    m_clock = std::move(clock);
}

QDateTime TKelvoLog::Now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString TKelvoLog::StampText(const QDateTime& at) const
{
    const QDate d = at.date();
    const QTime t = at.time();
    return QString::asprintf("%.2d.%.2d.%.4d %.2d:%.2d:%.2d", d.day(), d.month(), d.year(), t.hour(), t.minute(),
                             t.second());
}

QByteArray TKelvoLog::Encode(const QString& text)
{
    if (!m_encoder->isValid()) {
        // No code page support at all: keep ASCII, mark the rest.
        QByteArray out;
        out.reserve(text.size());
        for (QChar ch : text)
            out.append(ch.unicode() < 0x80 ? char(ch.unicode()) : '?');
        return out;
    }
    // A character the code page cannot hold comes out as the control
    // character 0x1A (one byte per character, a surrogate pair included); a log
    // line shows "?" there instead. The encoder's error flag is no help: it
    // stays set once raised.
    QByteArray out = m_encoder->encode(text);
    out.replace('\x1A', '?');
    return out;
}

bool TKelvoLog::OpenFile(qint32 key, bool newFile)
{
    std::unique_lock lock(m_mutex);
    return OpenFileLocked(key, newFile, Now());
}

bool TKelvoLog::OpenFileLocked(qint32 key, bool newFile, const QDateTime& at)
{
    int index = -1;
    for (int i = 0; i < int(m_files.size()); ++i) {
        if (m_files[i].key == key) {
            index = i;
            break;
        }
    }
    // An open file for the key is reused unless a new one is asked for; a new one replaces the
    // key's entry in place.
    if (index >= 0 && !newFile) {
        m_current = index;
        m_currentKey = key;
        return true;
    }

    // From here until success the log has no current file, so any failure below leaves it without
    // one. The key is kept so that a later day or size rotation reopens the same family.
    m_current = -1;
    m_currentKey = key;
    const QDate d = at.date();
    const QTime t = at.time();
    const QString base = m_baseDir.isEmpty() ? DefaultBaseDir() : m_baseDir;
    const QString dirPath =
        base + QStringLiteral("/logs/") + QString::asprintf("%4d.%.2d.%.2d", d.year(), d.month(), d.day());
    if (!QDir().mkpath(dirPath))
        return false;

    QString stem = m_name;
    if (key != 0)
        stem += QLatin1Char('_') + QString::number(key);
    // For log "chan", key 3 and 14:05:09 the name is chan_3_14.05.09.txt. If that name is taken
    // and newFile is set, it becomes chan_3_14.05.09_2.txt, then _3, up to the counter bound.
    stem += QString::asprintf("_%.2d.%.2d.%.2d", t.hour(), t.minute(), t.second());
    QString path = dirPath + QLatin1Char('/') + stem + QStringLiteral(".txt");
    // Asked for a new file, an existing one of the same name (a second file
    // within one second, e.g. rotation by size) must not be continued: it may
    // be the very file that is full. Such names get a counter.
    if (newFile) {
        for (int counter = 2; QFileInfo::exists(path); ++counter) {
            if (counter > kMaxNameCounter)
                return false;
            path = dirPath + QLatin1Char('/') + stem + QLatin1Char('_') + QString::number(counter) +
                   QStringLiteral(".txt");
        }
    }

    auto file = std::make_unique<QFile>(path);
    // Opened for appending, so without newFile an existing file of the same name is continued, and
    // a non-empty file is taken to have its header already.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return false;

    TOpenFile entry;
    entry.key = key;
    entry.size = file->size();
    entry.headerWritten = entry.size > 0;
    entry.date = d;
    entry.file = std::move(file);
    if (index >= 0) {
        // The replaced file is closed first, and deleted if it is empty.
        CloseFile(m_files[index]);
        m_files[index] = std::move(entry);
    } else {
        m_files.push_back(std::move(entry));
        index = int(m_files.size()) - 1;
    }
    m_current = index;
    return true;
}

void TKelvoLog::CloseFile(TOpenFile& entry)
{
    if (!entry.file)
        return;
    const QString path = entry.file->fileName();
    entry.file->close();
    entry.file.reset();
    // A file that never got a byte is removed, so an opened but unused log leaves no file behind.
    if (QFileInfo(path).size() == 0)
        QFile::remove(path);
}

void TKelvoLog::CloseAll()
{
    for (TOpenFile& entry : m_files)
        CloseFile(entry);
    m_files.clear();
    m_current = -1;
}

void TKelvoLog::SetEnabled(bool on)
{
    std::unique_lock lock(m_mutex);
    if (!on)
        CloseAll();
    m_enabled = on;
}

bool TKelvoLog::Enabled() const
{
    std::unique_lock lock(m_mutex);
    return m_enabled;
}

void TKelvoLog::SetLogEnabled(bool on)
{
    // The key-0 file is opened before enabling, since writing needs a current file; switching off
    // just closes everything.
    if (on)
        OpenFile(0, false);
    SetEnabled(on);
}

void TKelvoLog::Flush()
{
    std::unique_lock lock(m_mutex);
    if (m_enabled && m_current >= 0)
        m_files[m_current].file->flush();
}

QString TKelvoLog::CurrentFileName() const
{
    std::unique_lock lock(m_mutex);
    return m_current >= 0 ? m_files[m_current].file->fileName() : QString();
}

void TKelvoLog::WriteLocked(const QDateTime& at, const QString& text, bool flush)
{
    if (!m_enabled || m_current < 0)
        return;
    // Each day starts a new file in the day's folder.
    if (m_files[m_current].date != at.date() && !OpenFileLocked(m_currentKey, true, at))
        return;

    const QByteArray bytes = Encode(text);
    auto header = [this](const TOpenFile& f) {
        return f.headerWritten ? QByteArray()
                               : Encode(QLatin1Char('[') + ProgramIdent().toUpper() + QLatin1Char(']') +
                                        QLatin1String(kLineEnd) + QLatin1String(kLineEnd));
    };
    QByteArray head = header(m_files[m_current]);
    // A file that already holds something is never pushed over the limit; a
    // single line longer than the limit still goes into a fresh file whole.
    const TOpenFile& full = m_files[m_current];
    // With a limit of 1000, a file of 990 bytes and a 20-byte line, a new file is opened. A
    // 2000-byte line going into an empty file is written whole.
    if (full.size > 0 && full.size + head.size() + bytes.size() > m_sizeLimit) {
        if (!OpenFileLocked(m_currentKey, true, at))
            return;
        head = header(m_files[m_current]);
    }

    // Looked up again because OpenFileLocked may have added an entry, which can move the vector's
    // elements and leave earlier references dangling.
    TOpenFile& f = m_files[m_current];
    if (!head.isEmpty()) {
        const qint64 written = f.file->write(head);
        // A failed write returns -1 and is not counted.
        if (written > 0)
            f.size += written;
        f.headerWritten = true;
    }
    const qint64 written = f.file->write(bytes);
    if (written > 0)
        f.size += written;
    if (flush)
        f.file->flush();
}

void TKelvoLog::WriteData(const QString& prefix, const QByteArray& bytes, bool flush)
{
    std::unique_lock lock(m_mutex);
    // Checked here too, so nothing is formatted or stamped while the log cannot write.
    if (!m_enabled || m_current < 0)
        return;
    const QDateTime at = Now();
    // A data line reads "dd.mm.yyyy hh:mm:ss  prefix D0 07 ...", with secret nibbles masked by
    // ShownHexPairs.
    WriteLocked(at,
                StampText(at) + QStringLiteral("  ") + prefix + QLatin1Char(' ') +
                    ShownHexPairs(bytes) + QLatin1String(kLineEnd),
                flush);
}

void TKelvoLog::WriteMessage(const QString& text, bool flush)
{
    std::unique_lock lock(m_mutex);
    if (!m_enabled || m_current < 0)
        return;
    const QDateTime at = Now();
    WriteLocked(at, StampText(at) + QStringLiteral("  ** ") + text + QLatin1String(kLineEnd), flush);
}

void TKelvoLog::WriteComment(const QString& text, bool flush)
{
    std::unique_lock lock(m_mutex);
    if (!m_enabled || m_current < 0)
        return;
    const QDateTime at = Now();
    // A comment differs from a message only by the blank line before it.
    WriteLocked(at,
                QLatin1String(kLineEnd) + StampText(at) + QStringLiteral("  ** ") + text + QLatin1String(kLineEnd),
                flush);
}

void TKelvoLog::WriteLine(const QString& text, bool flush)
{
    std::unique_lock lock(m_mutex);
    if (!m_enabled || m_current < 0)
        return;
    const QDateTime at = Now();
    WriteLocked(at, text + QLatin1String(kLineEnd), flush);
}
