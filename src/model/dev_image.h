#pragma once
// The configuration image: a station's dispenser configuration, parameter
// values by group and a table of device types in one XML file (code page
// 1251, root DEVICE), which the image mode applies to a controller without
// anyone at hand. The reader and writer work on bytes; dev_image_file.h
// puts them on disk.
//
// The reader takes outside input: whatever it cannot take ends with the
// line and the reason, and an image is returned whole or not at all. It
// counts the side and nozzle elements and ignores the counts and numbers
// the file states (except the groups' numbers); a missing integer attribute
// reads as 0, a missing boolean as 0, a missing side address as 255 and a
// missing type start as 1. Every value is read by its type and checked
// against what the wire can carry, so that nothing is refused half-way
// through a run.

#include "model/conf_rec.h"
#include "model/file_line_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// Side address of an image side that gives none.
constexpr quint8 kImageNoSideAddr = 255;

struct TImageSide {
    quint8 addr = kImageNoSideAddr;
    // addr, active and fuel of each nozzle element; Tank stays 0: an image
    // carries no tank assignments.
    QList<TConfHoseRec> Nozzles;

    friend bool operator==(const TImageSide&, const TImageSide&) = default;
};

struct TImageConfig {
    bool allowSideAddr = false;
    bool nozzleCountChange = false;
    // Every side element, however many: the merge refuses more than the
    // device has (image_merge.h).
    QList<TImageSide> Sides;

    friend bool operator==(const TImageConfig&, const TImageConfig&) = default;
};

struct TImagePar {
    qint32 Reg = 0;
    QString Name;
    quint8 Type = 0; // value type code
    QVariant Value;  // read by Type (image_values.h)

    friend bool operator==(const TImagePar&, const TImagePar&) = default;
};

struct TImageGroup {
    qint32 Num = 0; // parameter group: which index list the values go to
    QString Name;
    QList<TImagePar> Pars;

    friend bool operator==(const TImageGroup&, const TImageGroup&) = default;
};

struct TImageType {
    QString Values; // project variants separated by blanks
    qint32 Start = 1; // first side address

    friend bool operator==(const TImageType&, const TImageType&) = default;
};

struct TDevImage {
    TImageConfig Config;
    QList<TImageGroup> Groups;
    QList<TImageType> Types;

    friend bool operator==(const TDevImage&, const TDevImage&) = default;
};

class EDevImageError : public EFileLineError {
public:
    using EFileLineError::EFileLineError;
};

// No image comes near it; a file picked by mistake must not fill the memory.
constexpr qint64 kMaxDevImageBytes = 16 * 1024 * 1024;

// Throws EDevImageError.
TDevImage ParseDevImage(const QByteArray& bytes);

// The image as the file has it: the declaration naming Windows-1251, CR LF
// line ends, a side's addr only when allowSideAddr is set, Types only when
// there are types. Throws EKelvoException for a text the file cannot hold (a
// character code page 1251 or XML lacks).
QByteArray DevImageBytes(const TDevImage& image);
