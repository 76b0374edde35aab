#pragma once
// Extension modules behind the simulated controller - level gauges and touch
// keyboards - each with a 64-bit ID, registers of its own and, for a gauge,
// a calibration table per tank. The tool reaches them with command 64: the
// controller forwards the inner request and answers for the module, with
// status 1 while the module has not answered yet, 4 and the module's inner
// answer once it has, or the status of what went wrong.
//
// Inside a module: 1 and 2 on its registers; 685 (rows) and 686 (state, 0
// while a table is being written) of a tank, field 16; 70 reads table rows
// and 69 writes them. sim/README.md has the layouts.

#include "model/tarir_data.h"
#include "sim/sim_answer.h"
#include "sim/sim_register.h"

#include <QByteArray>
#include <QMap>
#include <functional>
#include <optional>

class QJsonValue;
class TkhCommand;
class TSimDevice;
class TSimProfileReader;
struct TSimDeviceState;

enum TSimModuleType : qint32 { smKeyboard = 3, smGauge = 4 };

// What the controller answers to command 64.
enum TSimModuleStatus : qint32 {
    msReset = 0,     // nothing is waiting for an answer
    msPending = 1,   // the module has not answered yet
    msNoModule = 2,  // no module with that ID
    msNoAnswer = 3,  // the module did not answer
    msAnswer = 4,    // the module's answer follows
    msNoSetup = 5,   // the module has no setup mode
};

constexpr qint32 kSimModuleListReg = 617;  // field 3: slot; values: ID, type
constexpr qint32 kSimTarirRowsReg = 685;   // field 16: tank
constexpr qint32 kSimTarirStateReg = 686;  // field 16: tank
constexpr qint32 kSimTarirWriteCmd = 69;
constexpr qint32 kSimTarirReadCmd = 70;
constexpr int kSimModuleSlots = 16;
// A module ID is written as one number: at most 15 digits.
constexpr quint64 kSimMaxModuleId = 999999999999999ULL;
// Rows a table may be given by a write of 685.
constexpr qint32 kSimMaxTarirRows = 10000;
// A module's inner answers stay within this, so that the controller's
// answer around them fits a frame.
constexpr int kSimModuleAnswerBytes = 100;
// The controller forwards inner requests of at most this many bytes (a
// builder of 80 nibbles, the reserve included); a longer one is refused
// with code 3.
constexpr int kSimModuleRequestBytes = 40;

struct TSimTarirTank {
    qint32 State = 1;    // register 686: 0 while a table is being written
    qint32 RowCount = 0; // register 685 as the module reports it
    TTarirData Rows;     // what command 70 sends (may differ from RowCount)
};

struct TSimModule {
    quint64 Id = 0;
    qint32 Type = smGauge;
    int Slot = 1; // its place in the controller's list (617, field 3)
    TSimRegisters Registers;
    QMap<qint32, TSimTarirTank> Tanks; // by tank number

    // --- how it answers through the controller
    // Status-1 answers before the outcome; -1: for ever.
    int Polls = 0;
    // 4 answers the request; 0, 3, 5 or a status above 5 are reported
    // instead and the request is not carried out.
    qint32 Outcome = msAnswer;
    // Rows per command-70 answer, fewer when they do not fit.
    int RowsPerAnswer = 8;
    // Command 70's layout: the position (1-based) of the first code among
    // the answer's arguments and the distance from one code to the next.
    // Positions 3..12 and steps 2..6 are laid out with filler arguments;
    // other numbers are reported as they stand over rows laid out at 3 and
    // 2, as a module that answers garbage would.
    int FirstCodeAt = 3;
    int RowStep = 2;
    // Command 70 sends every code as a string.
    bool GarbageRows = false;
    // Command 69 is refused with 4 for rows from this one on (0: never), as
    // a module that stops in the middle of a write.
    qint32 RefuseRowsFrom = 0;
};

// The request the controller has forwarded and not yet answered for.
struct TSimModuleLink {
    bool Pending = false;
    quint64 ModuleId = 0;
    QByteArray Request; // the inner request packet
    int PollsLeft = 0;  // -1: the module never answers
};

// The module's inner answer packet to an inner request packet; carries out
// what the request changes on module.
QByteArray SimModuleAnswer(TSimModule& module, const QByteArray& request);

// Command 64: module ID and inner request, or nothing (a status poll).
TSimAnswer SimModuleRequest(TkhCommand& command, TSimDevice& device);

// Adds or replaces the module and lists it in its slot (register 617).
// Throws ESimError for an ID, slot or register the wire cannot carry.
void SetSimModule(TSimDevice& device, const TSimModule& module);
bool RemoveSimModule(TSimDevice& device, quint64 id);
// The same on a plain state (profiles).
void PutSimModule(TSimDeviceState& state, const TSimModule& module);
std::optional<TSimModule> SimModuleOf(const TSimDevice& device, quint64 id);
// Changes a module in place (its faults, its tables). Throws ESimError when
// there is no such module.
void EditSimModule(TSimDevice& device, quint64 id, const std::function<void(TSimModule&)>& edit);
TSimModuleLink SimModuleLinkOf(const TSimDevice& device);

// The profile's "modules" list laid onto state.
void ApplySimModulesProfile(const QJsonValue& value, const TSimProfileReader& r, TSimDeviceState& state);
