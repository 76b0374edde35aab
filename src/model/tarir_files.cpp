// Calibration files on disk: size check, reading, replacing the file only
// once it is written whole, and messages that name the file.

#include "model/tarir_files.h"

#include "model/file_bytes.h"

#include <QFileInfo>

namespace {

// Reads the file under the size limit and parses it. A parser's ETarirFileError goes to FailFile
// with the path; any other exception passes through unchanged.
template <class F>
auto Parsed(const QString& path, F parse)
{
    try {
        return parse(ReadFileBytes(path, kMaxTarirFileBytes, QStringLiteral("таблица тарировки")));
    } catch (const ETarirFileError& e) {
        FailFile(path, e.Message());
    }
}

} // namespace

// Takes the suffix after the last dot, lower-cased, so "t.tar.CSV" is Csv and a name without a dot
// is Unknown.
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
    // The bytes are formed in full before WriteFileBytes is called.
    WriteFileBytes(path, TarirCsvBytes(table));
}

void WriteTarirXml(const TTarirData& table, const QString& path)
{
    WriteFileBytes(path, TarirXmlBytes(table));
}

TTarirData ReadTarirCsv(const QString& path)
{
    return Parsed(path, [](const QByteArray& bytes) { return ParseTarirCsv(bytes); });
}

std::optional<TTarirData> ReadTarirXml(const QString& path, const TSensorChooser& chooser)
{
    // The chooser is captured by reference, and a cancel comes back as none.
    return Parsed(path, [&chooser](const QByteArray& bytes) { return ParseTarirXml(bytes, chooser); });
}
