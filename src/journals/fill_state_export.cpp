/*
 * Writes the fill-state export as two files from the events in the given order. Each type 14 event
 * becomes a CSV row of its moment and seven short fields, under a header. Every other event
 * becomes a line of number, moment, name and information in a .txt file next to the CSV. Both
 * files are built as text, encoded in CP1251 and saved together by SaveWholeFiles.
 */
#include "journals/fill_state_export.h"

#include "journals/event_order.h"
#include "journals/event_types.h"
#include "journals/journal_text.h"
#include "journals/local_db.h"
#include "model/whole_files.h"
#include "protocol/cp1251.h"
#include "protocol/exceptions.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr quint8 kFillStateType = 14;
#ifdef Q_OS_WIN
// On Windows paths compare without case, so "a.TXT" clashes with "a.txt".
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

const QString kHeader = QStringLiteral("Дата и время;Состояние;Наличие связи с ТРК;Литровый суммарник;"
                                       "Килограммовый суммарник;Мгновенная производительность;Плотность;Температура");

// Fields are joined with ';', and each is quoted as FillStateField does it.
QString Record(const QStringList& fields)
{
    QString line;
    for (const QString& f : fields) {
        if (!line.isEmpty())
            line += QLatin1Char(';');
        line += FillStateField(f);
    }
    return line;
}

} // namespace

QString FillStateField(const QString& text)
{
    static const QString kSpecial = QStringLiteral(";\"\r\n");
    // A field with no ';', quote or line break is written as it is. Otherwise it is quoted and
    // inner quotes are doubled, so a"b becomes "a""b".
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return kSpecial.contains(c); }))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

TFillStateFiles FillStateBytes(const TLocalDB& db, const TEventOrder& order)
{
    QString csv = kHeader + QLatin1String("\r\n");
    QString txt;
    for (int row = 0; row < order.Count(); ++row) {
        const int position = order.Position(row);
        const TEventRec& e = *db.Event(position);
        const QString moment = PackedMomentText(e.Moment);
        if (e.Type == kFillStateType) {
            // The short data are the seven fields after the moment.
            csv += Record(QStringList{moment} + EventShortData(e).split(QLatin1Char(';')));
            csv += QLatin1String("\r\n");
        } else {
            // An event whose number is 0 is numbered by its position in the store.
            const qint64 number = e.Number != 0 ? e.Number : position;
            txt += Record({QString::number(number), moment, EventName(e), EventInfo(e)});
            // Text lines end with ';' before the line break; CSV rows do not.
            txt += QLatin1String(";\r\n");
        }
    }
    return {ToCp1251(csv), ToCp1251(txt)};
}

QString FillStateTextPath(const QString& csvPath)
{
    const QFileInfo info(csvPath);
    // The text file gets the CSV's folder and base name, so state.csv gives state.txt.
    // completeBaseName keeps inner dots, so a.b.csv gives a.b.txt.
    const QString path = info.dir().filePath(info.completeBaseName() + QStringLiteral(".txt"));
    // A CSV path that ends in .txt would be overwritten by the text file, so it is refused.
    if (QFileInfo(path).absoluteFilePath().compare(info.absoluteFilePath(), kFileNameCase) == 0)
        throw EKelvoException(QStringLiteral("%1: файл экспорта не может быть текстовым файлом с расширением .txt - "
                                             "так называется файл остальных событий")
                                  .arg(QDir::toNativeSeparators(csvPath)));
    return path;
}

void SaveFillState(const TLocalDB& db, const TEventOrder& order, const QString& csvPath)
{
    // The path check runs first, so a refused name throws before anything is built or written.
    const QString txtPath = FillStateTextPath(csvPath);
    const TFillStateFiles files = FillStateBytes(db, order);
    SaveWholeFiles({{csvPath, files.Csv}, {txtPath, files.Txt}});
}
