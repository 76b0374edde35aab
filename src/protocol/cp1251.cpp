#include "protocol/cp1251.h"

#include "protocol/exceptions.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace {

// Qt 6.4 reaches cp1251 only through ICU, and opening an ICU converter costs
// several times the conversion of a short string, so each thread keeps one.
// Stateless: a high surrogate at the end of a text is an error here instead
// of being held back and glued to the next, unrelated text.
constexpr auto kEncoderFlags = QStringConverter::Flag::Stateless;
constexpr char kCodePage[] = "windows-1251";

std::optional<QStringEncoder>& ThreadEncoder()
{
    thread_local std::optional<QStringEncoder> encoder;
    if (!encoder)
        encoder.emplace(kCodePage, kEncoderFlags);
    return encoder;
}

bool Encodable(QStringView piece)
{
    QStringEncoder encoder(kCodePage, kEncoderFlags);
    const QByteArray bytes = encoder(piece); // the conversion runs here
    Q_UNUSED(bytes);
    return !encoder.hasError();
}

// Only called once the whole text failed, so the slow probe costs nothing on
// the normal path.
QString FirstBadChar(const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QStringView piece = QStringView(text).mid(i, len);
        if (!Encodable(piece))
            return piece.toString();
        i += len;
    }
    return {};
}

QString DescribeChar(const QString& ch)
{
    uint code = ch.isEmpty() ? 0 : ch.at(0).unicode();
    if (ch.size() == 2)
        code = QChar::surrogateToUcs4(ch.at(0), ch.at(1));
    // A lone surrogate cannot be shown; the code point still names it.
    const QString shown = (ch.size() == 1 && ch.at(0).isSurrogate()) ? QString(QChar::ReplacementCharacter) : ch;
    const QString hex = QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("«%1» (U+%2)").arg(shown, hex);
}

} // namespace

bool TryToCp1251(const QString& text, QByteArray& out, QString* badChar)
{
    std::optional<QStringEncoder>& encoder = ThreadEncoder();
    QByteArray bytes = (*encoder)(text);
    if (!encoder->hasError()) {
        out = std::move(bytes);
        return true;
    }
    // The error flag never clears on this Qt, so the encoder is replaced.
    encoder.reset();
    out.clear();
    if (badChar)
        *badChar = FirstBadChar(text);
    return false;
}

QByteArray ToCp1251(const QString& text)
{
    QByteArray out;
    QString bad;
    if (!TryToCp1251(text, out, &bad))
        throw EKelvoException(QStringLiteral("Символ %1 нельзя передать в кодировке Windows-1251").arg(DescribeChar(bad)));
    return out;
}

QString FromCp1251(const QByteArray& bytes)
{
    thread_local QStringDecoder decoder(kCodePage);
    return decoder(bytes);
}

QString DecodeTextFile(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return FromCp1251(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}
