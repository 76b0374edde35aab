/*
 * Builds the register lists that read and write the controller's event-notification settings, and
 * folds a read's answers back into them. The constructor seeds Events from NotifyList with every
 * flag 0. ReadRegs lists the three phone registers first, then each event for recipients 1..4.
 * TakeAnswers consumes the answers in exactly that order, so the two must change together.
 * WriteRegs turns each enabled phone's display text back into a number with PhoneNumber, the
 * inverse of PhoneText, and sends only flags that are 0 or 1. Toggle flips a single flag and
 * leaves unsupported ones alone.
 */
#include "model/notify_settings.h"

#include "protocol/exceptions.h"
#include "protocol/value_types.h"

namespace {

// One reportable event: the register that holds its per-recipient flags and the caption shown for
// it.
struct TNotifyEvent {
    qint32 Register;
    const char* Caption;
};

// The order here becomes the order of Events, and so the order in which ReadRegs asks for the
// flags and TakeAnswers reads them back.
constexpr TNotifyEvent kEvents[] = {
    {532, "Включение устройства"},
    {853, "Подготовка к выключению устройства"},
    {533, "Ошибка устройства"},
    {534, "Нештатное состояние"},
    {552, "Купюра принята"},
    {553, "Денежный ящик заполнен на 80%"},
    {554, "Денежный ящик заполнен на 90%"},
    {555, "Денежный ящик заполнен на 99%"},
    {556, "Инкассация"},
    {557, "Отпуск за наличные заблокирован"},
    {567, "Журнал заполнен"},
    {637, "Объем топлива в емкости меньше минимального"},
    {638, "Уровень подтоварной жидкости в емкости больше максимального"},
    {642, "Диагностика протечки емкости"},
    {645, "Разница расходов по ТРК и по емкости"},
    {654, "Проблемы связи с оборудованием"},
    {772, "Заканчивается свободное место на диске"},
    {780, "Критическая температура"},
    {783, "Открыта дверь/ящик"},
    {857, "Заканчивается термобумага"},
    {873, "Нет связи с оборудованием"},
};

// Padding to 11 digits keeps all four insert positions in PhoneText inside the string, even for a
// short number.
constexpr int kMinPhoneDigits = 11;
// An 11-digit number plus its four inserted characters is 15 wide, so three blanks fill it to 18.
// A longer result is not cut, because rightJustified only pads.
constexpr int kPhoneWidth = 18;

const QString kParseError = QStringLiteral("Ошибка при разборе ответа");

// An answer with an error text counts as unanswered. TakeAnswers then disables that phone, or
// marks that flag 255.
bool Answered(const TRegRec& reg)
{
    return reg.ErrText.isEmpty();
}

} // namespace

bool TNotifyRec::Supported() const
{
    // Returns true at the first flag other than 255. A fresh record has all flags 0, so it counts
    // as supported until a read marks its recipients 255.
    for (const quint8 f : Flags)
        if (f != kFlagUnsupported)
            return true;
    return false;
}

QList<TNotifyRec> NotifyList()
{
    QList<TNotifyRec> list;
    // The empty braces zero-initialise Flags, so every recipient starts at kFlagOff.
    for (const TNotifyEvent& e : kEvents)
        list << TNotifyRec{QString::fromUtf8(e.Caption), e.Register, {}};
    return list;
}

TRegAddress NotifyAddress(qint32 reg, int recipient)
{
    // Only position 0 (the register) and kRecipientPosition are overwritten. Every other address
    // component keeps DefaultRegAddress's value.
    TRegAddress addr = DefaultRegAddress();
    addr[0] = reg;
    addr[kRecipientPosition] = recipient;
    return addr;
}

QString PhoneText(qint64 number)
{
    // The inserts run from right to left, so each earlier position is still valid. For 12 digits,
    // "123456789012" gets dashes at 10 and 8, ")" at 5 and "(" at 2, giving "12(345)678-90-12",
    // padded with two blanks.
    QString d = QString::number(number).rightJustified(kMinPhoneDigits, QLatin1Char('0'));
    const qsizetype n = d.size();
    d.insert(n - 2, QLatin1Char('-'));
    d.insert(n - 4, QLatin1Char('-'));
    d.insert(n - 7, QLatin1Char(')'));
    d.insert(n - 10, QLatin1Char('('));
    return QLatin1Char('+') + d.rightJustified(kPhoneWidth, QLatin1Char(' '));
}

std::optional<qint64> PhoneNumber(const QString& text)
{
    // The first character is dropped unchecked as the "+". Then only the first occurrence of each
    // listed character goes, which removes two dashes. "+   7(916)123-45-67" becomes "
    // 79161234567" and reads as 79161234567. A text with a third dash fails to parse.
    QString t = text.mid(1);
    for (const QChar c : {QLatin1Char('('), QLatin1Char(')'), QLatin1Char('-'), QLatin1Char('-')}) {
        const qsizetype at = t.indexOf(c);
        if (at >= 0)
            t.remove(at, 1);
    }
    bool ok = false;
    // An empty or blank remainder fails toLongLong and gives nullopt.
    const qint64 number = t.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

TRegArray TNotifySettings::ReadRegs() const
{
    TRegArray regs;
    for (int phone = 1; phone <= kPhoneCount; ++phone)
        regs << TRegRec(NotifyAddress(kPhoneRegister, phone), vtInt64);
    for (const TNotifyRec& e : Events)
        for (int r = 1; r <= kNotifyRecipients; ++r)
            regs << TRegRec(NotifyAddress(e.Register, r), vtByte);
    return regs;
}

void TNotifySettings::TakeAnswers(const TRegArray& regs)
{
    // With the 21 default events this expects 3 + 21 × 4 = 87 answers. A wrong count throws before
    // anything is touched.
    if (regs.size() != kPhoneCount + Events.size() * kNotifyRecipients)
        throw EKelvoException(kParseError);
    // Everything is built in copies and committed only at the end, so a throw midway leaves the
    // settings as they were. An unanswered phone keeps its old text but stays disabled, because
    // enabled starts all false.
    std::array<QString, kPhoneCount> phones = Phones;
    std::array<bool, kPhoneCount> enabled{};
    for (int i = 0; i < kPhoneCount; ++i) {
        const TRegRec& reg = regs[i];
        if (!Answered(reg))
            continue;
        bool ok = false;
        const qint64 number = reg.Value.Item(0).toLongLong(&ok);
        if (!ok)
            throw EKelvoException(kParseError);
        phones[size_t(i)] = PhoneText(number);
        enabled[size_t(i)] = true;
    }
    QList<TNotifyRec> events = Events;
    // Event answers start right after the phones. at advances once per flag, in the same
    // event-then-recipient order ReadRegs used.
    qsizetype at = kPhoneCount;
    for (TNotifyRec& e : events) {
        for (quint8& flag : e.Flags) {
            const TRegRec& reg = regs[at++];
            if (!Answered(reg)) {
                flag = kFlagUnsupported;
                continue;
            }
            bool ok = false;
            const uint value = reg.Value.Item(0).toUInt(&ok);
            // A flag must fit in quint8. A device value of 255 is stored as is and so reads as
            // unsupported.
            if (!ok || value > 255)
                throw EKelvoException(kParseError);
            flag = quint8(value);
        }
    }
    Phones = phones;
    PhoneEnabled = enabled;
    Events = events;
    Loaded = true;
}

// Disabled phones are skipped without parsing their text. Flags other than 0 or 1, such as 255,
// are never sent. Recipient index r goes to address position r + 1.
TRegArray TNotifySettings::WriteRegs() const
{
    TRegArray regs;
    for (int i = 0; i < kPhoneCount; ++i) {
        if (!PhoneEnabled[size_t(i)])
            continue;
        const std::optional<qint64> number = PhoneNumber(Phones[size_t(i)]);
        if (!number)
            throw EKelvoException(QStringLiteral("Тел. %1: \"%2\" - не номер телефона").arg(i + 1).arg(Phones[size_t(i)]));
        regs << TRegRec(NotifyAddress(kPhoneRegister, i + 1), vtInt64, QVariant(*number));
    }
    for (const TNotifyRec& e : Events)
        for (int r = 0; r < kNotifyRecipients; ++r)
            if (e.Flags[size_t(r)] == kFlagOff || e.Flags[size_t(r)] == kFlagOn)
                regs << TRegRec(NotifyAddress(e.Register, r + 1), vtByte, QVariant::fromValue(e.Flags[size_t(r)]));
    return regs;
}

// event and recipient are 0-based and not range-checked here. A supported flag with any value
// other than 1 becomes 1.
bool TNotifySettings::Toggle(int event, int recipient)
{
    quint8& flag = Events[event].Flags[size_t(recipient)];
    if (flag == kFlagUnsupported)
        return false;
    flag = flag == kFlagOn ? kFlagOff : kFlagOn;
    return true;
}
