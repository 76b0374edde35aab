/*
 * Builds the table requests for wallet and fill records and turns the answers into store input:
 * card texts, amounts, the device caption and the identifier correction from fix.ini. FillTableRec
 * sets the order and defaults of the fields, and FillInputOf reads them back by the same positions
 * named in TFillField, so the two must change together.
 */
#include "journals/fill_record.h"

#include "protocol/ini_file.h"

#include <QDateTime>
#include <cmath>

namespace {

// Fields are listed in FillTableRec's order; ffHoseAddr and those after it are optional.
enum TFillField {
    ffMoment,
    ffWallet,
    ffCard,
    ffVolume,
    ffType,
    ffTotaliser,
    ffHoseAddr,
    ffSide,
    ffHose,
    ffFuel,
    ffOrderId,
    ffTank,
    ffMass,
    ffCard2,
};

QVariant Field(const TTableRec& rec, int i)
{
    // A field beyond the answer's length reads as a null variant, which converts to 0, an invalid
    // date or an empty text.
    return i < rec.Fields.size() ? rec.Fields[i].Value.Item(0) : QVariant();
}

TCurrency AmountOf(const QVariant& v)
{
    // Amounts already decoded as TCurrency are kept exactly; any other kind of value is converted
    // through a double.
    if (v.metaType() == QMetaType::fromType<TCurrency>())
        return v.value<TCurrency>();
    return TCurrency::FromDouble(v.toDouble());
}

} // namespace

TTableRec WalletTableRec(qint32 recNo)
{
    return TTableRec(recNo, 1, vtInteger);
}

TTableRec FillTableRec(qint32 recNo)
{
    TTableRec rec(recNo);
    rec.Add(TValue(vtDateTime, true));
    rec.Add(TValue(vtInteger, true));
    rec.Add(TValue(vtAnswerType, true));
    rec.Add(TValue(vtCurrency, true));
    rec.Add(TValue(vtInteger, true));
    rec.Add(TValue(vtCurrency, true));
    rec.Add(TValue::WithDefault(vtInteger, 0));
    rec.Add(TValue::WithDefault(vtInteger, 0));
    rec.Add(TValue::WithDefault(vtInteger, 0));
    // A missing fuel field defaults to -1.
    rec.Add(TValue::WithDefault(vtInteger, -1));
    rec.Add(TValue::WithDefault(vtInt64, qint64(0)));
    rec.Add(TValue::WithDefault(vtInteger, 0));
    // The mass default, -10000 at four decimals, is -1 kg, which the fill list shows as no mass.
    rec.Add(TValue::WithDefault(vtCurrency, QVariant::fromValue(TCurrency{-10000})));
    rec.Add(TValue::WithDefault(vtAnswerType, 0));
    return rec;
}

qint32 WalletCodeOf(const TTableRec& rec)
{
    return Field(rec, 0).toInt();
}

QString FillCardText(const QVariant& value, bool withNames, qint32 fillType, const TLocalDB& db)
{
    QString text;
    if (value.metaType() == QMetaType::fromType<QString>()) {
        text = value.toString();
    } else {
        // Numbers come by their own kind, as reals; codes stay whole below 2^53.
        const double d = std::floor(value.toDouble());
        // A value that is not finite or is outside the qint64 range becomes 0, that is the card 0;
        // 255.7 is rounded down to 255 and written as "FF".
        const qint64 n = std::isfinite(d) && std::fabs(d) < 9.2e18 ? qint64(d) : 0;
        text = QString::number(n, 16).toUpper();
    }
    // Only the exact text "0" counts as no card, so "00" is kept as it is.
    if (text != QLatin1String("0"))
        return text;
    if (!withNames)
        return QString();
    if (fillType == 0)
        return db.CashName;
    if (fillType == 3)
        return db.OverfillName;
    return QString();
}

TFillInput FillInputOf(const TTableRec& rec, const QString& device, qint64 fillId, const TLocalDB& db)
{
    TFillInput f;
    f.Device = device;
    f.RecordNo = rec.RecNo;
    f.FillId = fillId;
    f.Moment = Field(rec, ffMoment).toDateTime();
    f.Wallet = Field(rec, ffWallet).toInt();
    f.FillType = Field(rec, ffType).toInt();
    // Only the first card field can take the cash or overfill name; a 0 in the second card field
    // gives empty text.
    f.Card = FillCardText(Field(rec, ffCard), true, f.FillType, db);
    f.Card2 = FillCardText(Field(rec, ffCard2), false, f.FillType, db);
    f.Volume = AmountOf(Field(rec, ffVolume));
    f.Totaliser = AmountOf(Field(rec, ffTotaliser));
    f.HoseAddr = Field(rec, ffHoseAddr).toInt();
    f.Side = Field(rec, ffSide).toInt();
    f.Hose = Field(rec, ffHose).toInt();
    f.Fuel = Field(rec, ffFuel).toInt();
    f.OrderId = Field(rec, ffOrderId).toLongLong();
    f.Tank = Field(rec, ffTank).toInt();
    f.Mass = AmountOf(Field(rec, ffMass));
    return f;
}

QString FillDeviceCaption(const QString* name, qint64 deviceId)
{
    const QString number = QString::number(deviceId);
    if (!name)
        return QStringLiteral("Kelvo-740 (%1)").arg(number);
    // The name "AZS" with id 12 gives "AZS (12)", and the name "12" gives just "12".
    if (name->isEmpty() || *name == number)
        return number;
    return QStringLiteral("%1 (%2)").arg(*name, number);
}

qint64 FixDelta(const QString& fixIniPath, qint64 deviceId)
{
    if (fixIniPath.isEmpty())
        return 0;
    const TIniFile ini = TIniFile::FromFile(fixIniPath);
    return ini.ReadInteger(QStringLiteral("Dev_%1").arg(deviceId), QStringLiteral("FirstFillID"), 0);
}
