#pragma once
// The register records an image's parameters become on a controller: each
// group's values go to every side (group 1), every hose through the device
// (group 2) or every dispenser protocol (group 3) the controller has, and to
// index 1 in any other group.

#include "model/conf_rec.h"
#include "model/dev_image.h"
#include "protocol/records.h"

struct TImageIndexes {
    int Sides = 0;
    int Hoses = 0; // through the device
    int Protocols = 0;
};

// The index counts of a configuration and its protocol count.
TImageIndexes ImageIndexes(const TConfRec& conf, int protocols);

// Where a record came from: the group and parameter of the image, and the
// side, hose or protocol number it was placed at.
struct TImageTarget {
    int Group = 0;
    int Par = 0;
    int Number = 1;
};

// For each group, for each number of its index list, the group's parameters
// in order: register Reg with the number at the group's address position,
// type Type and the parameter's value.
TRegArray ImageRegs(const QList<TImageGroup>& groups, const TImageIndexes& indexes,
                    QList<TImageTarget>* targets = nullptr);
