/*
 * Prepares the value editor for one parameter and turns the editor's fields back into a value.
 * PrepareValueEditor refuses a parameter marked prNotOverTcp when the link is TCP. Otherwise it
 * picks the editor page from the parameter's kind and fills it from the row's current text.
 * EditedValue runs once the user confirms: it reads the fields of that same page and converts them
 * to a QVariant, or leaves a message when they make no value. The two functions must agree: the
 * two composite text registers are split with QuotedParts and joined again with QuotedJoin, and
 * integers are read from the mask field only when tsMask was the page chosen.
 */
#include "ui/pages/param_editing.h"

#include "model/known_registers.h"
#include "model/param.h"
#include "model/typed_values.h"
#include "ui/dialogs/value_editor.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace {

// Both integer kinds go through the dash-integer read at the end of EditedValue.
bool IsInteger(const TParam& p)
{
    return p.Kind == pkInteger || p.Kind == pkInt64;
}

// A real as typed in the workstation's format, or with a comma or a point,
// kept to the four decimals of a fixed-point amount.
bool ReadReal(const QString& text, double& value)
{
    // The workstation locale is tried first; ReadRealText is tried only when that parse fails.
    bool ok = false;
    value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok && !ReadRealText(text.trimmed(), value))
        return false;
    // Infinity, NaN and any magnitude above 9e14 are refused before the value is scaled by 10000.
    if (!std::isfinite(value) || std::fabs(value) > 9e14)
        return false;
    // For example, 1.23456 becomes 12345.6, which rounds to 12346, giving 1.2346.
    value = std::round(value * 10000.0) / 10000.0;
    return true;
}

// Every field is trimmed first. The access point is required. A login may be empty only when the
// password is empty too. The parts are joined in the order gate, login, password, which is the
// order PrepareValueEditor reads them back with QuotedParts.
bool ProviderString(const TfmPopup& editor, QVariant& value, QString& message)
{
    const QString gate = editor.Gate()->text().trimmed();
    const QString login = editor.Login()->text().trimmed();
    const QString password = editor.Password()->text().trimmed();
    if (gate.isEmpty()) {
        message = QStringLiteral("Поле \"Точка доступа\" должно быть заполнено");
        return false;
    }
    if (login.isEmpty() && !password.isEmpty()) {
        message = QStringLiteral("Поле \"Логин\" не может быть пустым при непустом пароле");
        return false;
    }
    value = QuotedJoin({gate, login, password});
    return true;
}

// Only the server is required; the port is joined as typed, even when empty, and is not checked
// here.
bool ServerEndpoint(const TfmPopup& editor, QVariant& value, QString& message)
{
    const QString server = editor.Server()->text().trimmed();
    const QString port = editor.ServerPort()->text().trimmed();
    if (server.isEmpty()) {
        message = QStringLiteral("Поле \"IP-адрес сервера\" должно быть заполнено");
        return false;
    }
    value = QuotedJoin({server, port});
    return true;
}

} // namespace

// Returns false only for the TCP refusal. Edit1 always gets the current text, so any kind without
// a page of its own is edited there on the default tsInt page.
bool PrepareValueEditor(TfmPopup& editor, const TParam& param, const QString& current, bool tcpLink,
                        QString& refusal)
{
    const qint32 reg = param.FirstRegister();
    const bool composite = param.Kind == pkText && (reg == kRegProviderString || reg == kRegServerEndpoint);
    if (param.Has(prNotOverTcp) && tcpLink) {
        refusal = QStringLiteral("Параметр не доступен для редактирования при данном типе связи");
        return false;
    }
    TfmPopup::TPage page = TfmPopup::tsInt;
    editor.Edit1()->setText(current);
    switch (param.Kind) {
    case pkList: {
        page = TfmPopup::tsList;
        editor.SetItems(param.Items());
        // The list index is the device value minus MinValue: with MinValue 1 and a current value
        // of 3, item 2 is selected. An index outside the items leaves nothing selected (-1).
        const qint64 chosen = param.ParseText(current, -1).toLongLong() - param.MinValue.toLongLong();
        editor.ComboBox1()->setCurrentIndex(chosen >= 0 && chosen < param.Items().size() ? int(chosen) : -1);
        break;
    }
    case pkText:
        if (composite) {
            // QStringList::value gives an empty string for a missing part, so a shorter text
            // leaves the later fields empty.
            const QStringList parts = QuotedParts(current);
            if (reg == kRegProviderString) {
                page = TfmPopup::ts496;
                editor.Gate()->setText(parts.value(0));
                editor.Login()->setText(parts.value(1));
                editor.Password()->setText(parts.value(2));
            } else {
                page = TfmPopup::ts497;
                editor.Server()->setText(parts.value(0));
                editor.ServerPort()->setText(parts.value(1));
            }
        }
        break;
    case pkDateTime:
        page = TfmPopup::tsDateTime;
        // The current time is passed to ParseText as the fallback value.
        editor.SetDateTime(param.ParseText(current, QDateTime::currentDateTime()).toDateTime());
        break;
    case pkInteger:
    case pkInt64:
        // Only DashDigits 1 gets the mask page; an empty row is replaced by the parameter's
        // ValueText(3).
        if (param.DashDigits == 1) {
            page = TfmPopup::tsMask;
            editor.MaskEdit1()->setText(current.isEmpty() ? param.ValueText(3) : current);
        }
        break;
    default:
        break;
    }
    editor.SetPage(page);
    editor.setWindowTitle(param.Name);
    editor.SetDescription(param.Hint);
    // Lazy writing is not offered for write-only parameters or on the date-time page.
    editor.SetLazyWriteAvailable(param.Access != paWriteOnly && page != TfmPopup::tsDateTime);
    return true;
}

bool EditedValue(const TfmPopup& editor, const TParam& param, QVariant& value, QString& message)
{
    // Preset so that every false return without a message of its own shows the generic one.
    message = kBadValueText;
    switch (param.Kind) {
    case pkReal: {
        double real = 0;
        if (!ReadReal(editor.Edit1()->text(), real))
            return false;
        value = real;
        return true;
    }
    case pkList: {
        const int chosen = editor.ComboBox1()->currentIndex();
        if (chosen < 0)
            return false;
        // This reverses PrepareValueEditor: item 2 with MinValue 1 stores 3. With prZeroOnly, any
        // result other than 0 is refused.
        const qint64 device = chosen + param.MinValue.toLongLong();
        if (param.Has(prZeroOnly) && device != 0) {
            message = QStringLiteral("Параметр поддерживает запись только значения 0");
            return false;
        }
        value = device;
        return true;
    }
    case pkText:
        if (param.FirstRegister() == kRegProviderString)
            return ProviderString(editor, value, message);
        if (param.FirstRegister() == kRegServerEndpoint)
            return ServerEndpoint(editor, value, message);
        // Text outside the two composite registers is taken as typed, without any check.
        value = editor.Edit1()->text();
        return true;
    case pkDateTime: {
        // To the second, as the pickers show it.
        const QDateTime picked = editor.DateTime();
        // Rebuilding the time from hours, minutes and seconds drops the milliseconds: 12:30:05.750
        // becomes 12:30:05.
        value = QDateTime(picked.date(), QTime(picked.time().hour(), picked.time().minute(), picked.time().second()));
        return true;
    }
    default:
        break;
    }
    // Kinds handled by no case above reach this point; any that is not an integer fails with the
    // generic message.
    if (!IsInteger(param))
        return false;
    qint64 n = 0;
    // The field is chosen by the page actually shown rather than by DashDigits, so it matches what
    // PrepareValueEditor displayed.
    const QString text = editor.Page() == TfmPopup::tsMask ? editor.MaskEdit1()->text() : editor.Edit1()->text();
    if (!ReadDashInteger(text, param.DashDigits, n))
        return false;
    value = n;
    return true;
}
