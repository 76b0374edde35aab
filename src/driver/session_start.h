#pragma once
// "Начало обмена": command 29 proposing a packet size. The driver puts it at
// the head of a batch while its session is not started.

#include "driver/action.h"

class TActionSessionStart : public TAction {
public:
    explicit TActionSessionStart(int proposedSize);
    bool Execute() override;

private:
    int m_proposedSize;
};
