#pragma once
// Command 43: the controller switches into transfer mode, in which it passes
// the line on to the devices behind it. A controller that does so goes
// silent: it answers nothing, not even the command itself, until the line
// has been quiet for a while; one that keeps answering and one that does not
// know the command (code 2) are there for the tool's other paths.

#include "sim/sim_answer.h"

#include <chrono>

class TkhCommand;
class TSimDevice;
class TSimProfileReader;
class QJsonValue;
struct TSimDeviceState;

enum class TSimTransferMode { Silent, Answer, Unsupported };

struct TSimTransfer {
    TSimTransferMode Mode = TSimTransferMode::Silent;
    // A silent controller comes back after this much quiet on the line.
    int QuietMs = 10000;
    bool Active = false;
    std::chrono::steady_clock::time_point LastTraffic;
};

// 43 [argument]: answered with its code (or 2); the mode starts once the
// answer is out.
TSimAnswer SimEnterTransferMode(TkhCommand& command, TSimDevice& device);

// For the engine, before a request is handled: true while the controller
// passes the line on, so that the request is not its own (it is neither
// carried out nor answered). The request counts as traffic; after QuietMs
// without any the controller is back and answers again.
bool SimPassesLineOn(TSimDevice& device);
// For the engine, after a request is handled: true when the answer must not
// go out because the request has just made the controller silent.
bool SimSilentNow(const TSimDevice& device);

void SetSimTransferMode(TSimDevice& device, TSimTransferMode mode, int quietMs = 10000);
bool SimInTransferMode(const TSimDevice& device);
void LeaveSimTransferMode(TSimDevice& device);

// The profile's "transferMode": "silent", "answer" or "unsupported".
void ApplySimTransferProfile(const QJsonValue& value, const TSimProfileReader& r, TSimDeviceState& state);
