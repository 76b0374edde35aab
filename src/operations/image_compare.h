#pragma once
// An image against a controller: what the controller has and what the
// image would write, for the configuration and for every parameter record;
// and the image a controller's settings make. Plain functions over what
// TActionReadDeviceImage read.

#include "model/dev_image.h"
#include "operations/image_read_action.h"

#include <QStringList>

enum class TImageState {
    Same,
    Differs,
    Unsupported, // the controller answered code 5: the image's write is ignored too
    Unread,      // any other code, or no answer: nothing to compare
};

struct TImageDiffRow {
    QString Item;   // "side 1 hose 2 addr", or the register address
    QString Name;   // the parameter's name from the image
    QString Device; // the controller's value (the code when not read)
    QString Image;  // the value the image would write
    TImageState State = TImageState::Same;
};

struct TImageDiff {
    // Set when the image cannot be applied to this controller at all (the
    // merge's refusal or the configuration check); Rows are empty then.
    QString Refusal;
    QList<TImageDiffRow> Rows;
    // Rows that differ or could not be compared.
    int Differences() const;
};

// The value as the wire carries it under type, compared as the controller
// keeps it: reals to the wire's precision, dates to the second (type 5 to the
// day), texts exactly.
bool SameImageValue(const QVariant& image, const QVariant& device, quint8 type);

TImageDiff DiffDeviceImage(const TDevImage& image, const TDeviceImageRead& device);

// The image of a controller's settings: its configuration, and each
// parameter of groups with the value all its sides, hoses or protocols
// agree on. A parameter they disagree on, or that answered a code other than
// "not supported", is left out and named in leftOut with the reason;
// parameters no index supports are left out silently.
TDevImage CaptureDeviceImage(const QList<TImageGroup>& groups, const TDeviceImageRead& device, QStringList& leftOut);
