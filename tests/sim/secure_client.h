#pragma once
// Test helper: the tool's side of secure mode at the byte level - the
// session request, encrypted requests and the answers opened - so that the
// simulator's protected mode is tested without the driver.

#include "protocol/crypt.h"
#include "sim_requests.h"

#include <QString>

class TSecureClient {
public:
    TSecureClient(const TCipherKey& master, const QString& password) : Crypt(master)
    {
        Crypt.SetPassword(password);
    }

    TCrypt Crypt;

    QByteArray SessionRequest() const
    {
        return Request([](TkhParser& p) { p.BeginCommand(99); });
    }

    // The inner commands added by add, closed, encrypted and put into 99;
    // tamper may change the ciphertext on its way.
    QByteArray SecureRequest(const std::function<void(TkhParser&)>& add,
                             const std::function<void(QByteArray&)>& tamper = {})
    {
        TkhParser inner;
        inner.Init(QByteArray(), TkhParser::pmInner, 1000);
        add(inner);
        inner.Finish(true);
        auto cipher = Crypt.Encrypt(inner.Bytes());
        if (!cipher)
            return QByteArray();
        if (tamper)
            tamper(*cipher);
        return Request([&](TkhParser& p) {
            p.BeginCommand(99);
            p.AddInteger(Crypt.Stamp());
            p.AddStringBytes(*cipher);
        });
    }

    struct TReply {
        QString Error;        // the envelope's error code, if any
        quint32 Session = 0;  // the new session value
        bool Opened = false;  // the inner answer decrypted to a valid CRC
        TAnswer Inner;        // its commands
    };

    // Takes the new session value as the tool does, then opens the answer.
    TReply Read(const QByteArray& frame)
    {
        TReply reply;
        const TAnswer outer = ReadAnswer(frame);
        if (outer.Count() != 1 || outer[0].Code() != 99)
            return reply;
        const TArgPtr first = outer[0].NextArg();
        if (first && first->Kind() == TArgKind::ErrCode) {
            reply.Error = static_cast<const TkhErrCode*>(first.get())->Text();
            return reply;
        }
        qint64 session = 0;
        if (!first || !outer[0].GetInt64(first.get(), session))
            return reply;
        reply.Session = quint32(session);
        Crypt.SetSession(reply.Session);
        const TArgPtr second = outer[0].NextArg();
        if (!second || second->Kind() != TArgKind::String)
            return reply;
        const auto plain = Crypt.Decrypt(static_cast<const TkhString*>(second.get())->Bytes);
        if (!plain || Crc16Modbus(*plain) != 0)
            return reply;
        reply.Opened = true;
        TkhParser r;
        r.Init(plain->left(plain->size() - 2), TkhParser::pmInner, 0);
        r.SetPositioned();
        while (auto c = r.NextCommand())
            reply.Inner.Commands << std::shared_ptr<TkhCommand>(c.release());
        return reply;
    }
};
