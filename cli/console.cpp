/*
 * Writes text as UTF-8 to standard output and standard error, and lays out column tables. Each
 * write to standard output is flushed and checked at once, so a short write or stream error
 * becomes ECliOutputFailure rather than being lost. Writes to standard error are not checked.
 * InitConsole switches the Windows console to UTF-8 and does nothing on other systems.
 */
#include "console.h"

#include "cli_args.h"

#include "model/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void InitConsole()
{
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
#endif
}

namespace {

// False when the stream did not take all of the bytes.
bool Write(std::FILE* stream, const QByteArray& bytes)
{
    // errno is reset so that a stale value is not reported. When the failure sets none, EIO is
    // named instead.
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    return std::fflush(stream) == 0 && written == static_cast<size_t>(bytes.size()) && !std::ferror(stream);
}

void WriteStdout(const QByteArray& bytes)
{
    if (!Write(stdout, bytes))
        throw ECliOutputFailure(QStringLiteral("cannot write to standard output: %1")
                                    .arg(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO))));
}

} // namespace

void PrintLine(const QString& text)
{
    WriteStdout(text.toUtf8() + '\n');
}

void PrintBytes(const QByteArray& bytes)
{
    WriteStdout(bytes);
}

void PrintError(const QString& text)
{
    // Nowhere left to report a failure of this one.
    Write(stderr, text.toUtf8() + '\n');
}

void WriteOutputFile(const QString& path, const QByteArray& bytes)
{
    const QString why = WriteWholeFile(path, bytes);
    if (!why.isEmpty())
        throw ECliOutputFailure(QStringLiteral("cannot write %1: %2").arg(path, why));
}

void PrintTable(const QList<QStringList>& rows)
{
    QList<qsizetype> widths;
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Rows may differ in length: a longer row adds columns. Column widths are counted in
            // QString units.
            if (widths.size() <= c)
                widths << 0;
            widths[c] = qMax(widths[c], row[c].size());
        }
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        PrintLine(line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
}
