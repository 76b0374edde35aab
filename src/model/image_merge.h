#pragma once
// Fitting an image's configuration to the controller it is applied to. The
// tool never changes side or hose counts: the image takes the device's, its
// sides are padded with inactive hoses, sides the image lacks are added, and
// sides without an address get one counted from the device type's start.
// Fuels stay the device's, and tanks are neither checked nor written.

#include "model/conf_rec.h"
#include "model/dev_image.h"

inline const QString kTooManySides = QStringLiteral("Устройство не поддерживает заданное количество сторон");
inline const QString kTooManyHoses = QStringLiteral("Устройство не поддерживает заданное количество рукавов на стороне");

// The start of the first type whose blank-separated values name the
// project variant (compared as whole numbers); 1 when none does.
qint32 ImageSideStart(const QList<TImageType>& types, qint32 projectVariant);

// The image's configuration merged with the device's into merged (DeviceId,
// TankCount and every hose's tank 0); empty, or the message that refuses the
// image on this device.
QString MergeImageConf(const TImageConfig& image, const TConfRec& device, qint32 start, TConfRec& merged);
