/*
 * Runs the stored body on the step's driver, counting each run in the shared Runs counter.
 */
#include "driver/call_action.h"

#include "driver/kelvo_driver.h"

TActionCall::TActionCall(QString caption, TBody body) : TAction(std::move(caption)), m_body(std::move(body)) {}

bool TActionCall::Execute()
{
    ++*Runs;
    return m_body(*Driver());
}
