#pragma once
// One subcommand of kelvo-cli. A new subcommand is a new file defining its
// TCliCommand and one more entry in the table of main.cpp.

#include <QStringList>

struct TCliCommand {
    const char* Name;
    const char* Summary; // one line for the tool's own help
    const char* Usage;   // the whole --help text of the subcommand, UTF-8
    // Gets the arguments after the subcommand's name; returns the exit code.
    // Bad input is thrown as ECliError (or EKelvoException) and exits with 2.
    int (*Run)(const QStringList& args);
};

extern const TCliCommand kFrameCommand;
extern const TCliCommand kDecodeCommand;
extern const TCliCommand kNibblesCommand;
extern const TCliCommand kErrTextCommand;
extern const TCliCommand kInfoCommand;
extern const TCliCommand kReadCommand;
extern const TCliCommand kWriteCommand;
extern const TCliCommand kTermCommand;
extern const TCliCommand kParamsCommand;
extern const TCliCommand kReadAllCommand;
extern const TCliCommand kWriteAllCommand;
extern const TCliCommand kConfigCommand;
extern const TCliCommand kCalibCommand;
extern const TCliCommand kPasswdCommand;
extern const TCliCommand kJournalCommand;
extern const TCliCommand kReportCommand;
extern const TCliCommand kModuleCommand;
extern const TCliCommand kFuelsCommand;
extern const TCliCommand kTransferCommand;
extern const TCliCommand kLogParamsCommand;
extern const TCliCommand kDevLogCommand;
extern const TCliCommand kImageCommand;
