/*
 * Finds the help documents among the ":/help" resources by name without regard to case, inflates
 * the stored zlib stream with a size cap, and turns the paragraphs from ParseRtf into a
 * QTextDocument with bold, italic and underline runs. HasHelp and HelpDocument share one name
 * table built on first use. LoadHelp chains HelpDocument and RtfToDocument and leaves the view
 * empty when either step fails.
 */
#include "ui/widgets/help_resources.h"

#include "model/rtf_reader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <zlib.h>

namespace {

const QString kPrefix = QStringLiteral("PAR");

// Upper-cased name -> resource path, listed once.
const QHash<QString, QString>& Resources()
{
    // The keys are upper-cased to match the upper-cased lookups in HasHelp and HelpDocument, so
    // the case of a name never matters.
    static const QHash<QString, QString> resources = [] {
        QHash<QString, QString> r;
        for (const QString& name : QDir(QStringLiteral(":/help")).entryList(QDir::Files))
            r.insert(name.toUpper(), QStringLiteral(":/help/") + name);
        return r;
    }();
    return resources;
}

} // namespace

bool HasHelp(const QString& key)
{
    return Resources().contains((kPrefix + key).toUpper());
}

QByteArray HelpDocument(const QString& key)
{
    const QString path = Resources().value((kPrefix + key).toUpper());
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray plain;
    return InflateZlib(file.readAll(), plain) ? plain : QByteArray();
}

bool InflateZlib(const QByteArray& packed, QByteArray& plain, qsizetype limit)
{
    plain.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    zs.avail_in = uInt(packed.size());
    char chunk[16384];
    int rc = Z_OK;
    // Inflates in 16 KiB chunks, appending whatever each pass produced.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        plain.append(chunk, qsizetype(sizeof chunk - zs.avail_out));
        // Checked after each chunk, so output stops at most one chunk past the limit; the default
        // is 4 << 20, that is 4194304 bytes.
        if (plain.size() > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        // No progress with input left means the stream is cut short.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&zs);
    // Any end other than Z_STREAM_END (a zlib error, the size limit or a cut-off stream) empties
    // plain and returns false.
    if (rc != Z_STREAM_END) {
        plain.clear();
        return false;
    }
    return true;
}

bool RtfToDocument(const QByteArray& rtf, QTextDocument& doc)
{
    doc.clear();
    QList<TRtfParagraph> paragraphs;
    if (!ParseRtf(rtf, paragraphs))
        return false;
    QTextCursor cursor(&doc);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        // A block is inserted only between paragraphs, so n paragraphs give n blocks and no
        // trailing empty one.
        if (i > 0)
            cursor.insertBlock();
        for (const TRtfRun& run : paragraphs[i]) {
            // Each run gets a fresh format, so no attribute carries over from the run before it.
            QTextCharFormat format;
            format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.Italic);
            format.setFontUnderline(run.Underline);
            cursor.insertText(run.Text, format);
        }
    }
    return true;
}

bool LoadHelp(QTextEdit* view, const QString& key)
{
    view->clear();
    const QByteArray rtf = HelpDocument(key);
    if (rtf.isEmpty())
        return false;
    if (RtfToDocument(rtf, *view->document())) {
        // The view's cursor moved along with the text put in: back to the first line.
        view->moveCursor(QTextCursor::Start);
        return true;
    }
    view->clear();
    return false;
}
