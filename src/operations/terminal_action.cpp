/*
 * Runs one terminal line as a batch step. It parses the line, points the driver at the address the
 * line names, and sends the line's commands. A line without commands returns true and sends
 * nothing.
 */
#include "operations/terminal_action.h"

#include "driver/batched_requests.h"
#include "driver/kelvo_driver.h"
#include "operations/terminal_syntax.h"
#include "protocol/exceptions.h"

TActionTerminal::TActionTerminal(QString request, QString caption)
    : TAction(std::move(caption)), m_request(std::move(request))
{
}

bool TActionTerminal::Execute()
{
    TTerminalRequest request = ParseTerminalLine(m_request);
    if (request.Commands.isEmpty())
        return true;
    TKelvoDriver* d = Driver();
    if (request.Address)
        d->SetExplicitAddress(request.Address);
    // The guard clears the explicit address on return and when SendCmds or the throw below
    // unwinds, so later steps use the usual address.
    struct TAddressReset {
        TKelvoDriver* driver;
        ~TAddressReset() { driver->SetExplicitAddress(std::nullopt); }
    } reset{d};
    // A line too long for one request would otherwise end silently.
    if (!d->Commands().SendCmds(request.Commands, QStringLiteral("Команда с терминала"), 4))
        throw EKelvoException(NoRoomText());
    return true;
}
