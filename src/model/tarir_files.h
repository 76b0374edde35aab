#pragma once
// Calibration tables in files, as level-gauge tables travel between
// workstations: a comma-separated text (one "code,value" line per point) and
// an XML document of sensors with their "value" elements. Numbers use the
// workstation's decimal separator (QLocale()); both files are code page 1251
// with CR LF line ends.
//
// The parsers take outside input. Whatever they cannot take ends with the
// line and the reason; a table is returned whole or not at all.

#include "model/file_line_error.h"
#include "model/tarir_data.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class ETarirFileError : public EFileLineError {
public:
    using EFileLineError::EFileLineError;
};

// Files beyond this are refused unread: no calibration table comes near it,
// and a file picked by mistake must not fill the memory.
constexpr qint64 kMaxTarirFileBytes = 16 * 1024 * 1024;

// Asked when an XML file offers several sensors, with the variants text
// (" 3 5 ": a blank, then each number and a blank) and the first number.
// Returns the answer as typed, or none to cancel. An answer that names no
// sensor is asked again, so a chooser that cannot ask a person must cancel
// (or throw) rather than repeat itself.
using TSensorChooser = std::function<std::optional<QString>(const QString& variants, qint32 first)>;

// --- the formats, on bytes (no I/O); parsers throw ETarirFileError
QByteArray TarirCsvBytes(const TTarirData& table);
TTarirData ParseTarirCsv(const QByteArray& bytes);

QByteArray TarirXmlBytes(const TTarirData& table);
// None when the chooser cancelled. Without a chooser, a file of several
// sensors is refused with their numbers.
std::optional<TTarirData> ParseTarirXml(const QByteArray& bytes, const TSensorChooser& chooser);

// --- files; every failure is an EKelvoException whose message begins with
// the path ("table.csv: строка 3: ...")
enum class TTarirFormat { Unknown, Csv, Xml };
// By the extension, in any letter case.
TTarirFormat TarirFormatOf(const QString& path);

// The file is replaced only once it is written whole.
void WriteTarirCsv(const TTarirData& table, const QString& path);
void WriteTarirXml(const TTarirData& table, const QString& path);
TTarirData ReadTarirCsv(const QString& path);
std::optional<TTarirData> ReadTarirXml(const QString& path, const TSensorChooser& chooser);
