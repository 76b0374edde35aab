#pragma once
// Reads one command of a received packet: its code, then its arguments one
// by one, either as argument objects or as typed values.

#include "protocol/command_args.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QVariant>

class TkhCommand {
public:
    // Positioned on the command's first nibble; the code is read at once.
    // The packet is shared, not copied, so the command stays valid on its own.
    TkhCommand(QByteArray packet, int nibble);

    int Code() const { return m_code; }

    // The next argument, or none when the command's arguments are over.
    TArgPtr NextArg();
    // The next argument without moving past it.
    TArgPtr PeekArg();

    bool GetByte(quint8& out);
    bool GetByte(const TKhCommandArg* arg, quint8& out);
    bool GetInteger(qint32& out);
    bool GetInteger(const TKhCommandArg* arg, qint32& out);
    bool GetInt64(qint64& out);
    bool GetInt64(const TKhCommandArg* arg, qint64& out);
    bool GetCurrency(TCurrency& out);
    bool GetCurrency(const TKhCommandArg* arg, TCurrency& out);
    bool GetReal(double& out);
    bool GetReal(const TKhCommandArg* arg, double& out);
    bool GetDate(QDate& out);
    bool GetDateTime(QDateTime& out);
    bool GetString(QString& out);
    bool GetString(const TKhCommandArg* arg, QString& out);
    // A missing or skipped argument gives the default.
    bool GetIntegerOr(qint32 def, qint32& out);
    // The next argument by its own kind; type receives the value type code.
    bool GetAny(QVariant& out, quint8& type);
    bool GetAny(const TKhCommandArg* arg, QVariant& out, quint8& type);
    // Under a value type code; code 13 reads by the argument's own kind and
    // stores the code found back into type.
    bool GetByType(quint8& type, QVariant& out);
    bool GetByType(const TKhCommandArg* arg, quint8& type, QVariant& out);

    void SkipArgs(int n);

    // Where the reader stands, for the packet walker.
    const TBCDLocation& Location() const { return m_loc; }

private:
    TArgPtr ReadSignedArg();
    bool ReadDateParts(int count, int* parts);

    QByteArray m_packet;
    TBCDLocation m_loc;
    int m_code = 0;
    int m_pendingSkips = 0;
};
