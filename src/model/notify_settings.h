#pragma once
// Which events the controller reports, and to whom: to its journal and to
// up to three phones (register 531), one register per event with the
// recipient in address position 9. Plain value code: the register lists a
// read and a write send, and what a read's answers give.

#include "protocol/records.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

constexpr int kNotifyRecipients = 4; // 1 the journal, 2..4 phones 1..3
constexpr int kPhoneCount = 3;
constexpr qint32 kPhoneRegister = 531;
constexpr int kRecipientPosition = 9;
constexpr quint8 kFlagOff = 0;
constexpr quint8 kFlagOn = 1;
constexpr quint8 kFlagUnsupported = 255;

struct TNotifyRec {
    QString Caption;
    qint32 Register = 0;
    // By recipient: 0 off, 1 on, 255 not supported by the controller.
    std::array<quint8, kNotifyRecipients> Flags{};

    // At least one recipient is supported.
    bool Supported() const;
};

// The 21 reportable events in the window's order, every flag 0.
QList<TNotifyRec> NotifyList();

// The register with the recipient (1..4) or phone (1..3) in position 9.
TRegAddress NotifyAddress(qint32 reg, int recipient);

// The phone form: the number's digits, at least 11, as d(ddd)ddd-dd-dd,
// padded with blanks to 18 characters behind a "+":
// 79161234567 gives "+   7(916)123-45-67".
QString PhoneText(qint64 number);
// The number of a phone text: the "+", the brackets and the first two
// dashes taken out, blanks trimmed; none when the rest is not a number.
std::optional<qint64> PhoneNumber(const QString& text);

class TNotifySettings {
public:
    TNotifySettings() : Events(NotifyList()) {}

    QList<TNotifyRec> Events;
    // The phone fields' texts; a phone the controller did not answer is
    // disabled and never written.
    std::array<QString, kPhoneCount> Phones;
    std::array<bool, kPhoneCount> PhoneEnabled{};
    // The settings were read: before that, a write would send guesses.
    bool Loaded = false;

    // Register 531 phones 1..3 (type 2), then every event's register for
    // recipients 1..4 (type 0).
    TRegArray ReadRegs() const;
    // The answers of a read that ended without error: the phones that
    // answered and their texts, each flag (255 when not answered). Throws
    // EKelvoException "Ошибка при разборе ответа" and changes nothing when
    // the answers do not fit.
    void TakeAnswers(const TRegArray& regs);
    // The enabled phones, then every flag that is 0 or 1. Throws
    // EKelvoException naming a phone field that is not a number.
    TRegArray WriteRegs() const;

    // A supported flag between 0 and 1; false when the flag is not supported.
    bool Toggle(int event, int recipient);
};
