#pragma once
// A controller parameter as the tool knows it without asking the device: its
// register, group, kind, name, choices, limits and access, plus the last value
// read or written. TParamList is a catalogue of them.

#include "protocol/records.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <vector>

enum TParamKind : quint8 {
    pkInteger = 0, // 32-bit integer
    pkReal = 1,
    pkList = 2, // one of ValueList, device value = position + MinValue
    pkText = 3,
    pkDateTime = 4,
    pkInt64 = 5,
};

// The group says which list-view group shows a parameter and which index of
// its register address the window's current selection fills in.
enum TParamGroup : quint8 {
    pgDevice = 0,
    pgSide = 1,
    pgHose = 2,
    pgProtocol = 3,
    pgPayment = 4,
    pgBillAcceptor = 5,
    pgTank = 6,
    pgPaymentPost = 7,
    pgPaymentSystem = 8,
    pgKey = 9,
    pgFuel = 10, // no catalogue entry uses it
    pgModule = 11,
};
constexpr int kGroupCount = 12;

// The address component (1..30) a group's number goes to; 0 for groups that
// have none and for numbers outside 0..11.
int GroupAddressPosition(int group);
// The main window's list-view caption of a group; empty for groups it never shows.
QString GroupCaption(int group);

enum TParamAccess : qint32 {
    paReadWrite = 0,
    paReadOnly = 1,
    paWriteOnly = -1, // never read
};

// Rules of a parameter beyond its kind and access, set by the catalogue.
enum TParamRule : quint8 {
    prZeroOnly = 1,      // written only as 0 (a counter or figure the device resets)
    prNotInWriteAll = 2, // never written by "Записать все" (the clock)
    prNotOverTcp = 4,    // not edited, nor written by "Записать все", over TCP
};

// What a row shows instead of a value.
inline const QString kStatusUnsupported = QStringLiteral("< не поддерживается >");
inline const QString kStatusUnavailable = QStringLiteral("< временно недоступен >");
inline const QString kStatusWriteOnly = QStringLiteral("< только для записи >");

// "Limit not set" for DefaultValue, MinValue and MaxValue.
constexpr int kNoLimit = -1;

class TParam {
public:
    // At most 31 registers are kept; the list ends at the first value <= 0.
    TParam(quint8 group, qint32 access, const QList<qint32>& registers, quint8 kind, QString name,
           QVariant defaultValue, QVariant minValue, QVariant maxValue, QString valueList, qint32 decimals,
           qint32 dashDigits);

    // The shorthand forms the catalogues are written in.
    static std::unique_ptr<TParam> Integer(quint8 group, qint32 reg, const QString& name, qint32 def, qint32 min,
                                           qint32 max, qint32 dashDigits = 0);
    static std::unique_ptr<TParam> Int64(quint8 group, qint32 reg, const QString& name, qint64 def, qint64 min,
                                         qint64 max, qint32 dashDigits = 0);
    static std::unique_ptr<TParam> Int64ReadOnly(quint8 group, qint32 reg, const QString& name);
    static std::unique_ptr<TParam> IntegerReadOnly(quint8 group, qint32 reg, const QString& name);
    static std::unique_ptr<TParam> Real(quint8 group, qint32 reg, const QString& name, qint32 decimals, double def,
                                        double min, double max);
    static std::unique_ptr<TParam> RealReadOnly(quint8 group, qint32 reg, const QString& name, qint32 decimals);
    static std::unique_ptr<TParam> DateTime(quint8 group, qint32 reg, const QString& name);
    static std::unique_ptr<TParam> List(quint8 group, qint32 reg, const QString& name, const QString& valueList,
                                        qint32 def, qint32 min);
    static std::unique_ptr<TParam> ListReadOnly(quint8 group, qint32 reg, const QString& name,
                                                const QString& valueList);
    static std::unique_ptr<TParam> Text(quint8 group, qint32 reg, const QString& name, const QString& def);
    static std::unique_ptr<TParam> TextReadOnly(quint8 group, qint32 reg, const QString& name, const QString& def);

    // Display text of a stored value: 0 Value (StatusText instead when set),
    // 1 MinValue, 2 MaxValue, 3 DefaultValue, 4 PendingValue. Never throws:
    // a value that does not fit the kind gives kConversionError.
    QString ValueText(int which) const;
    // The value a typed or displayed text stands for, or fallback when the
    // text is empty or cannot be read as this parameter's kind.
    QVariant ParseText(const QString& text, const QVariant& fallback) const;
    // The value type the register actions read and write this parameter under.
    quint8 KindCode() const;
    qint32 FirstRegister() const { return Registers[0]; }
    // The items of ValueList.
    const QStringList& Items() const { return m_items; }

    static inline const QString kConversionError = QStringLiteral("Ошибка преобразования значения в строку");

    // --- definition, fixed at construction
    const quint8 Kind;
    const quint8 Group;
    const std::array<qint32, kAddrComponents> Registers;
    const QString Name;
    const QString ValueList; // "a";"b";"c"
    const qint32 Decimals;   // pkReal: decimals shown, 0 general format
    const qint32 Access;
    const QVariant DefaultValue;
    const QVariant MinValue;
    const QVariant MaxValue;
    const qint32 DashDigits; // integers: a "-" before the last DashDigits digits
    const QString Code;      // the registers joined by "."

    // Help text for the value editor; set after construction.
    QString Hint;
    // TParamRule flags; set after construction.
    quint8 Rules = 0;
    bool Has(TParamRule rule) const { return (Rules & rule) != 0; }

    // --- run-time state, touched on the main thread only
    QString StatusText;         // shown instead of the value when not empty
    TValueEx Value;             // last value read from or written to the device
    TValueEx PendingValue;      // accepted in the editor, not yet written

private:
    QString KindText(const QVariant& v) const;

    QStringList m_items;
};

// The items of a list text: each in double quotes (a doubled quote stands for
// one), separated by semicolons.
QStringList SplitValueList(const QString& valueList);

// The date-time form the tool shows and reads: the locale's short date (with a
// four-digit year, so that reading it back never guesses the century) and its
// long time without the time zone.
QString DateTimeFormat(const QLocale& locale);

class TParamList {
public:
    TParamList() = default;
    TParamList(const TParamList&) = delete;
    TParamList& operator=(const TParamList&) = delete;

    // Takes ownership; returns the position.
    int Add(std::unique_ptr<TParam> param);
    int Count() const { return static_cast<int>(m_items.size()); }
    // Null outside 0..Count-1.
    TParam* Items(int index) const;
    void Clear() { m_items.clear(); }
    void ClearStatusTexts();

private:
    std::vector<std::unique_ptr<TParam>> m_items;
};
