#pragma once
// What the controller takes of a fuel list, checked before the first
// register is written: a list refused half-way would leave the controller
// with part of the old table and part of the new one.

#include "model/fuels_info.h"

#include <QString>

// The controller's fuel name field, in characters (code page 1251 has one
// byte per character).
constexpr int kMaxFuelNameLength = 32;

// The first value the controller could not take, in the user's words
// ("Вид топлива 2: название длиннее 32 символов"), or empty.
QString FuelsWriteError(const TFuelsInfo& fuels);
