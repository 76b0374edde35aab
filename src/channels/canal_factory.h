#pragma once
// The channel for a link kind: 0 serial port, 1 TCP; none for anything else.

#include "channels/kelvo_canal.h"

#include <memory>

std::unique_ptr<TKelvoCanal> CreateCanal(int kind);
