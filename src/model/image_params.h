#pragma once
// Which catalogue parameters a saved image carries. An image clones a
// station's settings onto other controllers, so it leaves out what is not
// a setting: read-only and write-only parameters, the clock, the shift and
// its next opening, the protected-mode switch (writing it would cut the
// link off half-way), counters and alarms that are only ever reset to 0,
// and parameters that hold a password (never stored in a file in the clear).

#include "model/dev_image.h"
#include "model/param.h"

// The parameter holds a password (or a connection string with one): it is
// never saved, and a comparison never shows its value.
bool HoldsSecret(qint32 reg);

bool SavedInImage(const TParam& param);

// The saved parameters of the catalogue as image groups without values: one
// group per parameter group in the order of its first parameter, named with
// the group's caption, each parameter under its KindCode.
QList<TImageGroup> CatalogueImageGroups(const TParamList& list);
