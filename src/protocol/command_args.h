#pragma once
// The argument kinds of the command language: how each is written into a
// nibble stream and read back out of one.

#include "protocol/bcd_location.h"
#include "protocol/register_address.h"
#include "protocol/value_types.h"

#include <QByteArray>
#include <QString>
#include <memory>

enum class TArgKind { Number, RegAddr, ErrCode, String, BitField, Missed, Unknown };

class TKhCommandArg {
public:
    virtual ~TKhCommandArg() = default;
    virtual TArgKind Kind() const = 0;
    // Appends the encoding at loc when it fits into room nibbles. On failure
    // loc and the stream are unchanged.
    virtual bool WriteTo(TBCDLocation& loc, int room) const = 0;
};
using TArgPtr = std::unique_ptr<TKhCommandArg>;

class TkhNumber : public TKhCommandArg {
public:
    qint64 Mantissa = 0;
    qint32 Exponent = 0;

    TkhNumber() = default;
    TkhNumber(qint64 mantissa, qint32 exponent) : Mantissa(mantissa), Exponent(exponent) {}
    static TkhNumber FromInteger(qint64 v) { return TkhNumber(v, 0); }
    // Shortest decimal form; exponents 1 and 2 folded back into the mantissa.
    static TkhNumber FromCurrency(TCurrency v);
    // Rounded to four decimals, then as a currency without the folding.
    // Fails for values a currency cannot hold (and NaN).
    static bool FromReal(double v, TkhNumber& out);

    TArgKind Kind() const override { return TArgKind::Number; }
    bool WriteTo(TBCDLocation& loc, int room) const override;
    // Moves loc past the number only when one was read.
    static bool ReadFrom(TBCDLocation& loc, TkhNumber& out);

    // Fractional values keep at most 7 significant characters before any
    // conversion; these apply that rule.
    double ToReal() const;
    bool ToCurrency(TCurrency& out) const;
    bool ToFloor(qint64& out) const;
};

// Register address or error code: the same component groups behind a
// different second nibble.
class TkhRegAddr : public TKhCommandArg {
public:
    TRegAddress Addr = DefaultRegAddress();

    TkhRegAddr() = default;
    explicit TkhRegAddr(const TRegAddress& a) : Addr(a) {}
    TArgKind Kind() const override { return TArgKind::RegAddr; }
    bool WriteTo(TBCDLocation& loc, int room) const override;
    static bool ReadFrom(TBCDLocation& loc, TkhRegAddr& out);
};

class TkhErrCode : public TKhCommandArg {
public:
    TRegAddress Code = DefaultRegAddress();

    TkhErrCode() = default;
    explicit TkhErrCode(const TRegAddress& c) : Code(c) {}
    static TkhErrCode FromText(const QString& text); // "4.5"; bad parts count as default
    QString Text() const { return ErrCodeText(Code); }
    TArgKind Kind() const override { return TArgKind::ErrCode; }
    bool WriteTo(TBCDLocation& loc, int room) const override;
    static bool ReadFrom(TBCDLocation& loc, TkhErrCode& out);
};

class TkhString : public TKhCommandArg {
public:
    QByteArray Bytes; // code page 1251

    TkhString() = default;
    explicit TkhString(QByteArray bytes) : Bytes(std::move(bytes)) {}
    TArgKind Kind() const override { return TArgKind::String; }
    bool WriteTo(TBCDLocation& loc, int room) const override;
    static bool ReadFrom(TBCDLocation& loc, TkhString& out);
};

class TkhBitField : public TKhCommandArg {
public:
    QString Text; // "0" and "1"

    TkhBitField() = default;
    explicit TkhBitField(QString text) : Text(std::move(text)) {}
    TArgKind Kind() const override { return TArgKind::BitField; }
    bool WriteTo(TBCDLocation& loc, int room) const override;
};

class TkhMissedArg : public TKhCommandArg {
public:
    int Count = 1;

    TkhMissedArg() = default;
    explicit TkhMissedArg(int count) : Count(count) {}
    TArgKind Kind() const override { return TArgKind::Missed; }
    bool WriteTo(TBCDLocation& loc, int room) const override;
};

class TkhUnknownArg : public TKhCommandArg {
public:
    TArgKind Kind() const override { return TArgKind::Unknown; }
    bool WriteTo(TBCDLocation&, int) const override { return false; }
};
