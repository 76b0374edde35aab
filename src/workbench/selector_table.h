#pragma once
// The register addressing context of the parameters page: what its selectors
// show, turned into the per-group numbers the catalogue actions take.

#include "model/conf_rec.h"
#include "operations/register_actions.h"

struct TSelectorInputs {
    int Side = 1;          // "№ стороны"
    int Hose = 1;          // "№ рукава" on that side
    int ProtocolIndex = 0; // position of the "Протокол" choice
    int Tank = 1;          // "№ емкости"
    int TerminalSide = 1;  // "№ стороны терминала"
};

// Group 2 takes the hose's number through the whole device, read from the
// configuration; groups without a selector hold 1.
TSelectorTable MakeSelectorTable(const TSelectorInputs& inputs, const TConfRec& conf);
