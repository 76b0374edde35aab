#pragma once
// The records through which actions and the driver exchange registers,
// generic commands and table rows. Plain values, copied freely.

#include "protocol/kh_address.h"
#include "protocol/register_address.h"
#include "protocol/value_types.h"

#include <QList>
#include <QString>
#include <QVariant>

// A list of variant values: null, integers, currency, real, date-time, string.
class TValueEx {
public:
    TValueEx() = default;
    TValueEx(std::initializer_list<QVariant> items) : m_items(items) {}

    int Count() const { return static_cast<int>(m_items.size()); }
    // Null beyond the end.
    QVariant Item(int i) const { return i >= 0 && i < m_items.size() ? m_items[i] : QVariant(); }
    void SetSingle(const QVariant& v) { m_items = {v}; }
    int Append(const QVariant& v)
    {
        m_items.append(v);
        return Count() - 1;
    }
    void Clear() { m_items.clear(); }
    // "-" for null, two decimals with a comma for a currency.
    QString ItemText(int i) const;
    QString JoinText() const;
    qint64 FirstAsInt64() const;
    qint32 FirstAsInteger() const;
    const QList<QVariant>& Items() const { return m_items; }

private:
    QList<QVariant> m_items;
};

struct TRegRec {
    TRegAddress Addr = DefaultRegAddress();
    TAddrMode AddrMode = amCurrent;
    quint8 ValType = vtInteger;
    TValueEx Value{QVariant::fromValue<quint8>(0)};
    QString ErrText;

    TRegRec() = default;
    TRegRec(const TRegAddress& addr, quint8 type) : Addr(addr), ValType(type) {}
    TRegRec(const TRegAddress& addr, quint8 type, const QVariant& first) : Addr(addr), ValType(type), Value{first} {}
    // The register number alone: components 1..30 are 0.
    TRegRec(qint32 reg, quint8 type) : Addr(RegAddressOf(reg)), ValType(type) {}
    TRegRec(qint32 reg, quint8 type, const QVariant& first) : Addr(RegAddressOf(reg)), ValType(type), Value{first} {}
};
using TRegArray = QList<TRegRec>;

// One argument of a generic command or one field of a table record.
struct TValue {
    TValueEx Value;
    TRegAddress Addr = DefaultRegAddress();
    quint8 ValType = vtInteger;
    bool Required = false;
    QVariant Default;

    TValue() = default;
    TValue(quint8 type, bool required) : ValType(type), Required(required) {}
    static TValue WithDefault(quint8 type, const QVariant& def)
    {
        TValue v(type, false);
        v.Default = def;
        return v;
    }
    static TValue OfAddress(const TRegAddress& addr)
    {
        TValue v(vtRegAddr, true);
        v.Addr = addr;
        return v;
    }
    static TValue OfValue(quint8 type, const QVariant& value)
    {
        TValue v(type, true);
        v.Value.SetSingle(value);
        return v;
    }
};

struct TCmdRec {
    qint32 Cmd = 0;
    QList<TValue> Args;
    QString ErrText;

    TCmdRec() = default;
    explicit TCmdRec(qint32 cmd, int fields = 0, quint8 type = vtInteger) : Cmd(cmd)
    {
        for (int i = 0; i < fields; ++i)
            Args.append(TValue(type, true));
    }
    TValue& Add(const TValue& v)
    {
        Args.append(v);
        return Args.last();
    }
};

struct TTableRec {
    qint32 RecNo = 0;
    QList<TValue> Fields;

    TTableRec() = default;
    explicit TTableRec(qint32 recNo, int fields = 0, quint8 type = vtAnswerType) : RecNo(recNo)
    {
        for (int i = 0; i < fields; ++i)
            Fields.append(TValue(type, true));
    }
    TValue& Add(const TValue& v)
    {
        Fields.append(v);
        return Fields.last();
    }
};
