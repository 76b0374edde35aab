// A file written whole or not at all: a new one, one replaced, a write that
// fails half-way (the file size limit stands in for a full disk) keeping the
// old file, a folder that is not there, and devices written in place.

#include "model/whole_file.h"

#include "device_nodes.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// The process may not write files larger than bytes while it lives.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

} // namespace

class TestWholeFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void newAndReplaced()
    {
        const QString path = m_dir.filePath(QStringLiteral("log.txt"));
        QCOMPARE(WriteWholeFile(path, QByteArray("a\0b", 3)), QString());
        QCOMPARE(Contents(path), QByteArray("a\0b", 3));
        QCOMPARE(WriteWholeFile(path, "new"), QString());
        QCOMPARE(Contents(path), QByteArray("new"));
        QCOMPARE(WriteWholeFile(path, QByteArray()), QString());
        QCOMPARE(Contents(path), QByteArray());
    }

    void failedWriteKeepsTheOldFile()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.txt"));
        QCOMPARE(WriteWholeFile(path, "the old log"), QString());
        QString why;
        {
            const TFileSizeLimit limit(1000);
            QVERIFY(limit.Set());
            why = WriteWholeFile(path, QByteArray(5000, 'x'));
        }
        QVERIFY(!why.isEmpty());
        QCOMPARE(Contents(path), QByteArray("the old log"));
        // No temporary file is left behind either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.txt"});
    }

    void noSuchFolder()
    {
        const QString path = m_dir.filePath(QStringLiteral("missing/log.txt"));
        QVERIFY(!WriteWholeFile(path, "x").isEmpty());
        QVERIFY(!QFileInfo::exists(path));
    }

    // The null and the full device are written in place, never replaced by
    // a regular file.
    void devices()
    {
        const TDeviceNodes nodes(m_dir.path());
        const QString& null = nodes.Null;
        const QString& full = nodes.Full;
        QCOMPARE(WriteWholeFile(null, "x"), QString());
        QVERIFY(!WriteWholeFile(full, "x").isEmpty());
        QVERIFY(!QFileInfo(null).isFile());
        QVERIFY(!QFileInfo(full).isFile());
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "test_whole_file.moc"
