/*
 * Keeps command 43's transfer mode in the device state. Entering it marks the state only when the
 * answer's Commit runs. The engine then asks SimPassesLineOn before each request and SimSilentNow
 * after it. The functions taking a device reach the state only through Inspect or Edit.
 */
#include "sim/sim_transfer.h"

#include "protocol/command_args.h"
#include "protocol/kh_command.h"
#include "sim/sim_commands.h"
#include "sim/sim_device.h"
#include "sim/sim_profile_reader.h"

namespace {

using TClock = std::chrono::steady_clock;

} // namespace

TSimAnswer SimEnterTransferMode(TkhCommand& command, TSimDevice& device)
{
    TSimAnswer answer(command.Code());
    const TSimTransferMode mode = device.Inspect([](const TSimDeviceState& s) { return s.Transfer.Mode; });
    if (mode == TSimTransferMode::Unsupported)
        return answer.Add(TSimArg::OfError(QStringLiteral("2")));
    // The argument is optional; when there is one it is a number.
    const TArgPtr arg = command.NextArg();
    // A missing argument or a number is taken; any other kind answers the bad-argument code and
    // leaves the mode off.
    if (arg && arg->Kind() != TArgKind::Number && arg->Kind() != TArgKind::Missed)
        return answer.Add(TSimArg::OfError(kSimBadArgument));
    answer.Commit = [&device] {
        device.Edit([](TSimDeviceState& s) {
            s.Transfer.Active = true;
            // The quiet period counts from when Commit runs.
            s.Transfer.LastTraffic = TClock::now();
        });
    };
    return answer;
}

bool SimPassesLineOn(TSimDevice& device)
{
    return device.Edit([](TSimDeviceState& s) {
        TSimTransfer& t = s.Transfer;
        // Answer mode sets Active too but never passes the line on, so its requests are handled as
        // usual.
        if (!t.Active || t.Mode != TSimTransferMode::Silent)
            return false;
        const auto now = TClock::now();
        // Each passed request restarts the clock. With QuietMs 10000, a request 9 s after the last
        // traffic is passed on; one 10 s after ends the mode and is handled as the controller's
        // own.
        if (now - t.LastTraffic >= std::chrono::milliseconds(t.QuietMs)) {
            t.Active = false;
            return false;
        }
        t.LastTraffic = now;
        return true;
    });
}

bool SimSilentNow(const TSimDevice& device)
{
    return device.Inspect([](const TSimDeviceState& s) {
        return s.Transfer.Active && s.Transfer.Mode == TSimTransferMode::Silent;
    });
}

void SetSimTransferMode(TSimDevice& device, TSimTransferMode mode, int quietMs)
{
    device.Edit([mode, quietMs](TSimDeviceState& s) {
        s.Transfer.Mode = mode;
        s.Transfer.QuietMs = quietMs;
    });
}

bool SimInTransferMode(const TSimDevice& device)
{
    return device.Inspect([](const TSimDeviceState& s) { return s.Transfer.Active; });
}

void LeaveSimTransferMode(TSimDevice& device)
{
    device.Edit([](TSimDeviceState& s) { s.Transfer.Active = false; });
}

void ApplySimTransferProfile(const QJsonValue& value, const TSimProfileReader& r, TSimDeviceState& state)
{
    const QString where = QStringLiteral("transferMode");
    const QString text = r.Text(value, where);
    if (text == QLatin1String("silent"))
        state.Transfer.Mode = TSimTransferMode::Silent;
    else if (text == QLatin1String("answer"))
        state.Transfer.Mode = TSimTransferMode::Answer;
    else if (text == QLatin1String("unsupported"))
        state.Transfer.Mode = TSimTransferMode::Unsupported;
    else
        r.Fail(where, QStringLiteral("\"%1\" is none of \"silent\", \"answer\", \"unsupported\"").arg(text));
}
