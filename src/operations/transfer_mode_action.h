#pragma once
// Switches the directly connected controller into transfer (conversion)
// mode, in which it passes the line on to the devices behind it (command
// 43). Such a controller usually stops answering at once: no answer to
// command 43 is success. No answer before it went out (to the session
// start) is not: the batch then ends with "Нет связи с устройством".

#include "driver/action.h"

class TActionEnterTransMode : public TAction {
public:
    // A negative argument sends the command without one. Without a caption
    // the exchange log names the request "Переход в режим преобразования"
    // while Caption stays empty.
    explicit TActionEnterTransMode(qint32 argument = -1, const QString& caption = QString());
    bool Execute() override;

    const qint32 Argument;
};

// What the batch that entered transfer mode ended in.
enum class TTransferOutcome { Entered, Unsupported, Failed };
TTransferOutcome TransferOutcome(const QString& batchText);
