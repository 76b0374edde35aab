// kelvo-sim: the simulated controller on a pseudo-terminal, for trying the
// tool without a controller at hand.

#include "sim/sim_engine.h"
#include "sim/sim_error.h"
#include "sim/sim_profile.h"
#include "sim/sim_pty.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

int IntOption(const QCommandLineParser& args, const QString& name)
{
    bool ok = false;
    const int v = args.value(name).toInt(&ok);
    if (!ok || v < 0)
        throw ESimError(QStringLiteral("--%1 wants a whole number, not \"%2\"").arg(name, args.value(name)));
    return v;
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
        "Simulated Kelvo-740 controller. Prints the path of its port and serves until SIGINT or SIGTERM."));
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
        {QStringLiteral("protected"), QStringLiteral("Answer every command with code 16.")},
    });
    args.process(app);

    if (!args.isSet(QStringLiteral("pty"))) {
        std::fprintf(stderr, "kelvo-sim: choose a transport: --pty (see --help)\n");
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

        TSimEngine engine(state);
        TSimFaults& faults = engine.Faults();
        if (args.isSet(QStringLiteral("delay")))
            faults.SetDelay(IntOption(args, QStringLiteral("delay")));
        if (args.isSet(QStringLiteral("garbage")))
            faults.SetGarbage(IntOption(args, QStringLiteral("garbage")));
        if (args.isSet(QStringLiteral("lapse")))
            faults.SetSessionLapseEvery(IntOption(args, QStringLiteral("lapse")));
        faults.SetEcho(args.isSet(QStringLiteral("echo")));
        faults.SetProtected(args.isSet(QStringLiteral("protected")));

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
