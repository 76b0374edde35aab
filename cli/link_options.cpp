#include "link_options.h"

#include "console.h"

#include "channels/com_canal.h"
#include "trace/kelvo_log.h"
#include "sim/sim_canal.h"
#include "sim/sim_engine.h"
#include "sim/sim_error.h"
#include "sim/sim_profile.h"

#include <QDir>

const char* const kLinkUsage = "Link options (one of --port and --sim is needed):\n"
                               "  --port NAME     serial port (COM3, /dev/ttyUSB0, a pseudo-terminal path)\n"
                               "  --baud N        port rate; 19200, 38400 and 57600 search the controller's rate (default 19200)\n"
                               "  --timeout MS    answer time-out (default 1000)\n"
                               "  --echo          drop the echo of an adapter that repeats what is sent\n"
                               "  --sim           a simulated controller inside this process\n"
                               "  --profile FILE  the simulated controller's device profile (with --sim)\n"
                               "  --log DIR       write the exchange log under DIR/logs\n";

QList<TCliOption> LinkOptions()
{
    return {{QStringLiteral("port"), true},  {QStringLiteral("baud"), true}, {QStringLiteral("timeout"), true},
            {QStringLiteral("echo"), false}, {QStringLiteral("sim"), false}, {QStringLiteral("profile"), true},
            {QStringLiteral("log"), true}};
}

TCliLink::TCliLink(const TCliArgs& args)
{
    const bool sim = args.Has(QStringLiteral("sim"));
    if (sim == args.Has(QStringLiteral("port")))
        throw ECliError(QStringLiteral("give either --port NAME or --sim"));
    std::unique_ptr<TKelvoCanal> canal;
    if (sim) {
        try {
            m_sim = std::make_unique<TSimEngine>(args.Has(QStringLiteral("profile"))
                                                     ? LoadSimProfile(args.Value(QStringLiteral("profile")))
                                                     : DefaultSimProfile());
        } catch (const ESimError& e) {
            throw ECliError(e.Message());
        }
        canal = std::make_unique<TSimCanal>(*m_sim);
    } else {
        auto com = std::make_unique<TKelvoCOMCanal>();
        const qint64 baud = args.IntValue(QStringLiteral("baud"), 19200, 50, 4000000);
        com->SetPortSettings(args.Value(QStringLiteral("port")), static_cast<qint32>(baud), 100, 1000, 0, 0, -1);
        com->SetEchoSuppression(args.Has(QStringLiteral("echo")));
        canal = std::move(com);
    }
    canal->SetTimeout(static_cast<int>(args.IntValue(QStringLiteral("timeout"), TKelvoCanal::kDefaultTimeout, 10, 600000)));
    if (args.Has(QStringLiteral("log"))) {
        const QString dir = args.Value(QStringLiteral("log"));
        if (!QDir().mkpath(dir))
            throw ECliError(QStringLiteral("cannot make the log folder %1").arg(dir));
        canal->Log().SetBaseDir(dir);
        canal->SetLogEnabled(true);
    }
    m_driver = std::make_unique<TKelvoDriver>(TKelvoDriver::ckNone);
    m_driver->SetChannel(std::move(canal));
}

TCliLink::~TCliLink()
{
    if (m_driver && m_driver->Channel())
        m_driver->Channel()->SetLogEnabled(false);
    m_driver.reset();
}

QString TCliLink::RunBatch(std::unique_ptr<TActionList> list)
{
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
    PrintError(QString(errText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return kExitFailure;
}
