/*
 * Reads the operators file through the INI parser and reads it again on every call, at most
 * kProvidersFileLimit bytes each time. The operator list and a chosen operator's fields therefore
 * come from the file as it stands at that moment.
 */
#include "model/providers_file.h"

#include "protocol/ini_file.h"

#include <QFile>

namespace {

TIniFile ReadLimited(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty INI, so callers see no sections and empty
    // values.
    if (!file.open(QIODevice::ReadOnly))
        return TIniFile();
    return TIniFile(file.read(kProvidersFileLimit));
}

} // namespace

QList<TProvider> ReadProviders(const QString& path)
{
    const TIniFile ini = ReadLimited(path);
    QList<TProvider> providers;
    for (const QString& section : ini.Sections()) {
        const QString name = ini.ReadString(section, QStringLiteral("Name")).trimmed();
        if (!name.isEmpty())
            providers.append({section, name});
    }
    return providers;
}

TProviderLogin ReadProviderLogin(const QString& path, const QString& section)
{
    const TIniFile ini = ReadLimited(path);
    return {ini.ReadString(section, QStringLiteral("Gate")), ini.ReadString(section, QStringLiteral("Login")),
            ini.ReadString(section, QStringLiteral("Pswrd"))};
}
