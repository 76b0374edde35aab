/*
 * Checks a fuel list against what the controller can store, fuel by fuel in list order. It returns
 * the first problem as a message numbered from 1.
 */
#include "model/fuels_check.h"

#include "protocol/cp1251.h"
#include "protocol/value_encoding.h"
#include "protocol/value_types.h"

#include <QVariant>

namespace {

QString Prefix(int position)
{
    return QStringLiteral("Вид топлива %1: ").arg(position);
}

QString FuelNameError(const QString& name, int position)
{
    QByteArray bytes;
    QString bad;
    // The length is measured on the encoded bytes, and only after every character has proved
    // encodable.
    if (!TryToCp1251(name, bytes, &bad))
        return Prefix(position) + QStringLiteral("символ \"%1\" в названии не может быть записан в устройство").arg(bad);
    if (bytes.size() > kMaxFuelNameLength)
        return Prefix(position) + QStringLiteral("название длиннее %1 символов").arg(kMaxFuelNameLength);
    return QString();
}

} // namespace

QString FuelsWriteError(const TFuelsInfo& fuels)
{
    // k counts from 1 because it is the position shown to the user.
    for (int k = 1; k <= fuels.Count(); ++k) {
        const TFuelInfo& f = fuels.Fuels[k - 1];
        const QString name = FuelNameError(f.Name, k);
        if (!name.isEmpty())
            return name;
        const QString price = ValueWriteError(QVariant::fromValue(f.Price), vtCurrency);
        if (!price.isEmpty())
            return Prefix(k) + QStringLiteral("цена не может быть передана в устройство: ") + price;
    }
    return QString();
}
