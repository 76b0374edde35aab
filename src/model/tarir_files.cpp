// Calibration files on disk: size check, reading, replacing the file only
// once it is written whole, and messages that name the file.

#include "model/tarir_files.h"
#include "model/whole_file.h"

#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void FailFile(const QString& path, const QString& message)
{
    throw EKelvoException(QStringLiteral("%1: %2").arg(path, message));
}

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        FailFile(path, QStringLiteral("не удалось открыть файл: %1").arg(file.errorString()));
    // Read one byte past the limit: a device or a pipe reports no size.
    const QByteArray bytes = file.read(kMaxTarirFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        FailFile(path, QStringLiteral("не удалось прочитать файл: %1").arg(file.errorString()));
    if (bytes.size() > kMaxTarirFileBytes)
        FailFile(path, QStringLiteral("файл больше %1 МБ - это не таблица тарировки").arg(kMaxTarirFileBytes >> 20));
    return bytes;
}

void WriteWhole(const QString& path, const QByteArray& bytes)
{
    const QString why = WriteWholeFile(path, bytes);
    if (!why.isEmpty())
        FailFile(path, QStringLiteral("не удалось записать файл: %1").arg(why));
}

template <class F>
auto Parsed(const QString& path, F parse)
{
    try {
        return parse(ReadWhole(path));
    } catch (const ETarirFileError& e) {
        FailFile(path, e.Message());
    }
}

} // namespace

ETarirFileError::ETarirFileError(int line, const QString& reason)
    : EKelvoException(line > 0 ? QStringLiteral("строка %1: %2").arg(line).arg(reason) : reason), m_line(line),
      m_reason(reason)
{
}

TTarirFormat TarirFormatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return TTarirFormat::Csv;
    if (suffix == QLatin1String("xml"))
        return TTarirFormat::Xml;
    return TTarirFormat::Unknown;
}

void WriteTarirCsv(const TTarirData& table, const QString& path)
{
    WriteWhole(path, TarirCsvBytes(table));
}

void WriteTarirXml(const TTarirData& table, const QString& path)
{
    WriteWhole(path, TarirXmlBytes(table));
}

TTarirData ReadTarirCsv(const QString& path)
{
    return Parsed(path, [](const QByteArray& bytes) { return ParseTarirCsv(bytes); });
}

std::optional<TTarirData> ReadTarirXml(const QString& path, const TSensorChooser& chooser)
{
    return Parsed(path, [&chooser](const QByteArray& bytes) { return ParseTarirXml(bytes, chooser); });
}
