#pragma once
// The registers the tool itself reads or writes by number, outside the
// catalogue's walk: each named once.

#include "protocol/secret_args.h"

#include <QtGlobal>

constexpr qint32 kRegDeviceId = 52; // the ID number, read by broadcast
constexpr qint32 kRegAdminPassword = 101; // the terminal's administrator password
constexpr qint32 kRegSystemTime = 125; // the controller's clock
constexpr qint32 kRegControlSpeed = 452; // the control system's line speed
constexpr qint32 kRegProviderString = 496; // "gate","login","password" of the mobile provider
constexpr qint32 kRegServerEndpoint = 497; // "address","port" of the server
constexpr qint32 kRegDevicePassword = kPasswordRegister; // the sealed key of protected mode
