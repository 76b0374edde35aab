/*
 * Builds the command-19 request and parses the answer. The request is a broadcast frame with one
 * command that has no arguments. The parser accepts only a frame passing CheckFrame whose first
 * command carries a string and then an integer.
 */
#include "protocol/device_info.h"

#include "protocol/frame.h"
#include "protocol/kh_parser.h"

#include <limits>

namespace {

constexpr int kDeviceInfoCommand = 19;

} // namespace

QByteArray DeviceInfoRequest()
{
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmFrame, 2 * kMaxFrameBytes);
    p.WriteAddress(TkhAddress::BroadcastAnswer());
    p.WriteSeq(false);
    p.BeginCommand(kDeviceInfoCommand);
    p.Finish();
    return p.Bytes();
}

std::optional<TDeviceInfo> ParseDeviceInfo(const QByteArray& frame)
{
    if (CheckFrame(frame) != TFrameCheck::Ok)
        return std::nullopt;
    TkhParser reader;
    reader.Init(frame, TkhParser::pmFrame, 0);
    const auto command = reader.NextCommand();
    if (!command || command->Code() != kDeviceInfoCommand)
        return std::nullopt;
    const TArgPtr name = command->NextArg();
    if (!name || name->Kind() != TArgKind::String)
        return std::nullopt;
    TDeviceInfo info;
    if (!command->GetString(name.get(), info.Name))
        return std::nullopt;
    qint64 id = 0;
    // The ID is read as 64 bits, so negatives and values above the 32-bit range are rejected
    // before narrowing.
    if (!command->GetInt64(id) || id < 0 || id > std::numeric_limits<quint32>::max())
        return std::nullopt;
    info.Id = static_cast<quint32>(id);
    return info;
}
