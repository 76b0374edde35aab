/*
 * Exercises TKelvoLog, a traffic log that writes timestamped lines into files whose paths, as the
 * expected values show, have the form logs/<yyyy.MM.dd>/<name>[_<key>]_<hh.mm.ss>.txt under a base
 * directory. Each test gets a fresh temporary base and a log whose clock returns a member time, so
 * file names and line stamps are fixed, and a test moves time by changing that member. Files are
 * compared byte for byte. Each file starts with the uppercased program identification in brackets
 * and an empty line, and its lines end in CR LF with text in a single-byte code page. The
 * identification is set once for the whole run, because every expected header depends on it.
 */
#include "trace/kelvo_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// kHeader below is exactly what a file starts with for this identification: uppercased, in
// brackets, then CR LF twice, 56 bytes in all.
const QString kIdent = QStringLiteral("kelvo740.exe v1.2.3 from 01.03.2016 10:00:00, rev7");
const QByteArray kHeader = "[KELVO740.EXE V1.2.3 FROM 01.03.2016 10:00:00, REV7]\r\n\r\n";

// Selects which write method a lineFormats row calls.
enum class TKind { Data, Message, Comment, Line };

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // Yields a marker text instead of an empty array when the file can't be opened, so a missing
    // file never matches an expectation of empty content, as in writesNeedFileAndSwitch.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read ") + path.toUtf8() + '>';
    return f.readAll();
}

}  // namespace

// Registering TKind with the meta-type system lets it be a QTest data column and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(TKind)

class TestKelvoLog : public QObject {
    Q_OBJECT

private:
    // Recreated in init, so each test sees only its own files; the previous temporary directory is
    // removed with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The time the log's clock returns; tests advance it to move the log's notion of now.
    QDateTime m_now;

    std::unique_ptr<TKelvoLog> MakeLog(qint64 limit = 0x100000, const QString& name = QStringLiteral("portLog"))
    {
        // The default limit 0x100000 is one mebibyte. The clock lambda captures this test object,
        // so the log reads the current m_now at each call rather than the wall clock.
        auto log = std::make_unique<TKelvoLog>(name, limit, m_dir->path());
        log->SetClock([this] { return m_now; });
        return log;
    }
    QString Path(const QString& relative) const { return m_dir->path() + QLatin1Char('/') + relative; }
    // Every file under the temporary base, relative to it, sorted.
    QStringList Files() const
    {
        QStringList out;
        // Subdirectories is needed because log files sit two levels down, under logs/ and a date
        // folder.
        QDirIterator it(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(m_dir->path()).relativeFilePath(it.next());
        out.sort();
        return out;
    }

private slots:
    void initTestCase()
    {
        // Set before any test so every header matches kHeader; programIdent changes it and
        // restores it.
        SetProgramIdent(kIdent);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Every expected name and stamp below assumes this start, 1 March 2016 at 14:05:09.
        m_now = QDateTime(QDate(2016, 3, 1), QTime(14, 5, 9));
    }

    void programIdent()
    {
        QCOMPARE(FormatProgramIdent(QStringLiteral("Kelvo740.exe"), QStringLiteral("2.0.1.15"),
                                    QStringLiteral("01.03.2016 10:00:00"), 12),
                 QStringLiteral("Kelvo740.exe v2.0.1.15 from 01.03.2016 10:00:00, rev12"));

        // An empty identification makes ProgramIdent fall back to one built from the application's
        // name and version with revision 0; the date part in between is not checked.
        SetProgramIdent(QString());
        QCoreApplication::setApplicationName(QStringLiteral("kelvo740"));
        QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
        const QString byDefault = ProgramIdent();
        // Restored before the checks, so a failing check can't leave later tests with a different
        // header.
        SetProgramIdent(kIdent);
        QVERIFY2(byDefault.startsWith(QStringLiteral("kelvo740 v0.1.0 from ")), qPrintable(byDefault));
        QVERIFY2(byDefault.endsWith(QStringLiteral(", rev0")), qPrintable(byDefault));
        QCOMPARE(ProgramIdent(), kIdent);
    }

    void fileNaming_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint32>("key");
        QTest::addColumn<QString>("expected");
        // Key 0 leaves the key out of the name; any other key goes between the name and the time,
        // as in dmLog_5_14.05.09.
        QTest::newRow("key 0") << "portLog" << 0 << "logs/2016.03.01/portLog_14.05.09.txt";
        QTest::newRow("key 5") << "dmLog" << 5 << "logs/2016.03.01/dmLog_5_14.05.09.txt";
    }
    void fileNaming()
    {
        QFETCH(QString, name);
        QFETCH(qint32, key);
        QFETCH(QString, expected);
        auto log = MakeLog(0x100000, name);
        // A new log starts disabled, yet OpenFile alone still creates the file.
        QVERIFY(!log->Enabled());
        QVERIFY(log->OpenFile(key, false));
        QCOMPARE(log->CurrentFileName(), Path(expected));
        QCOMPARE(Files(), QStringList{expected});
    }

    void baseDirectory()
    {
        // The constructor without a directory argument takes its base from this default.
        TKelvoLog::SetDefaultBaseDir(m_dir->path());
        {
            TKelvoLog log(QStringLiteral("portLog"), 0x100000);
            log.SetClock([this] { return m_now; });
            QCOMPARE(log.BaseDir(), m_dir->path());
            log.SetLogEnabled(true);
            log.WriteLine(QStringLiteral("x"));
            // A new base applies only to the next file opened. The first file stays where it was,
            // and the second, opened one second later, is named 14.05.10 under other/.
            log.SetBaseDir(m_dir->path() + QStringLiteral("/other"));
            m_now = m_now.addSecs(1);
            QVERIFY(log.OpenFile(0, true));
            log.WriteLine(QStringLiteral("y"));
        }
        // Cleared so this default doesn't outlast this test.
        TKelvoLog::SetDefaultBaseDir(QString());
        QCOMPARE(Files(), (QStringList{"logs/2016.03.01/portLog_14.05.09.txt",
                                       "other/logs/2016.03.01/portLog_14.05.10.txt"}));
    }

    void lineFormats_data()
    {
        QTest::addColumn<TKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        // A data line is the stamp, two spaces, the text, a space and each byte as two uppercase
        // hex digits separated by spaces. With no bytes the trailing space remains, as the empty
        // answer row expects.
        const QByteArray request = QByteArray::fromHex("D00700A19D5C9F");
        QTest::newRow("request") << TKind::Data << ">>" << request
                                 << QByteArray("01.03.2016 14:05:09  >> D0 07 00 A1 9D 5C 9F\r\n");
        QTest::newRow("empty answer") << TKind::Data << "<<" << QByteArray()
                                      << QByteArray("01.03.2016 14:05:09  << \r\n");
        // Cyrillic text is stored one byte per letter in a single-byte code page, not as UTF-8.
        QTest::newRow("controller prefix") << TKind::Data << "АЗС 2 <<" << QByteArray::fromHex("0aff")
                                           << QByteArray("01.03.2016 14:05:09  \xC0\xC7\xD1 2 << 0A FF\r\n");
        // A message is the stamp followed by ** and the text. A comment is the same, preceded by
        // an empty line. A plain line carries no stamp at all.
        QTest::newRow("message") << TKind::Message << "нет ответа" << QByteArray()
                                 << QByteArray("01.03.2016 14:05:09  ** \xED\xE5\xF2 \xEE\xF2\xE2\xE5\xF2\xE0\r\n");
        QTest::newRow("comment") << TKind::Comment << "Чтение" << QByteArray()
                                 << QByteArray("\r\n01.03.2016 14:05:09  ** \xD7\xF2\xE5\xED\xE8\xE5\r\n");
        QTest::newRow("plain") << TKind::Line << "abc" << QByteArray() << QByteArray("abc\r\n");
        QTest::newRow("not in the code page")
            << TKind::Line << QString::fromUtf8("Привет ☺😀 ок") << QByteArray()
            << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2 ?? \xEE\xEA\r\n");
    }
    void lineFormats()
    {
        QFETCH(TKind, kind);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QString path;
        {
            // The log is destroyed at the end of this block, before the file is read; the
            // comparison relies on its destruction leaving every written line in the file.
            auto log = MakeLog();
            log->SetLogEnabled(true);
            QVERIFY(log->Enabled());
            path = log->CurrentFileName();
            switch (kind) {
            case TKind::Data: log->WriteData(text, bytes); break;
            case TKind::Message: log->WriteMessage(text); break;
            case TKind::Comment: log->WriteComment(text); break;
            case TKind::Line: log->WriteLine(text); break;
            }
        }
        QCOMPARE(ReadAll(path), kHeader + expected);
    }

    void headerOncePerFile()
    {
        auto log = MakeLog();
        log->SetLogEnabled(true);
        log->WriteMessage(QStringLiteral("one"));
        // A second later the same file is still used, and the plain line adds no second header.
        m_now = m_now.addSecs(1);
        log->WriteLine(QStringLiteral("two"), true);
        QCOMPARE(ReadAll(log->CurrentFileName()), kHeader + "01.03.2016 14:05:09  ** one\r\ntwo\r\n");
    }

    // A file of the same name from an earlier run (same second) is continued;
    // only a file that was empty gets the header.
    void existingFile_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("with content") << QByteArray("earlier\r\n") << QByteArray("earlier\r\nnow\r\n");
        QTest::newRow("empty") << QByteArray() << kHeader + "now\r\n";
    }
    void existingFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString path = Path(QStringLiteral("logs/2016.03.01/portLog_14.05.09.txt"));
        // Creates, ahead of the log, the very file the log will choose for 14:05:09.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        {
            auto log = MakeLog();
            log->SetLogEnabled(true);
            // The existing name is chosen again, not one with a _2 suffix.
            QCOMPARE(log->CurrentFileName(), path);
            log->WriteLine(QStringLiteral("now"));
        }
        QCOMPARE(ReadAll(path), after);
    }

    void switchingOff_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<int>("filesLeft");
        // Enabling creates the file at once. A file that got no line is removed when the log is
        // switched off or destroyed, while one with a line stays.
        QTest::newRow("on then off") << false << false << 0;
        QTest::newRow("on then destroyed") << false << true << 0;
        QTest::newRow("written then off") << true << false << 1;
    }
    void switchingOff()
    {
        QFETCH(bool, write);
        QFETCH(bool, destroy);
        QFETCH(int, filesLeft);
        auto log = MakeLog();
        log->SetLogEnabled(true);
        QCOMPARE(Files().size(), 1);
        if (write)
            log->WriteLine(QStringLiteral("x"));
        if (destroy)
            log.reset();
        else
            log->SetLogEnabled(false);
        QCOMPARE(Files().size(), filesLeft);
        // Once off, the log has no current file, and a later write creates nothing.
        if (log) {
            QVERIFY(!log->Enabled());
            QVERIFY(log->CurrentFileName().isEmpty());
            log->WriteLine(QStringLiteral("after off"));
            QCOMPARE(Files().size(), filesLeft);
        }
    }

    // Enabled without a file, or a file without being enabled: nothing is written.
    void writesNeedFileAndSwitch()
    {
        auto log = MakeLog();
        // SetEnabled only sets the switch and opens no file, unlike SetLogEnabled.
        log->SetEnabled(true);
        log->WriteLine(QStringLiteral("lost"));
        QVERIFY(Files().isEmpty());

        log->SetEnabled(false);
        // With the switch off, OpenFile creates the file but nothing reaches it, not even the
        // header, despite the flush argument.
        QVERIFY(log->OpenFile(0, false));
        const QString path = log->CurrentFileName();
        log->WriteLine(QStringLiteral("lost"), true);
        QCOMPARE(ReadAll(path), QByteArray());
    }

    void flushReachesTheFile_data()
    {
        QTest::addColumn<bool>("byArgument");
        // Both the flush argument of WriteLine and a separate Flush must put the line into the
        // file while the log still lives.
        QTest::newRow("flush argument") << true;
        QTest::newRow("Flush") << false;
    }
    void flushReachesTheFile()
    {
        QFETCH(bool, byArgument);
        auto log = MakeLog();
        log->SetLogEnabled(true);
        log->WriteLine(QStringLiteral("x"), byArgument);
        if (!byArgument)
            log->Flush();
        QCOMPARE(ReadAll(log->CurrentFileName()), kHeader + "x\r\n");
    }

    void keysKeepTheirFiles()
    {
        auto log = MakeLog();
        log->SetEnabled(true);
        // Each key has its own file. Switching back to key 3 appends to the file already opened
        // for it, with no second header.
        QVERIFY(log->OpenFile(3, false));
        log->WriteLine(QStringLiteral("three"));
        QVERIFY(log->OpenFile(0, false));
        log->WriteLine(QStringLiteral("zero"));
        QVERIFY(log->OpenFile(3, false));
        log->WriteLine(QStringLiteral("three again"));
        log->SetEnabled(false);
        QCOMPARE(ReadAll(Path(QStringLiteral("logs/2016.03.01/portLog_3_14.05.09.txt"))),
                 kHeader + "three\r\nthree again\r\n");
        QCOMPARE(ReadAll(Path(QStringLiteral("logs/2016.03.01/portLog_14.05.09.txt"))), kHeader + "zero\r\n");
    }

    void midnight_data()
    {
        QTest::addColumn<bool>("lineBefore");
        QTest::newRow("nothing before midnight") << false;
        QTest::newRow("a line before midnight") << true;
    }
    void midnight()
    {
        QFETCH(bool, lineBefore);
        // The log opens its file at 23:59:58 on 1 March.
        m_now = QDateTime(QDate(2016, 3, 1), QTime(23, 59, 58));
        auto log = MakeLog();
        log->SetLogEnabled(true);
        if (lineBefore) {
            m_now = m_now.addSecs(1);
            log->WriteMessage(QStringLiteral("before"));
        }
        m_now = QDateTime(QDate(2016, 3, 2), QTime(0, 0, 1));
        // A write on the next day opens a file in the new date's folder, named after 00:00:01.
        log->WriteMessage(QStringLiteral("after"));
        log.reset();

        // Without a line before midnight the first file had nothing written and is gone, so only
        // the new day's file remains.
        QStringList expected{QStringLiteral("logs/2016.03.02/portLog_00.00.01.txt")};
        if (lineBefore) {
            expected.prepend(QStringLiteral("logs/2016.03.01/portLog_23.59.58.txt"));
            QCOMPARE(ReadAll(Path(expected.first())), kHeader + "01.03.2016 23:59:59  ** before\r\n");
        }
        QCOMPARE(Files(), expected);
        QCOMPARE(ReadAll(Path(expected.last())), kHeader + "02.03.2016 00:00:01  ** after\r\n");
    }

    // Three 9-byte lines fit a file after its header; the fourth opens the next.
    void rotationBySize_data()
    {
        QTest::addColumn<bool>("clockRuns");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a new second for each line")
            << true
            << QStringList{"portLog_14.05.09.txt", "portLog_14.05.13.txt", "portLog_14.05.16.txt",
                           "portLog_14.05.19.txt"};
        QTest::newRow("all in one second")
            << false
            << QStringList{"portLog_14.05.09.txt", "portLog_14.05.09_2.txt", "portLog_14.05.09_3.txt",
                           "portLog_14.05.09_4.txt"};
    }
    void rotationBySize()
    {
        QFETCH(bool, clockRuns);
        QFETCH(QStringList, names);
        const qint64 limit = kHeader.size() + 3 * 9;
        auto log = MakeLog(limit);
        log->SetLogEnabled(true);
        for (int i = 0; i < 10; ++i) {
            if (clockRuns)
                m_now = m_now.addSecs(1);
            log->WriteLine(QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0')));
        }
        log.reset();

        QStringList expectedFiles;
        for (const QString& name : names)
            expectedFiles << QStringLiteral("logs/2016.03.01/") + name;
        QCOMPARE(Files(), expectedFiles);
        const QList<QByteArray> contents{"line 00\r\nline 01\r\nline 02\r\n", "line 03\r\nline 04\r\nline 05\r\n",
                                         "line 06\r\nline 07\r\nline 08\r\n", "line 09\r\n"};
        for (int i = 0; i < contents.size(); ++i) {
            const QByteArray content = ReadAll(Path(expectedFiles[i]));
            QCOMPARE(content, kHeader + contents[i]);
            // No file passes the limit, header included.
            QVERIFY(content.size() <= limit);
        }
    }

    void oversizedLineGetsAFileOfItsOwn()
    {
        const qint64 limit = kHeader.size() + 3 * 9;
        auto log = MakeLog(limit);
        log->SetLogEnabled(true);
        const QString longLine(100, QLatin1Char('x'));
        log->WriteLine(QStringLiteral("line 00"));
        log->WriteLine(longLine);
        log->WriteLine(QStringLiteral("line 02"));
        log.reset();
        QCOMPARE(Files(), (QStringList{"logs/2016.03.01/portLog_14.05.09.txt", "logs/2016.03.01/portLog_14.05.09_2.txt",
                                       "logs/2016.03.01/portLog_14.05.09_3.txt"}));
        QCOMPARE(ReadAll(Path(Files()[0])), kHeader + "line 00\r\n");
        QCOMPARE(ReadAll(Path(Files()[1])), kHeader + longLine.toLatin1() + "\r\n");
        QCOMPARE(ReadAll(Path(Files()[2])), kHeader + "line 02\r\n");
    }

    void rotationAtOneMebibyte()
    {
        const qint64 limit = 0x100000;
        auto log = MakeLog(limit);
        log->SetLogEnabled(true);
        const QByteArray packet(100, '\x5A');
        // 3300 lines of 325 bytes are 1,072,500 bytes. After the 56-byte header the first file
        // holds 3226 lines (1,048,506 bytes), which leaves 74 lines for the second.
        const int lines = 3300;  // a little more than one file holds
        for (int i = 0; i < lines; ++i) {
            m_now = m_now.addSecs(1);
            log->WriteData(QStringLiteral(">>"), packet);
        }
        log.reset();

        const QStringList files = Files();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0], QStringLiteral("logs/2016.03.01/portLog_14.05.09.txt"));
        const QByteArray first = ReadAll(Path(files[0]));
        const QByteArray second = ReadAll(Path(files[1]));
        // 19 bytes of stamp, two spaces, the 2-byte >>, a space, 100 bytes as 299 characters
        // (three per byte, less the last space), and CR LF: 325 bytes.
        const qint64 lineSize = 19 + 2 + 2 + 1 + 299 + 2;
        QVERIFY(first.size() <= limit);
        // The first file is full, since one more line would not have fit.
        QVERIFY(first.size() + lineSize > limit);
        QVERIFY(first.startsWith(kHeader));
        QVERIFY(second.startsWith(kHeader));
        // Each file's header holds two CR LF, so subtracting them counts only data lines.
        QCOMPARE(first.count("\r\n") - 2 + second.count("\r\n") - 2, lines);
        // The new file is named after the moment of the line that opened it.
        const QByteArray firstStamp = second.mid(kHeader.size(), 19);
        // The stamp's time part, from position 11, becomes the name's hh.mm.ss once its colons
        // turn into dots.
        const QString time = QString::fromLatin1(firstStamp.mid(11)).replace(QLatin1Char(':'), QLatin1Char('.'));
        QCOMPARE(files[1], QStringLiteral("logs/2016.03.01/portLog_") + time + QStringLiteral(".txt"));
    }

    // A base that cannot hold a "logs" folder: no current file, no exception,
    // nothing written anywhere.
    void directoryCannotBeMade()
    {
        // An ordinary file at the base path, so no logs folder can be made beneath it.
        const QString blocker = Path(QStringLiteral("blocker"));
        {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TKelvoLog log(QStringLiteral("portLog"), 0x100000, blocker);
        QVERIFY(!log.OpenFile(0, false));
        QVERIFY(log.CurrentFileName().isEmpty());
        log.SetLogEnabled(true);
        log.WriteData(QStringLiteral(">>"), QByteArray::fromHex("D00700A19D5C9F"), true);
        log.WriteComment(QStringLiteral("x"));
        log.Flush();
        // Afterwards the blocker is the only file there.
        QCOMPARE(Files(), QStringList{"blocker"});
    }
};

QTEST_GUILESS_MAIN(TestKelvoLog)
#include "test_kelvo_log.moc"
