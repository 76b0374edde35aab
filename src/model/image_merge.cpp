#include "model/image_merge.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

int SideHoses(const TConfRec& conf, int side)
{
    return std::clamp<int>(conf.Sides[size_t(side)].nozzleCnt, 0, kMaxSideHoses);
}

} // namespace

qint32 ImageSideStart(const QList<TImageType>& types, qint32 projectVariant)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const TImageType& t : types) {
        for (const QString& word : t.Values.split(blanks, Qt::SkipEmptyParts)) {
            bool ok = false;
            if (word.toLongLong(&ok) == projectVariant && ok)
                return t.Start;
        }
    }
    return 1;
}

QString MergeImageConf(const TImageConfig& image, const TConfRec& device, qint32 start, TConfRec& merged)
{
    merged = TConfRec();
    merged.allowSideAddr = device.allowSideAddr;
    merged.nozzleCountChange = false;
    const int deviceSides = std::clamp<int>(device.sideCount, 0, kMaxSides);
    const int imageSides = int(image.Sides.size());
    if (imageSides > deviceSides)
        return kTooManySides;
    // Each side keeps the device's own hose count: with hose counts that
    // differ between sides, one count for all would shift every later
    // side's hose numbers and so write hose settings onto other hoses. Where
    // all sides have the same count this is side 1's, as before.
    for (int s = 0; s < imageSides; ++s)
        if (image.Sides[s].Nozzles.size() > SideHoses(device, s))
            return kTooManyHoses;

    int hoseNumber = 0; // through the device, as the controller numbers them
    for (int s = 0; s < deviceSides; ++s) {
        TConfSideRec& side = merged.Sides[size_t(s)];
        const TConfSideRec& own = device.Sides[size_t(s)];
        const int hoses = SideHoses(device, s);
        const QList<TConfHoseRec> given = s < imageSides ? image.Sides[s].Nozzles : QList<TConfHoseRec>();
        side.addr = s < imageSides ? image.Sides[s].addr : 0;
        side.nozzleCnt = quint8(hoses);
        for (int j = 0; j < hoses; ++j) {
            TConfHoseRec& hose = side.Nozzles[size_t(j)];
            ++hoseNumber;
            if (j < given.size()) {
                hose.addr = given[j].addr;
                hose.active = given[j].active;
            } else if (s < imageSides) {
                hose.addr = quint8(2 * (j + 1) + s - 1);
            } else {
                hose.addr = quint8(hoseNumber);
            }
            hose.fuel = own.Nozzles[size_t(j)].fuel;
        }
    }
    if (merged.allowSideAddr) {
        for (int n = 1; n <= deviceSides; ++n) {
            quint8& addr = merged.Sides[size_t(n - 1)].addr;
            if (addr != 0 && addr != kImageNoSideAddr && n <= imageSides)
                continue;
            const qint64 given = qint64(start) + n - 1;
            if (given < 0 || given > 255)
                return QStringLiteral("Адрес стороны %1 (%2) вне диапазона 0-255").arg(n).arg(given);
            addr = quint8(given);
        }
    }
    merged.sideCount = quint8(deviceSides);
    return QString();
}
