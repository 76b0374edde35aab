#pragma once
// Switches the directly connected controller into transfer (conversion)
// mode, in which it passes the line on to the devices behind it (command
// 43). Such a controller usually stops answering at once: the caller takes
// "Нет связи с устройством" for success.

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

// What the batch that entered transfer mode ended in. A controller that
// passes the line on stops answering at once, so a lost link is success.
enum class TTransferOutcome { Entered, Unsupported, Failed };
TTransferOutcome TransferOutcome(const QString& batchText);
