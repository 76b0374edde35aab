#pragma once
// The controller's logging subsystems and the logging level of each:
// names in the run of registers 565 by log type (index field 17), levels in
// the run of 564.

#include "driver/action.h"

#include <QList>
#include <QString>
#include <optional>

struct TLogSubsystem {
    QString Name;
    std::optional<qint32> Level; // none when the levels could not be read
};

class TActionReadLogParams : public TAction {
public:
    explicit TActionReadLogParams(const QString& caption = QString());
    // Always true; a failure's text is the batch's error text. A controller
    // without logging subsystems gives an empty list and no error.
    bool Execute() override;

    QList<TLogSubsystem> Subsystems;
};
