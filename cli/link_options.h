#pragma once
// What every subcommand that talks to a controller shares: the link options,
// a driver connected by them, and running one batch to its end.

#include "cli_args.h"

#include "driver/kelvo_driver.h"

#include <QList>
#include <memory>

class TLinkControl;
class TSimEngine;

// --port NAME, --baud N, --timeout MS, --sim [--profile FILE], --log DIR,
// --echo (echo suppression); --listen ADDR:PORT [--client-id N]
// [--client-name TEXT] [--wait SECONDS]; --password TEXT|-.
QList<TCliOption> LinkOptions();
// The link's part of a --help text.
extern const char* const kLinkUsage;

class TCliLink {
public:
    // Throws ECliError when the options name no link or a bad one.
    explicit TCliLink(const TCliArgs& args);
    ~TCliLink();

    TKelvoDriver& Driver() { return *m_driver; }
    // The device master key of the program's settings into the driver;
    // throws ECliError when the setting is not a key.
    void LoadMasterKey();
    // Runs the batch on the driver and waits for its end; the batch's error text.
    QString RunBatch(std::unique_ptr<TActionList> list);

private:
    std::unique_ptr<TSimEngine> m_sim;
    std::unique_ptr<TKelvoDriver> m_driver;
    // The channel kind and echo suppression, as the window sets them.
    std::unique_ptr<TLinkControl> m_link;
};

std::unique_ptr<TCliLink> OpenLink(const TCliArgs& args);

// Prints the batch's error text on standard error: exit code 1 when there is one.
int ReportBatch(const QString& errText);
