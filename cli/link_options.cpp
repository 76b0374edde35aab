/*
 * Builds the controller link for every subcommand from the command-line options: a TCP listener
 * that waits for a dialling controller, an in-process simulated controller, or a serial port. The
 * TCliLink constructor checks how the options combine, creates the driver and the TLinkControl
 * bound to it, fixes the channel, then sets echo, time-out, logging and the password, in that
 * order. Waiting for a listening controller comes last, once the password and master key are in
 * the driver. RunBatch runs one action list on the driver and blocks until the driver is idle, and
 * ReportBatch turns the list's error text into an exit code.
 */
#include "link_options.h"

#include "console.h"

#include "secret_input.h"

#include "channels/com_canal.h"
#include "channels/tcp_canal.h"
#include "trace/kelvo_log.h"
#include "sim/sim_canal.h"
#include "sim/sim_engine.h"
#include "sim/sim_error.h"
#include "sim/sim_profile.h"
#include "workbench/link_control.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <stdexcept>

// The text states defaults that must stay in step with the values the TCliLink constructor uses:
// baud 19200, time-out 1000 or 30000 with --listen, and a 30-second wait.
const char* const kLinkUsage = "Link options (one of --port, --listen and --sim is needed):\n"
                               "  --port NAME     serial port (COM3, /dev/ttyUSB0, a pseudo-terminal path)\n"
                               "  --listen ADDR:PORT  serve controllers that dial in over TCP (port 0: any free\n"
                               "                  port, printed on standard error) and talk to the wanted one\n"
                               "  --client-id N   with --listen: the controller with this device ID\n"
                               "  --client-name TEXT  with --listen: the controller with this name\n"
                               "  --wait SECONDS  with --listen: how long to wait for it (default 30)\n"
                               "  --password TEXT secure mode with this password; \"-\" reads it from standard\n"
                               "                  input without echo (the device master key is the setting\n"
                               "                  Secure/MasterKey of the program's settings)\n"
                               "  --baud N        port rate; 19200, 38400 and 57600 search the controller's rate (default 19200)\n"
                               "  --timeout MS    answer time-out (default 1000, with --listen 30000)\n"
                               "  --echo          drop the echo of an adapter that repeats what is sent\n"
                               "  --sim           a simulated controller inside this process\n"
                               "  --profile FILE  the simulated controller's device profile (with --sim)\n"
                               "  --log DIR       write the exchange log under DIR/logs\n";

QList<TCliOption> LinkOptions()
{
    // The second member is true for each option the usage text gives a value, and false for the
    // standalone flags --echo and --sim.
    return {{QStringLiteral("port"), true},  {QStringLiteral("baud"), true}, {QStringLiteral("timeout"), true},
            {QStringLiteral("echo"), false}, {QStringLiteral("sim"), false}, {QStringLiteral("profile"), true},
            {QStringLiteral("log"), true},   {QStringLiteral("listen"), true}, {QStringLiteral("client-id"), true},
            {QStringLiteral("client-name"), true}, {QStringLiteral("wait"), true},
            {QStringLiteral("password"), true}};
}

namespace {

void Listen(TKelvoTCPCanal& canal, const TCliArgs& args)
{
    const QString where = args.Value(QStringLiteral("listen"));
    const qsizetype colon = where.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        throw ECliError(QStringLiteral("--listen wants ADDR:PORT"));
    const qint64 port = ParseCliInteger(where.mid(colon + 1), QStringLiteral("--listen port"), 0, 65535);
    canal.SetAddress(where.left(colon));
    canal.SetPort(quint16(port));
    // Without --client-id the wanted ID is 0, which WaitForController treats as no ID asked for.
    canal.SetWanted(quint32(args.IntValue(QStringLiteral("client-id"), 0, 0, 0xFFFFFFFFll)),
                    args.Value(QStringLiteral("client-name")));
    QSettings settings(QStringLiteral("Kelvo"), QStringLiteral("Z740I"));
    canal.SetMaxConnections(TKelvoTCPCanal::MaxConnectionsSetting(settings));
    if (!canal.SetListening(true))
        throw ECliError(QStringLiteral("cannot listen on %1: %2").arg(where, canal.ListenError()));
    // With port 0 the channel's name shows the port that was actually taken, printed on standard
    // error so standard output keeps only results.
    PrintError(QStringLiteral("listening on %1").arg(canal.GetName()));
}

// Runs the event loop until the wanted controller is the current one.
void WaitForController(TKelvoTCPCanal& canal, qint64 seconds)
{
    // A wait of 0 seconds gives a deadline already expired, so the loop never runs and the
    // controller must already be connected.
    const QDeadlineTimer deadline(seconds * 1000);
    while (!canal.Connected() && !deadline.hasExpired()) {
        QEventLoop loop;
        QObject::connect(&canal, &TKelvoCanal::StateChanged, &loop, &QEventLoop::quit);
        // Each nested loop ends on the channel's state change or after the remaining time, clamped
        // to 1..100 ms, so the connection and the deadline are checked at least every 100 ms.
        QTimer::singleShot(int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)), &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (canal.Connected())
        return;
    QStringList wanted;
    // The message lists only what was asked for, for example "no controller matching ID 7, name
    // "A" dialled in within 30 s".
    if (canal.Wanted().ID() != 0)
        wanted << QStringLiteral("ID %1").arg(canal.Wanted().ID());
    if (!canal.Wanted().Name().isEmpty())
        wanted << QStringLiteral("name \"%1\"").arg(canal.Wanted().Name());
    QString text = QStringLiteral("no controller%1 dialled in within %2 s")
                       .arg(wanted.isEmpty() ? QString() : QStringLiteral(" matching ") + wanted.join(QStringLiteral(", ")))
                       .arg(seconds);
    // It may have dialled in and found no room.
    if (canal.LimitHits() > 0)
        text += QStringLiteral("; the connection limit (%1, setting TCP/MaxConnections) was reached %2 time(s)")
                    .arg(canal.MaxConnections())
                    .arg(canal.LimitHits());
    // This failure is a std::runtime_error, not an ECliError.
    throw std::runtime_error(text.toStdString());
}

} // namespace

TCliLink::TCliLink(const TCliArgs& args)
{
    const bool sim = args.Has(QStringLiteral("sim"));
    const bool listen = args.Has(QStringLiteral("listen"));
    // Exactly one of --sim, --listen and --port must be given; none and two both fail.
    if (int(sim) + int(listen) + int(args.Has(QStringLiteral("port"))) != 1)
        throw ECliError(QStringLiteral("give one of --port NAME, --listen ADDR:PORT and --sim"));
    // An option that does not apply to the link chosen would be ignored
    // without a word: the user meant something by it.
    for (const char* option : {"client-id", "client-name", "wait"})
        if (!listen && args.Has(QString::fromLatin1(option)))
            throw ECliError(QStringLiteral("--%1 goes with --listen").arg(QString::fromLatin1(option)));
    // The wait is parsed even without --listen, taking its default of 30 there, so a bad value
    // fails before any channel is made.
    const qint64 waitSeconds = args.IntValue(QStringLiteral("wait"), 30, 0, 86400);
    if (args.Has(QStringLiteral("port")) && args.Value(QStringLiteral("port")).isEmpty())
        throw ECliError(QStringLiteral("--port needs a port name"));
    if (args.Has(QStringLiteral("profile")) && !sim)
        throw ECliError(QStringLiteral("--profile goes with --sim"));
    if (args.Has(QStringLiteral("baud")) && !args.Has(QStringLiteral("port")))
        throw ECliError(QStringLiteral("--baud goes with --port"));
    if (args.Has(QStringLiteral("log")) && args.Value(QStringLiteral("log")).isEmpty())
        throw ECliError(QStringLiteral("--log needs a folder"));
    // The driver is created before the link control, which takes it by reference; the destructor
    // relies on this order.
    m_driver = std::make_unique<TKelvoDriver>(TKelvoDriver::ckNone);
    m_link = std::make_unique<TLinkControl>(*m_driver);
    TKelvoTCPCanal* listener = nullptr;
    if (listen) {
        m_link->SetLinkType(TLinkControl::ltTcp);
        // Listening starts at once, while the wait for the controller comes at the very end of the
        // constructor.
        listener = m_link->TcpChannel();
        Listen(*listener, args);
    } else if (sim) {
        try {
            // A profile that cannot be loaded raises ESimError, which is rethrown as ECliError
            // with the same message. The simulated channel keeps a reference to m_sim, which is
            // declared before m_driver and so outlives it.
            m_sim = std::make_unique<TSimEngine>(args.Has(QStringLiteral("profile"))
                                                     ? LoadSimProfile(args.Value(QStringLiteral("profile")))
                                                     : DefaultSimProfile());
        } catch (const ESimError& e) {
            throw ECliError(e.Message());
        }
        m_driver->SetChannel(std::make_unique<TSimCanal>(*m_sim));
    } else {
        m_link->SetLinkType(TLinkControl::ltCom);
        // Without --baud the port opens at 19200; values outside 50..4000000 are refused.
        const qint64 baud = args.IntValue(QStringLiteral("baud"), 19200, 50, 4000000);
        m_link->SerialChannel()->SetPortSettings(args.Value(QStringLiteral("port")), static_cast<qint32>(baud), 100, 1000,
                                                 0, 0, -1);
    }
    m_link->SetEcho(args.Has(QStringLiteral("echo")));
    // The channel is taken from the driver after it has been chosen above, so the time-out and log
    // settings reach the channel actually in use.
    TKelvoCanal* canal = m_driver->Channel();
    canal->SetTimeout(static_cast<int>(args.IntValue(
        QStringLiteral("timeout"), listen ? TKelvoTCPCanal::kTcpTimeout : TKelvoCanal::kDefaultTimeout, 10, 600000)));
    if (args.Has(QStringLiteral("log"))) {
        const QString dir = args.Value(QStringLiteral("log"));
        // isDir also rejects a path that already exists as a file, for which mkpath would not make
        // a folder.
        if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir())
            throw ECliError(QStringLiteral("--log: cannot make the folder \"%1\"").arg(dir));
        canal->Log().SetBaseDir(dir);
        canal->SetLogEnabled(true);
        // A folder that takes no file leaves the log without one, silently.
        if (canal->Log().CurrentFileName().isEmpty())
            PrintError(QStringLiteral("warning: --log: no log file can be made under \"%1\": the exchange is not logged")
                           .arg(dir));
    }
    if (args.Has(QStringLiteral("password"))) {
        QString password = args.Value(QStringLiteral("password"));
        // "-" is the one value that reads the password from standard input instead.
        if (password == QLatin1String("-"))
            password = ReadSecretLine(QStringLiteral("Пароль: "));
        if (password.isEmpty())
            throw ECliError(QStringLiteral("the password is empty"));
        // The master key is loaded before SetPassword, and a bad key setting fails before the
        // password is checked.
        LoadMasterKey();
        if (!m_driver->SetPassword(password))
            throw ECliError(QStringLiteral("the password holds a character code page 1251 lacks"));
    }
    // listener is set only in the --listen branch, so only that link waits here, with everything
    // else already set.
    if (listener)
        WaitForController(*listener, waitSeconds);
}

void TCliLink::LoadMasterKey()
{
    QSettings settings(QStringLiteral("Kelvo"), QStringLiteral("Z740I"));
    const QString error = m_driver->LoadMasterKey(settings);
    if (!error.isEmpty())
        throw ECliError(error);
}

TCliLink::~TCliLink()
{
    // Logging is switched off while the channel still exists. m_link is reset before m_driver
    // because it refers to the driver; m_sim is destroyed after both as the last member.
    if (m_driver && m_driver->Channel())
        m_driver->Channel()->SetLogEnabled(false);
    m_link.reset();
    m_driver.reset();
}

QString TCliLink::RunBatch(std::unique_ptr<TActionList> list)
{
    // The text is shared with the callback, so it stays valid however long the action list keeps
    // that callback. It stays empty when no action reports an end text.
    auto err = std::make_shared<QString>();
    list->OnActionEnd = [err](TActionList*, const QString& text) { *err = text; };
    m_driver->Run(std::move(list));
    // The batch always ends: every exchange is bounded by the channel's time-out.
    while (!m_driver->WaitIdle(60000)) {
    }
    return *err;
}

std::unique_ptr<TCliLink> OpenLink(const TCliArgs& args)
{
    return std::make_unique<TCliLink>(args);
}

int ReportBatch(const QString& errText)
{
    if (errText.isEmpty())
        return kExitOk;
    // CR LF pairs in the error text become plain line feeds before it is printed.
    PrintError(QString(errText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return kExitFailure;
}
