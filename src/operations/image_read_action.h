#pragma once
// The controller's side of an image: its configuration, then the registers
// an image's groups become on it (image_regs.h), each read under the image's
// value type. What kelvo-cli compares an image with, and saves one from.

#include "model/dev_image.h"
#include "operations/conf_actions.h"
#include "operations/image_regs.h"

struct TDeviceImageRead {
    TConfRec Conf;
    int Protocols = 0;
    qint32 ProjectVariant = 0;
    // The records the groups become on this controller, with the image's
    // values; where each came from; the same records as the controller
    // answered them (values, or the code in ErrText), as far as Answered.
    TRegArray Wanted;
    QList<TImageTarget> Targets;
    TRegArray Read;
    int Answered = 0;
};

// A configuration read that fails ends the action before any register is
// asked for. The registers' codes are results, not failures: the batch's
// text is left only for what stops the read (a lost link).
class TActionReadDeviceImage : public TActionReadConf {
public:
    TActionReadDeviceImage(QList<TImageGroup> groups, const QString& caption);
    bool Execute() override;

    // Read after the batch's end.
    TDeviceImageRead Result;

private:
    QList<TImageGroup> m_groups;
};
