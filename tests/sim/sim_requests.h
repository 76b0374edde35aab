#pragma once
// Test helpers: a small controller, request frames as the tool builds them,
// and the commands of an answer frame read back.

#include "protocol/frame.h"
#include "protocol/frame_receiver.h"
#include "protocol/kh_address.h"
#include "protocol/kh_command.h"
#include "protocol/kh_parser.h"
#include "sim/sim_device.h"
#include "sim/sim_values.h"

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <functional>
#include <memory>

// A controller with ID 7 and one register, 565, an integer holding value.
inline TSimDeviceState OneRegisterDevice(int value = 5)
{
    TSimDeviceState s;
    s.Id = 7;
    TSimRegister r;
    r.Addr = RegAddressOf(565);
    r.Type = vtInteger;
    r.Values = {value};
    s.Registers.insert(SimRegKey(r.Addr), r);
    return s;
}

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A request frame; add writes its commands. Large capacity: the tool's
// packet size is not what these tests are about.
inline QByteArray Request(const std::function<void(TkhParser&)>& add,
                          const TkhAddress& address = TkhAddress::BroadcastAnswer(), bool seqSet = false)
{
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmFrame, 2000);
    p.WriteAddress(address);
    p.WriteSeq(seqSet);
    add(p);
    p.Finish();
    return p.Bytes();
}

inline QByteArray ReadRequest(const QString& addr, const TkhAddress& address = TkhAddress::BroadcastAnswer(),
                              bool seqSet = false)
{
    return Request(
        [&](TkhParser& p) {
            p.BeginCommand(1);
            p.AddRegAddr(*ParseRegAddrText(addr));
        },
        address, seqSet);
}

inline QByteArray WriteRequest(const QString& addr, quint8 type, const QVariantList& values)
{
    return Request([&](TkhParser& p) {
        p.BeginCommand(2);
        p.AddRegAddr(*ParseRegAddrText(addr));
        for (const QVariant& v : values)
            WriteSimValue(p, type, v);
    });
}

inline QByteArray CommandRequest(int code, const QVariantList& integers = {})
{
    return Request([&](TkhParser& p) {
        p.BeginCommand(code);
        for (const QVariant& v : integers)
            p.AddInteger(v.toLongLong());
    });
}

// An answer frame taken apart.
struct TAnswer {
    int Seq = -1;
    QList<std::shared_ptr<TkhCommand>> Commands;

    int Count() const { return int(Commands.size()); }
    TkhCommand& operator[](int i) const { return *Commands[i]; }
};

inline TAnswer ReadAnswer(const QByteArray& frame)
{
    TAnswer a;
    TkhParser r;
    r.Init(frame, TkhParser::pmFrame, 2000);
    a.Seq = r.ReadSeq();
    while (auto c = r.NextCommand())
        a.Commands << std::shared_ptr<TkhCommand>(c.release());
    return a;
}

// The error code a command carries after the arguments already read, or
// empty when its next argument is not one.
inline QString NextErrorCode(TkhCommand& c)
{
    const TArgPtr arg = c.NextArg();
    if (!arg || arg->Kind() != TArgKind::ErrCode)
        return QString();
    return static_cast<const TkhErrCode*>(arg.get())->Text();
}

inline QString NextAddressText(TkhCommand& c)
{
    const TArgPtr arg = c.NextArg();
    if (!arg || arg->Kind() != TArgKind::RegAddr)
        return QString();
    return RegAddrText(static_cast<const TkhRegAddr*>(arg.get())->Addr);
}

// What a serial receiver makes of bytes on the line: the first complete
// frame, or none; *tooLong tells whether it gave up on an overlong frame.
inline QByteArray FirstFrame(const QByteArray& line, bool* tooLong = nullptr)
{
    TFrameReceiver receiver(TFrameReceiver::rvSerial);
    if (tooLong)
        *tooLong = false;
    for (char ch : line) {
        const auto e = receiver.Feed(quint8(ch));
        if (e == TFrameReceiver::feFrame)
            return receiver.Frame();
        if (e == TFrameReceiver::feTooLong) {
            if (tooLong)
                *tooLong = true;
            return QByteArray();
        }
    }
    return QByteArray();
}
