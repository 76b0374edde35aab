// Files written whole or not at all: a missing folder is made, a full disk
// or a folder that cannot be made leaves the old files as they were and
// names the file, and a pair is replaced only when both were written.

#include "model/whole_files.h"
#include "protocol/exceptions.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The message of the failure, or "<none>" when the save succeeded.
QString Failure(const QList<TFileBytes>& files)
{
    try {
        SaveWholeFiles(files);
    } catch (const EKelvoException& e) {
        return e.Message();
    }
    return QStringLiteral("<none>");
}

// Writes beyond limit bytes fail as on a full disk, while it lives.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit r = m_old;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};

} // namespace

class TestWholeFiles : public QObject {
    Q_OBJECT

private slots:
    // A folder of its own for every test.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void writesIntoMissingFolder()
    {
        const QString path = m_folder->filePath(QStringLiteral("a/b/report.html"));
        QCOMPARE(Failure({{path, "new"}}), QStringLiteral("<none>"));
        QCOMPARE(Read(path), QByteArray("new"));
        Write(path, "old");
        QCOMPARE(Failure({{path, "newer"}}), QStringLiteral("<none>"));
        QCOMPARE(Read(path), QByteArray("newer"));
    }

    void fullDiskKeepsOldFile()
    {
        const QString path = m_folder->filePath(QStringLiteral("report.html"));
        Write(path, "old");
        QString failure;
        {
            const TFileSizeLimit limit(4096);
            failure = Failure({{path, QByteArray(100000, 'x')}});
        }
        QVERIFY2(failure.startsWith(path + QStringLiteral(": не удалось записать файл: ")), qPrintable(failure));
        QCOMPARE(Read(path), QByteArray("old"));
        // No temporary file is left behind.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{QStringLiteral("report.html")});
    }

    void folderThatCannotBeMade()
    {
        const QString blocker = m_folder->filePath(QStringLiteral("file"));
        Write(blocker, "plain file");
        const QString path = blocker + QStringLiteral("/sub/report.html");
        QCOMPARE(Failure({{path, "new"}}),
                 path + QStringLiteral(": не удалось создать папку ") + blocker + QStringLiteral("/sub"));
    }

    void pathIsAFolder()
    {
        const QString path = m_folder->filePath(QStringLiteral("folder.html"));
        QVERIFY(QDir().mkpath(path));
        QVERIFY(Failure({{path, "new"}}).startsWith(path + QStringLiteral(": не удалось записать файл: ")));
        QVERIFY(QFileInfo(path).isDir());
    }

    // The second file cannot be written: the first keeps its old content.
    void pairReplacedTogether()
    {
        const QString csv = m_folder->filePath(QStringLiteral("state.csv"));
        const QString txt = m_folder->filePath(QStringLiteral("state.txt"));
        Write(csv, "old csv");
        Write(txt, "old txt");
        QString failure;
        {
            const TFileSizeLimit limit(4096);
            failure = Failure({{csv, "new csv"}, {txt, QByteArray(100000, 'x')}});
        }
        QVERIFY2(failure.startsWith(txt + QStringLiteral(": ")), qPrintable(failure));
        QCOMPARE(Read(csv), QByteArray("old csv"));
        QCOMPARE(Read(txt), QByteArray("old txt"));
        QCOMPARE(Failure({{csv, "new csv"}, {txt, "new txt"}}), QStringLiteral("<none>"));
        QCOMPARE(Read(csv), QByteArray("new csv"));
        QCOMPARE(Read(txt), QByteArray("new txt"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

QTEST_GUILESS_MAIN(TestWholeFiles)
#include "test_whole_files.moc"
