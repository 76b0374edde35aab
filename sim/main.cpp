// kelvo-sim: the simulated controller on a pseudo-terminal, or dialling the
// tool's TCP server, for trying the tool without a controller at hand.

#include "protocol/cp1251.h"
#include "sim/sim_engine.h"
#include "sim/sim_error.h"
#include "sim/sim_profile.h"
#include "sim/sim_pty.h"
#include "sim/sim_tcp_dialer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {

int IntOption(const QCommandLineParser& args, const QString& name)
{
    bool ok = false;
    const int v = args.value(name).toInt(&ok);
    if (!ok || v < 0)
        throw ESimError(QStringLiteral("--%1 wants a whole number, not \"%2\"").arg(name, args.value(name)));
    return v;
}

struct TDialTarget {
    QString Host;
    quint16 Port = 0;
};

// "HOST:PORT", the host also as "[v6 address]".
TDialTarget DialTarget(const QString& text)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (!ok || port == 0 || port > 65535 || host.isEmpty())
        throw ESimError(QStringLiteral("--connect wants HOST:PORT, not \"%1\"").arg(text));
    return {host, quint16(port)};
}

// Serves until SIGINT or SIGTERM: the signal is awaited on a thread of its
// own so that this thread can run the event loop the dialler needs.
int Dial(QCoreApplication& app, TSimEngine& engine, const QCommandLineParser& args, const sigset_t& stopSignals)
{
    const TDialTarget target = DialTarget(args.value(QStringLiteral("connect")));
    TSimTcpDialer dialer(engine);
    if (args.isSet(QStringLiteral("redial")))
        dialer.SetRedialInterval(IntOption(args, QStringLiteral("redial")));
    if (args.isSet(QStringLiteral("segments")))
        dialer.SetSegments(IntOption(args, QStringLiteral("segments")));
    if (args.isSet(QStringLiteral("chatter")))
        dialer.SetChatter(IntOption(args, QStringLiteral("chatter")));
    if (args.isSet(QStringLiteral("hang-up")))
        dialer.HangUpMidAnswer(IntOption(args, QStringLiteral("hang-up")));
    dialer.SetSilent(args.isSet(QStringLiteral("silent")));
    dialer.Start(target.Host, target.Port);
    std::fprintf(stderr, "kelvo-sim: \"%s\", ID %d, dialling %s:%u\n", engine.Device().Name().toUtf8().constData(),
                 engine.Device().Id(), qPrintable(target.Host), unsigned(target.Port));

    std::thread waiter([&app, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // By name: a thread sanitizer cannot see the hand-over of a functor
        // through Qt's event queue.
        QMetaObject::invokeMethod(&app, "quit", Qt::QueuedConnection);
    });
    app.exec();
    waiter.join();
    dialer.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread exists, so that every thread inherits the mask and
    // only sigwait below receives these signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvo-sim"));

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral(
        "Simulated Kelvo-740 controller. On a pseudo-terminal it prints the path of its port; with --connect it "
        "dials the tool's TCP server. It serves until SIGINT or SIGTERM."));
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("pty"), QStringLiteral("Serve on a pseudo-terminal.")},
        {QStringLiteral("link"), QStringLiteral("Also make a symbolic link to the terminal at <path>."),
         QStringLiteral("path")},
        {QStringLiteral("baud"), QStringLiteral("Baud rate (default: the profile's)."), QStringLiteral("rate")},
        {QStringLiteral("profile"), QStringLiteral("Device profile (default: the built-in one)."),
         QStringLiteral("file")},
        {QStringLiteral("old-controller"), QStringLiteral("Do not know the session start (command 29).")},
        {QStringLiteral("delay"), QStringLiteral("Delay every answer by <ms>."), QStringLiteral("ms")},
        {QStringLiteral("echo"), QStringLiteral("Echo every request before the answer.")},
        {QStringLiteral("garbage"), QStringLiteral("Send <n> garbage bytes before every answer."),
         QStringLiteral("n")},
        {QStringLiteral("lapse"), QStringLiteral("Answer every <n>-th request with code 15."), QStringLiteral("n")},
        {QStringLiteral("quiet-after"), QStringLiteral("Fall silent for good after <n> answers."), QStringLiteral("n")},
        {QStringLiteral("protected"),
         QStringLiteral("Protected mode: plain commands are answered with code 16 (the password is the profile's).")},
        {QStringLiteral("connect"), QStringLiteral("Dial the tool's TCP server at <host:port> instead of a terminal."),
         QStringLiteral("host:port")},
        {QStringLiteral("id"), QStringLiteral("Device ID (default: the profile's)."), QStringLiteral("n")},
        {QStringLiteral("name"), QStringLiteral("Device name (default: the profile's)."), QStringLiteral("text")},
        {QStringLiteral("redial"), QStringLiteral("Dial again <ms> after a lost connection (default 1000)."),
         QStringLiteral("ms")},
        {QStringLiteral("segments"), QStringLiteral("Send every answer in <n> pieces."), QStringLiteral("n")},
        {QStringLiteral("silent"), QStringLiteral("Stay connected but never answer.")},
        {QStringLiteral("chatter"), QStringLiteral("Send modem chatter every <ms> between exchanges."),
         QStringLiteral("ms")},
        {QStringLiteral("hang-up"), QStringLiteral("Drop the line in the middle of the next <n> answers."),
         QStringLiteral("n")},
    });
    args.process(app);

    const bool dial = args.isSet(QStringLiteral("connect"));
    if (!args.isSet(QStringLiteral("pty")) && !dial) {
        std::fprintf(stderr, "kelvo-sim: choose a transport: --pty or --connect (see --help)\n");
        return 2;
    }
    try {
        TSimDeviceState state = args.isSet(QStringLiteral("profile"))
                                    ? LoadSimProfile(args.value(QStringLiteral("profile")))
                                    : DefaultSimProfile();
        if (args.isSet(QStringLiteral("baud")))
            state.Baud = IntOption(args, QStringLiteral("baud"));
        if (args.isSet(QStringLiteral("old-controller")))
            state.OldController = true;
        if (args.isSet(QStringLiteral("id")))
            state.Id = IntOption(args, QStringLiteral("id"));
        if (args.isSet(QStringLiteral("name"))) {
            QByteArray cp1251;
            if (!TryToCp1251(args.value(QStringLiteral("name")), cp1251))
                throw ESimError(QStringLiteral("--name holds a character code page 1251 lacks"));
            state.Name = args.value(QStringLiteral("name"));
        }
        if (args.isSet(QStringLiteral("protected")))
            state.Protected = true;
        if (dial && args.isSet(QStringLiteral("pty")))
            throw ESimError(QStringLiteral("choose one transport: --pty or --connect"));

        TSimEngine engine(state);
        TSimFaults& faults = engine.Faults();
        if (args.isSet(QStringLiteral("delay")))
            faults.SetDelay(IntOption(args, QStringLiteral("delay")));
        if (args.isSet(QStringLiteral("garbage")))
            faults.SetGarbage(IntOption(args, QStringLiteral("garbage")));
        if (args.isSet(QStringLiteral("lapse")))
            faults.SetSessionLapseEvery(IntOption(args, QStringLiteral("lapse")));
        if (args.isSet(QStringLiteral("quiet-after")))
            faults.SilenceAfter(IntOption(args, QStringLiteral("quiet-after")));
        faults.SetEcho(args.isSet(QStringLiteral("echo")));
        if (dial)
            return Dial(app, engine, args, stopSignals);

        TSimPty pty(engine);
        if (!pty.SetBaudRate(state.Baud))
            throw ESimError(QStringLiteral("%1 is not a baud rate a terminal can be set to").arg(state.Baud));
        pty.Start(args.value(QStringLiteral("link")));
        std::printf("%s\n", qPrintable(pty.PortPath()));
        std::fflush(stdout);
        std::fprintf(stderr, "kelvo-sim: \"%s\", ID %d, %d baud on %s\n", state.Name.toUtf8().constData(), state.Id,
                     state.Baud, qPrintable(pty.Path()));

        int signal = 0;
        sigwait(&stopSignals, &signal);
        pty.Stop();
        return 0;
    } catch (const ESimError& e) {
        std::fprintf(stderr, "kelvo-sim: %s\n", e.what());
        return 1;
    }
}
