#pragma once
// Every type of event the controller's journal holds, as one table: the
// fields read from an answer command and how each is kept, the short tag, the
// Russian name and the information text. The readers parse events with it,
// the store keeps what it gives, the journal pages and exports show its texts.

#include "journals/event_rec.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class TkhCommand;
class TLocalDB;

enum TEventFieldKind : quint8 {
    efInteger, // 32-bit signed, a number rounded down
    efSmall,   // 8-bit unsigned, a number rounded down (low 8 bits)
    efBig,     // 64-bit signed
    efBig32,   // read as 64-bit, kept as its low 32 bits
    efAmount,  // four decimals (value × 10000)
    efMoment,  // six numbers: day, month, year - 2000, hour, minute, second
    efFuel,    // a fuel (wallet) code; an unknown one adds a wallet to the store
    efCard,    // a string, or a number written in upper-case hexadecimal; 0 is the cash name
    efText,    // a string
    efSkip,    // arguments passed over
};

struct TEventField {
    const char* Key = ""; // the field's name in exports
    TEventFieldKind Kind = efInteger;
    bool Required = true;
    // A missing optional field takes Default, or is marked absent when Flagged.
    bool Flagged = false;
    qint64 Default = 0;
    // Small numbers must stay below it (0: any); texts are cut to it.
    int Limit = 0;
    // Word of the failure message: the type's prefix, the word and ")".
    const char* Word = "";
    int SkipCount = 0;
};

class TEventView;

struct TEventType {
    TEventType(quint8 code, const char* tag, const char* name, const char* prefix, std::vector<TEventField> fields,
               std::function<QString(const TEventView&)> info);

    quint8 Code = 0;
    const char* Tag = "";
    const char* Name = "";
    const char* Prefix = "";
    std::vector<TEventField> Fields;
    // The information text of an event read without failure; none: empty.
    std::function<QString(const TEventView&)> Info;
    // Where each field is kept: an index into TEventRec::Num or ::Text, -1
    // for skipped arguments.
    std::vector<int> Slot;
};

// The type of a code, or none for a code the table does not know (such an
// event has no fields and its code stands for tag and name).
const TEventType* EventType(int code);
const std::vector<TEventType>& EventTypes();

// Reads type, moment and fields from the command, which stands on the type
// code. A missing or malformed type or moment throws EKelvoException with
// "Ошибка при чтении событий (тип)" or "(дата)"; a failure among the fields
// is kept as the event's parse error and the fields read before it stay.
// Fuel codes the store does not know are added to its wallets.
void ParseEvent(TkhCommand& command, TLocalDB& db, TEventRec& event);

QString EventTag(const TEventRec& event);
QString EventName(const TEventRec& event);
// The message of the first field that failed; empty when all were read.
QString EventParseError(const TEventRec& event);
// The parse error when there is one, else the type's text.
QString EventInfo(const TEventRec& event);
// For the fill-state export: the parse error, or the short form of type 14.
QString EventShortData(const TEventRec& event);

// Every field of the event by its key, in the type's order: integers as
// qint64, amounts as TCurrency, moments as QDateTime, texts as QString; a
// field not read (or absent) as a null variant.
struct TEventFieldValue {
    QString Key;
    QVariant Value;
};
QList<TEventFieldValue> EventFieldValues(const TEventRec& event);

// Reading access to one event's fields by their index in its type.
class TEventView {
public:
    TEventView(const TEventRec& event, const TEventType& type) : m_event(event), m_type(type) {}

    const TEventRec& Event() const { return m_event; }
    QDateTime EventMoment() const;
    bool Has(int field) const { return (m_event.Present >> field) & 1; }
    qint64 Num(int field) const;
    QString Text(int field) const;
    QDateTime Moment(int field) const;
    // The moment's text (MomentText) without making a QDateTime.
    QString MomentTextAt(int field) const;
    // Decimal.
    QString Int(int field) const { return QString::number(Num(field)); }
    // Two decimals with a comma, "-" when absent.
    QString Amount(int field) const;
    // The wallet's code, "-" when there is none.
    QString Fuel(int field) const;

private:
    const TEventRec& m_event;
    const TEventType& m_type;
};
