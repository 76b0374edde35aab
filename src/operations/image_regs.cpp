/*
 * Expands an image's groups into register records for one controller. ImageIndexes derives the
 * per-group counts from the configuration, and ImageRegs walks group, then number 1..count, then
 * parameter. When asked, it fills targets with where each record came from, at the same position.
 */
#include "operations/image_regs.h"

#include "model/param.h"
#include "operations/register_actions.h"

#include <algorithm>

namespace {

int IndexCount(qint32 group, const TImageIndexes& n)
{
    switch (group) {
    case pgSide: return n.Sides;
    case pgHose: return n.Hoses;
    case pgProtocol: return n.Protocols;
    default: return 1;
    }
}

} // namespace

TImageIndexes ImageIndexes(const TConfRec& conf, int protocols)
{
    TImageIndexes n;
    // Hoses sums each counted side's nozzle count, each capped at kMaxSideHoses; sides beyond the
    // capped side count add nothing.
    n.Sides = std::min<int>(conf.sideCount, kMaxSides);
    for (int s = 0; s < n.Sides; ++s)
        n.Hoses += std::min<int>(conf.Sides[size_t(s)].nozzleCnt, kMaxSideHoses);
    n.Protocols = protocols;
    return n;
}

TRegArray ImageRegs(const QList<TImageGroup>& groups, const TImageIndexes& indexes, QList<TImageTarget>* targets)
{
    TRegArray regs;
    if (targets)
        targets->clear();
    for (int g = 0; g < groups.size(); ++g) {
        const TImageGroup& group = groups[g];
        // A count of 0, such as no sides, gives that group no records at all.
        const int count = IndexCount(group.Num, indexes);
        for (int number = 1; number <= count; ++number) {
            for (int p = 0; p < group.Pars.size(); ++p) {
                const TImagePar& par = group.Pars[p];
                // The index goes out as 8 bits, as the configuration's do.
                regs << TRegRec(GroupRegAddress(par.Reg, group.Num, quint8(number)), par.Type, par.Value);
                if (targets)
                    *targets << TImageTarget{g, p, number};
            }
        }
    }
    return regs;
}
