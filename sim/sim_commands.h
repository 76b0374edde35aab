#pragma once
// How the simulated controller answers the commands it knows from the start.
// Each reads its arguments from the request command and answers from the
// device model; later commands are added beside these with SetHandler.

#include "sim/sim_answer.h"

class TkhCommand;
class TSimDevice;
class TSimRegisterStore;

// Code for arguments the controller cannot make sense of.
inline const QString kSimBadArgument = QStringLiteral("3");
// Code for a register, table or record the controller does not have.
inline const QString kSimNotSupported = QStringLiteral("5");

// 1: address, then the values or an error code. Also a module's registers.
TSimAnswer SimReadRegister(TkhCommand& command, TSimRegisterStore& device);
// 2: address, and an error code when the write is refused.
TSimAnswer SimWriteRegister(TkhCommand& command, TSimRegisterStore& device);
// 6: the record's fields; a table or record the device lacks answers 5.
TSimAnswer SimReadTable(TkhCommand& command, TSimDevice& device);
// 19: device name and ID.
TSimAnswer SimDeviceInfo(TkhCommand& command, TSimDevice& device);
// 29: the smaller of the proposed packet size and the device's own; code 2
// from an old controller that does not know the command.
TSimAnswer SimSessionStart(TkhCommand& command, TSimDevice& device);
