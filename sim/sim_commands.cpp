/*
 * Answers the built-in request commands: register read and write, table read, device information
 * and session start. Each handler builds a TSimAnswer carrying the request's code, takes its
 * arguments from the command, and reports a bad request as an error argument inside the answer
 * instead of failing. Only the register write changes the device, and it waits in Commit until the
 * answer fits in the frame.
 */
#include "sim/sim_commands.h"

#include "protocol/command_args.h"
#include "protocol/kh_command.h"
#include "sim/sim_device.h"
#include "sim/sim_register.h"

namespace {

// The register address a register command starts with, or none.
std::optional<TRegAddress> TakeAddress(TkhCommand& command)
{
    // The argument is consumed even when it is not an address.
    const TArgPtr arg = command.NextArg();
    if (!arg || arg->Kind() != TArgKind::RegAddr)
        return std::nullopt;
    return static_cast<const TkhRegAddr*>(arg.get())->Addr;
}

} // namespace

TSimAnswer SimReadRegister(TkhCommand& command, TSimRegisterStore& device)
{
    TSimAnswer answer(command.Code());
    const auto addr = TakeAddress(command);
    // Without an address, the error code is the only argument; no address is echoed.
    if (!addr)
        return answer.Add(TSimArg::OfError(kSimBadArgument));
    // The address goes first, before the values or the error code, in every answer that has one.
    answer.Add(TSimArg::OfAddress(*addr));
    const TSimRead read = device.Read(*addr);
    if (!read.Error.isEmpty())
        return answer.Add(TSimArg::OfError(read.Error));
    for (const QVariant& v : read.Values)
        answer.Add(TSimArg::Of(read.Type, v));
    return answer;
}

TSimAnswer SimWriteRegister(TkhCommand& command, TSimRegisterStore& device)
{
    TSimAnswer answer(command.Code());
    const auto addr = TakeAddress(command);
    if (!addr)
        return answer.Add(TSimArg::OfError(kSimBadArgument));
    answer.Add(TSimArg::OfAddress(*addr));
    quint8 type = vtInteger;
    const QString refused = device.CheckWrite(*addr, &type);
    if (!refused.isEmpty())
        return answer.Add(TSimArg::OfError(refused));
    QVariantList values;
    // The values are read as the type that CheckWrite reported for the register. A write with no
    // values is refused like a bad one.
    if (!ReadSimValues(command, type, values) || values.isEmpty())
        return answer.Add(TSimArg::OfError(kSimBadArgument));
    // For example, with MaxChars 4, writing "ABCDE" answers code 3. The length is that of the
    // value as a string, for any type.
    if (const int max = device.MaxChars(*addr); max > 0)
        for (const QVariant& v : values)
            if (v.toString().size() > max)
                return answer.Add(TSimArg::OfError(kSimBadArgument));
    const TRegAddress at = *addr;
    // The store is captured by reference and must outlive the answer until the commit runs. The
    // address and values are captured by value.
    answer.Commit = [&device, at, values] { device.ApplyWrite(at, values); };
    return answer;
}

TSimAnswer SimReadTable(TkhCommand& command, TSimDevice& device)
{
    TSimAnswer answer(command.Code());
    qint32 table = 0;
    qint32 record = 0;
    // Both table and record numbers are required. Because of the short-circuit, the record is read
    // only once the table number is read.
    if (!command.GetInteger(table) || !command.GetInteger(record))
        return answer.Add(TSimArg::OfError(kSimBadArgument));
    const auto fields = device.TableRecord(table, record);
    if (!fields)
        return answer.Add(TSimArg::OfError(kSimNotSupported));
    for (const TSimValue& f : *fields)
        answer.Add(TSimArg::Of(f.Type, f.Value));
    return answer;
}

TSimAnswer SimDeviceInfo(TkhCommand& command, TSimDevice& device)
{
    TSimAnswer answer(command.Code());
    answer.Add(TSimArg::Of(vtString, device.Name()));
    answer.Add(TSimArg::Of(vtInteger, device.Id()));
    return answer;
}

TSimAnswer SimSessionStart(TkhCommand& command, TSimDevice& device)
{
    TSimAnswer answer(command.Code());
    if (device.OldController())
        return answer.Add(TSimArg::OfError(QStringLiteral("2")));
    const int own = device.PacketSize();
    const TArgPtr arg = command.NextArg();
    // A missing argument, or a skipped one, answers the device's own packet size.
    if (!arg || arg->Kind() == TArgKind::Missed)
        return answer.Add(TSimArg::Of(vtInteger, own));
    qint32 proposed = 0;
    if (!command.GetInteger(arg.get(), proposed))
        return answer.Add(TSimArg::OfError(kSimBadArgument));
    // For example, with an own size of 256: a proposal of 1024 answers 256, a proposal of 128
    // answers 128, and 0 or a negative number answers 256.
    return answer.Add(TSimArg::Of(vtInteger, proposed > 0 ? std::min(proposed, own) : own));
}
