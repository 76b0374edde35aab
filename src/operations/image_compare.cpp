/*
 * Compares an image with what TActionReadDeviceImage read, and captures an image from a
 * controller. The diff first merges the image's configuration into the device's and checks it, and
 * stops with a refusal if either fails. Otherwise it lists one row per side or hose field, then
 * one row per register read. The capture copies the configuration, then gathers for each parameter
 * the distinct values and the first real refusal over all its indexes, and keeps only parameters
 * that agree. Both compare values through SameImageValue, which compares them at the precision the
 * wire keeps.
 */
#include "operations/image_compare.h"

#include "model/image_merge.h"
#include "model/image_params.h"
#include "model/image_values.h"
#include "protocol/command_args.h"
#include "protocol/error_meaning.h"

#include <QDateTime>

namespace {

const QString kHidden = QStringLiteral("*");

// Round-trips the value through the wire's number format so both sides carry the same rounding.
// When the conversion fails, the value is compared as it is.
double WireReal(double v)
{
    TkhNumber n;
    return TkhNumber::FromReal(v, n) ? n.ToReal() : v;
}

TCurrency CurrencyOf(const QVariant& v)
{
    // Any value that is not already a TCurrency is converted from its double value, so a currency
    // and a plain number can be compared.
    return v.metaType() == QMetaType::fromType<TCurrency>() ? v.value<TCurrency>() : TCurrency::FromDouble(v.toDouble());
}

QDateTime ToSeconds(const QDateTime& dt)
{
    // Drops the milliseconds; the date is kept and the time is truncated to whole seconds.
    return QDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
}

QString YesNo(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

void AddRow(QList<TImageDiffRow>& rows, const QString& item, const QString& device, const QString& image)
{
    // The state comes from an exact text match of the two values as shown.
    rows << TImageDiffRow{item, QString(), device, image, device == image ? TImageState::Same : TImageState::Differs};
}

QList<TImageDiffRow> ConfRows(const TConfRec& device, const TConfRec& merged)
{
    QList<TImageDiffRow> rows;
    // Sides and hoses are walked by the merged configuration's counts; the device's record is
    // indexed at the same positions.
    for (int s = 0; s < merged.sideCount; ++s) {
        const TConfSideRec& own = device.Sides[size_t(s)];
        const TConfSideRec& side = merged.Sides[size_t(s)];
        const QString name = QStringLiteral("side %1").arg(s + 1);
        // Side addresses are compared only when the merged record writes them.
        if (merged.allowSideAddr)
            AddRow(rows, name + QStringLiteral(" addr"), QString::number(own.addr), QString::number(side.addr));
        for (int h = 0; h < side.nozzleCnt; ++h) {
            const QString hose = name + QStringLiteral(" hose %1").arg(h + 1);
            const TConfHoseRec& a = own.Nozzles[size_t(h)];
            const TConfHoseRec& b = side.Nozzles[size_t(h)];
            AddRow(rows, hose + QStringLiteral(" addr"), QString::number(a.addr), QString::number(b.addr));
            AddRow(rows, hose + QStringLiteral(" in use"), YesNo(a.active), YesNo(b.active));
        }
    }
    return rows;
}

TImageDiffRow RegRow(const TDevImage& image, const TDeviceImageRead& device, int k)
{
    const TRegRec& wanted = device.Wanted[k];
    const TRegRec& read = device.Read[k];
    const TImageTarget& t = device.Targets[k];
    const TImagePar& par = image.Groups[t.Group].Pars[t.Par];
    const bool secret = HoldsSecret(par.Reg);
    TImageDiffRow row{RegAddrText(wanted.Addr), par.Name, QString(),
                      secret ? kHidden : ImageValueText(par.Value, par.Type), TImageState::Same};
    // The order matters. Records past Answered are Unread whatever they hold. Code 5 is
    // Unsupported before any other code is checked. A record that answered with no code but
    // carries no value is also Unread.
    if (k >= device.Answered) {
        row.State = TImageState::Unread;
        row.Device = QStringLiteral("no answer");
    } else if (IsUnsupportedCode(read.ErrText)) {
        row.State = TImageState::Unsupported;
        row.Device = QStringLiteral("code ") + read.ErrText;
    } else if (!read.ErrText.isEmpty() || read.Value.Count() == 0) {
        row.State = TImageState::Unread;
        row.Device = read.ErrText.isEmpty() ? QStringLiteral("no value") : QStringLiteral("code ") + read.ErrText;
    } else {
        const QVariant value = read.Value.Item(0);
        // A secret register hides both sides of the row, yet its state still comes from comparing
        // the real values.
        row.Device = secret ? kHidden : ImageValueText(value, par.Type);
        row.State = SameImageValue(par.Value, value, par.Type) ? TImageState::Same : TImageState::Differs;
    }
    return row;
}

} // namespace

int TImageDiff::Differences() const
{
    int n = 0;
    for (const TImageDiffRow& r : Rows)
        n += r.State == TImageState::Differs || r.State == TImageState::Unread;
    return n;
}

bool SameImageValue(const QVariant& image, const QVariant& device, quint8 type)
{
    switch (type) {
    case vtByte:
    case vtInteger:
    case vtInt64:
        // All integer types are compared as 64-bit values.
        return image.toLongLong() == device.toLongLong();
    case vtCurrency:
        return CurrencyOf(image) == CurrencyOf(device);
    case vtReal:
        return WireReal(image.toDouble()) == WireReal(device.toDouble());
    case vtDate:
        // A date compares only its day, so any time part on either side is ignored.
        return image.toDateTime().date() == device.toDateTime().date();
    case vtDateTime:
        return ToSeconds(image.toDateTime()) == ToSeconds(device.toDateTime());
    default:
        return image.toString() == device.toString();
    }
}

TImageDiff DiffDeviceImage(const TDevImage& image, const TDeviceImageRead& device)
{
    TImageDiff diff;
    TConfRec merged;
    // Validate runs only when the merge succeeded, so Refusal holds the first reason found.
    diff.Refusal = MergeImageConf(image.Config, device.Conf, ImageSideStart(image.Types, device.ProjectVariant), merged);
    if (diff.Refusal.isEmpty())
        Validate(merged, diff.Refusal);
    if (!diff.Refusal.isEmpty())
        return diff;
    diff.Rows = ConfRows(device.Conf, merged);
    // One row per register read, after the configuration rows.
    for (int k = 0; k < device.Read.size(); ++k)
        diff.Rows << RegRow(image, device, k);
    return diff;
}

TDevImage CaptureDeviceImage(const QList<TImageGroup>& groups, const TDeviceImageRead& device, QStringList& leftOut)
{
    TDevImage image;
    const TConfRec& conf = device.Conf;
    image.Config.allowSideAddr = conf.allowSideAddr;
    for (int s = 0; s < conf.sideCount; ++s) {
        const TConfSideRec& side = conf.Sides[size_t(s)];
        TImageSide out;
        // Without side addressing the image records kImageNoSideAddr instead of the address read.
        out.addr = conf.allowSideAddr ? side.addr : kImageNoSideAddr;
        for (int h = 0; h < side.nozzleCnt; ++h) {
            TConfHoseRec hose = side.Nozzles[size_t(h)];
            // Tanks are not captured; each hose goes into the image with Tank 0.
            hose.Tank = 0;
            out.Nozzles << hose;
        }
        image.Config.Sides << out;
    }

    // What the indexes of each parameter answered.
    struct TSeen {
        QList<QVariant> Values; // distinct, in order
        QString Code;           // the first code that is not "not supported"
    };
    QList<QList<TSeen>> seen;
    for (const TImageGroup& g : groups)
        seen << QList<TSeen>(g.Pars.size());
    for (int k = 0; k < device.Read.size(); ++k) {
        const TImageTarget& t = device.Targets[k];
        const TRegRec& r = device.Read[k];
        TSeen& s = seen[t.Group][t.Par];
        const quint8 type = groups[t.Group].Pars[t.Par].Type;
        // An unanswered record sets the reason to "no answer", even over a code noted earlier.
        if (k >= device.Answered) {
            s.Code = QStringLiteral("no answer");
        } else if (!r.ErrText.isEmpty() || r.Value.Count() == 0) {
            // Code 5 is skipped silently. Only the first other code is kept.
            if (!IsUnsupportedCode(r.ErrText) && s.Code.isEmpty())
                s.Code = QStringLiteral("code ") + r.ErrText;
        } else if (std::none_of(s.Values.begin(), s.Values.end(),
                                [&](const QVariant& v) { return SameImageValue(v, r.Value.Item(0), type); })) {
            s.Values << r.Value.Item(0);
        }
    }
    for (int g = 0; g < groups.size(); ++g) {
        TImageGroup out{groups[g].Num, groups[g].Name, {}};
        for (int p = 0; p < groups[g].Pars.size(); ++p) {
            TImagePar par = groups[g].Pars[p];
            const TSeen& s = seen[g][p];
            const QString what = QStringLiteral("%1 %2").arg(par.Reg).arg(par.Name);
            // A reason outranks the values. Two or more distinct values are listed; for example,
            // "the values differ (10, 12)". Exactly one value is kept. A parameter with no value
            // and no reason (every index unsupported) is dropped without a word.
            if (!s.Code.isEmpty()) {
                leftOut << QStringLiteral("%1: %2").arg(what, s.Code);
            } else if (s.Values.size() > 1) {
                QStringList values;
                for (const QVariant& v : s.Values)
                    values << (HoldsSecret(par.Reg) ? kHidden : ImageValueText(v, par.Type));
                leftOut << QStringLiteral("%1: the values differ (%2)").arg(what, values.join(QStringLiteral(", ")));
            } else if (s.Values.size() == 1) {
                par.Value = s.Values[0];
                out.Pars << par;
            }
        }
        // A group in which no parameter was kept is left out of the image.
        if (!out.Pars.isEmpty())
            image.Groups << out;
    }
    return image;
}
