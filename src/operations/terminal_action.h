#pragma once
// A line typed in the terminal, sent as it stands; the answers show in the
// exchange view and failures in the batch's error text.

#include "driver/action.h"

class TActionTerminal : public TAction {
public:
    explicit TActionTerminal(QString request, QString caption = QString());
    bool Execute() override;

    const QString& Request() const { return m_request; }

private:
    QString m_request;
};
