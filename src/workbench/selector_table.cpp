/*
 * Builds the per-group number table from the page's selectors: every group starts at 1 and only
 * the selector-backed groups are overwritten.
 */
#include "workbench/selector_table.h"

TSelectorTable MakeSelectorTable(const TSelectorInputs& inputs, const TConfRec& conf)
{
    TSelectorTable t{};
    t.fill(1);
    t[pgSide] = inputs.Side;
    t[pgHose] = HoseAddress(conf, inputs.Side, inputs.Hose);
    // The combo's zero-based position becomes a one-based protocol number: the first choice gives
    // 1.
    t[pgProtocol] = inputs.ProtocolIndex + 1;
    t[pgTank] = inputs.Tank;
    t[pgBillAcceptor] = inputs.TerminalSide;
    t[pgPaymentPost] = inputs.TerminalSide;
    t[pgPaymentSystem] = inputs.TerminalSide;
    return t;
}
