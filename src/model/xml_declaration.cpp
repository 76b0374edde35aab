/*
 * Finds the encoding named in an XML declaration and tells whether a name means code page 1251.
 */
#include "model/xml_declaration.h"

#include <QRegularExpression>
#include <QStringList>

QString DeclaredXmlEncoding(const QByteArray& bytes)
{
    // Only a declaration at the very first byte counts, so a file that starts with a byte-order
    // mark or is in UTF-16 gives empty.
    if (!bytes.startsWith("<?xml"))
        return QString();
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return QString();
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const auto m = encoding.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

bool IsCp1251EncodingName(const QString& name)
{
    static const QStringList names{QStringLiteral("cp1251"), QStringLiteral("windows-1251"), QStringLiteral("cp-1251"),
                                   QStringLiteral("win-1251")};
    return names.contains(name.toLower());
}
