#include "model/image_params.h"

#include <QSet>

namespace {

const QSet<qint32> kSecrets = {
    496, // provider connection string: access point, login and password
    508, // keyboard lock password
    690, // SMS password
};

// States and events rather than settings.
const QSet<qint32> kStates = {
    125,                          // the clock
    500,                          // protected mode
    628, 629,                     // shift state, next automatic opening
    640, 643, 650, 651, 652, 653, // leak, difference and link-loss figures: reset with 0 only
    656,                          // the sales stop those differences set
    801,                          // receipts left in the printer
};

} // namespace

bool HoldsSecret(qint32 reg)
{
    return kSecrets.contains(reg);
}

bool SavedInImage(const TParam& param)
{
    const qint32 reg = param.FirstRegister();
    return param.Access == paReadWrite && !kStates.contains(reg) && !HoldsSecret(reg);
}

QList<TImageGroup> CatalogueImageGroups(const TParamList& list)
{
    QList<TImageGroup> groups;
    for (int i = 0; i < list.Count(); ++i) {
        const TParam& p = *list.Items(i);
        if (!SavedInImage(p))
            continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&p](const TImageGroup& g) { return g.Num == p.Group; });
        if (group == groups.end())
            group = groups.insert(groups.end(), TImageGroup{p.Group, GroupCaption(p.Group), {}});
        group->Pars << TImagePar{p.FirstRegister(), p.Name, p.KindCode(), QVariant()};
    }
    return groups;
}
