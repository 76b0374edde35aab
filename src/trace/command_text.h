#pragma once
// What the command view shows for one exchange-log line: the part after the
// direction mark, and every text argument in it ("BF" and decimal digits, the
// command language's form of a string) decoded. Plain value code.

#include <QByteArray>
#include <QString>

// The bytes of a "BF" match: groups of five digits are 16-bit numbers giving
// two bytes (high, then low); a shorter last group is one byte. False for a
// group above 65535, or a last one above 255.
bool DecodeBfText(const QString& match, QByteArray& bytes);

struct TCommandView {
    bool Valid = false; // the line has " << " or " >> "
    QString Caption;    // "Просмотр команды (" + the line up to the mark + ")"
    QString Text;       // the rest, then the decoded arguments
};

TCommandView CommandViewOf(const QString& line, bool stringsAsHex);
