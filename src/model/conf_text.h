#pragma once
// The dispenser configuration as a small text a user can edit (kelvo-cli
// config save / write; README, "Configuration files"):
//
//   # a comment
//   tanks 2
//   side 1 addr 1
//     hose 1 addr 1 fuel ДТ tank 1 active yes
//     hose 2 addr 2 fuel 7 tank 2 active no
//   side 2 addr 2
//     hose 1 addr 3 fuel СГ tank 1 active yes
//
// Plain value code without I/O. The parser takes outside input: anything
// it cannot take is refused with the line number and the reason.

#include "model/conf_rec.h"
#include "protocol/exceptions.h"

#include <QByteArray>
#include <QString>

class EConfTextError : public EKelvoException {
public:
    EConfTextError(int line, const QString& reason);
    // 1-based; 0 for the file as a whole.
    int Line() const { return m_line; }

private:
    int m_line;
};

// Lines end in "\n". DeviceId and nozzleCountChange are not part of the text;
// side addresses are written only when allowSideAddr is set.
QString FormatConfText(const TConfRec& conf);

// Throws EConfTextError. The record has DeviceId 0, nozzleCountChange off,
// allowSideAddr on when the sides carry addresses, and everything past the
// sides and hoses given zeroed. Nothing is validated beyond the syntax and
// the ranges: Validate is the caller's.
TConfRec ParseConfText(const QString& text);

// The file: code page 1251 with CR LF line ends. Reading also takes UTF-8
// (with or without a byte-order mark) and LF line ends, so a file edited
// with any editor still reads.
QByteArray ConfTextBytes(const TConfRec& conf);
TConfRec ParseConfTextBytes(const QByteArray& bytes);
