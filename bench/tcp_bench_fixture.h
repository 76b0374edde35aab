#pragma once
// A driver on the TCP channel listening on loopback, with a simulated
// controller in the same process dialling in, plain or in protected mode
// (password "1234" under the built-in master key).

#include "channels/tcp_canal.h"
#include "link_bench_fixture.h"
#include "protocol/block_cipher.h"
#include "protocol/cp1251.h"
#include "protocol/crypt.h"
#include "sim/sim_tcp_dialer.h"

#include <QDeadlineTimer>

struct TTcpBenchLink {
    explicit TTcpBenchLink(bool secure)
    {
        EnsureApplication();
        engine.Device().SetId(7401);
        auto canal = std::make_unique<TKelvoTCPCanal>();
        tcp = canal.get();
        tcp->SetAddress(QStringLiteral("127.0.0.1"));
        tcp->SetPort(0);
        driver.SetChannel(std::move(canal));
        if (!tcp->SetListening(true))
            qFatal("cannot listen: %s", qPrintable(tcp->ListenError()));
        if (secure) {
            engine.Device().SetCipherKey(PasswordKey(ToCp1251(QStringLiteral("1234")), kDefaultMasterKey));
            engine.Device().SetProtected(true);
            if (!driver.SetPassword(QStringLiteral("1234")))
                qFatal("the password was refused");
        }
        dialer.Start(QStringLiteral("127.0.0.1"), tcp->Port());
        const QDeadlineTimer deadline(10000);
        while (!tcp->Connected()) {
            if (deadline.hasExpired())
                qFatal("the simulated controller did not dial in");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    ~TTcpBenchLink() { dialer.Stop(); }

    // The session start (and in protected mode the first secure session),
    // to be kept outside the measurement.
    QString StartSession()
    {
        return Run([](TKelvoDriver&) {});
    }

    QString Run(std::function<void(TKelvoDriver&)> body)
    {
        return Run(std::make_unique<TActionCall>(QStringLiteral("bench"), [body](TKelvoDriver& d) {
            body(d);
            return true;
        }));
    }

    // Runs the action to its end; the batch's error text.
    QString Run(std::unique_ptr<TAction> action)
    {
        auto list = std::make_unique<TActionList>(&driver);
        list->Add(std::move(action));
        auto err = std::make_shared<QString>();
        list->OnActionEnd = [err](TActionList*, const QString& e) { *err = e; };
        driver.Run(std::move(list));
        if (!driver.WaitIdle(600000))
            qFatal("the batch did not end");
        return *err;
    }

    TSimEngine engine;
    TSimTcpDialer dialer{engine};
    TKelvoDriver driver{TKelvoDriver::ckNone, QStringLiteral("/nonexistent/Errors.ini")};
    TKelvoTCPCanal* tcp = nullptr;
};
