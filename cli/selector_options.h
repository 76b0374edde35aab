#pragma once
// The options that say which side, hose, protocol, tank and terminal side
// the per-group parameters are read and written for, and --in-house: shared
// by every subcommand that reads or writes the catalogue.

#include "cli_args.h"

#include "operations/register_actions.h"

// --side, --hose, --protocol, --tank, --terminal, --in-house.
QList<TCliOption> SelectorOptions();
// The selector table the options give; 1 for every one left out.
TSelectorTable SelectorsFrom(const TCliArgs& args);
// The catalogue's in-house entries: --in-house, or the workstation is in-house.
bool InHouse(const TCliArgs& args);
