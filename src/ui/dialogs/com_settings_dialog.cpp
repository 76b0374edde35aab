/*
 * Builds the serial settings form, moves settings between a TComPortSettings and its widgets, and
 * checks them before accepting. The opener calls Fill with the channel's settings, runs exec, and
 * after Accepted calls Applied with the same settings to get a copy carrying the dialog's values,
 * plus Echo for the echo flag. Combo indexes are used directly as the stop bit, parity, RTS and
 * DTR enum values, and as data bits minus five, so the item order in the constructor must follow
 * those enums. Most line settings and the three read time-outs start locked, and F8 toggles them
 * through ToggleExpert.
 */
#include "ui/dialogs/com_settings_dialog.h"

#include "ui/widgets/message_boxes.h"
#include "ui/widgets/typed_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Same order as the speed items; Fill and Applied convert between index and rate through this
// table.
const int kRates[] = {19200, 38400, 57600};

// One row of the time-out form: label text, text shown at construction, text SetDefaults writes,
// and whether the edit starts editable. Rows must be in TTimeout order, since the loops index both
// with the same i.
struct TTimeoutField {
    const char* name;
    const char* designValue;
    const char* defaultValue;
    bool enabled;
};
const TTimeoutField kTimeoutFields[] = {
    {"WriteTotalTimeoutMultiplier", "50", "100", true},
    {"WriteTotalTimeoutConstant", "200", "1000", true},
    {"ReadIntervalTimeout", "200", "-1", false},
    {"ReadTotalTimeoutMultiplier", "50", "0", false},
    {"ReadTotalTimeoutConstant", "800", "0", false},
};

QComboBox* Choice(QWidget* parent, const QStringList& items, int current)
{
    auto* box = new QComboBox(parent);
    box->addItems(items);
    box->setCurrentIndex(current);
    return box;
}

// The field also gets the label text as its accessible name, so it can be found by the text beside
// it.
QLabel* Buddy(const QString& text, QWidget* field, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    field->setAccessibleName(text);
    return label;
}

} // namespace

bool ValidDataStopBits(int dataBits, TComStopBits stopBits)
{
    // Example: 5 data bits reject sbTwo, 8 data bits reject sbOneAndHalf, and every other pair
    // passes.
    if (dataBits == 5)
        return stopBits != sbTwo;
    return stopBits != sbOneAndHalf;
}

TfComSettings::TfComSettings(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fComSettings"));
    setWindowTitle(QStringLiteral("Настройки COM-порта"));
    // Drops the title bar's context help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_portName = new QLabel(this);
    m_portName->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_portName->setAlignment(Qt::AlignCenter);
    m_portName->setAccessibleName(QStringLiteral("COM-порт"));

    auto* timeouts = new QGroupBox(QStringLiteral(" Таймауты "), this);
    auto* timeoutForm = new QFormLayout(timeouts);
    // Typed keys are only digits, "." and Backspace; "-1" comes from "По умолчанию".
    auto* keys = new TTypedKeys(QStringLiteral("0123456789."), this);
    for (int i = 0; i < kTimeoutCount; ++i) {
        auto* edit = new QLineEdit(QString::fromLatin1(kTimeoutFields[i].designValue), timeouts);
        // Five characters allow values up to 99999.
        edit->setMaxLength(5);
        // One shared TTypedKeys filter screens key presses in all five edits.
        edit->installEventFilter(keys);
        edit->setEnabled(kTimeoutFields[i].enabled);
        m_timeouts[i] = edit;
        timeoutForm->addRow(Buddy(QString::fromLatin1(kTimeoutFields[i].name), edit, timeouts), edit);
    }

    auto* control = new QGroupBox(QStringLiteral(" Управление обменом данных "), this);
    auto* controlForm = new QFormLayout(control);
    // The initial indexes here are enum values, e.g. rtsToggle, matching the item order.
    m_rts = Choice(control,
                   {QStringLiteral("Запрет RTS"), QStringLiteral("Разрешение RTS"),
                    QStringLiteral("Режим \"Handshake\"(disable)"), QStringLiteral("Режим \"переключение\" RTS")},
                   rtsToggle);
    m_dtr = Choice(control,
                   {QStringLiteral("Запрещение DTR"), QStringLiteral("Разрешение DTR"),
                    QStringLiteral("Режим \"Handshake\"(disable)")},
                   dtrEnable);
    controlForm->addRow(Buddy(QStringLiteral("RTS"), m_rts, control), m_rts);
    controlForm->addRow(Buddy(QStringLiteral("DTR"), m_dtr, control), m_dtr);

    auto* general = new QGroupBox(QStringLiteral(" Общие параметры "), this);
    auto* generalForm = new QFormLayout(general);
    // Speed starts at 19200, index 0, and is the only combo box left enabled by the loop below.
    m_baud = Choice(general, {QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600")}, 0);
    m_dataBits = Choice(general,
                        {QStringLiteral("5  бит"), QStringLiteral("6  бит"), QStringLiteral("7  бит"), QStringLiteral("8  бит")},
                        3);
    m_stopBits = Choice(general, {QStringLiteral("1 "), QStringLiteral("1.5"), QStringLiteral("2")}, 0);
    m_parity = Choice(general,
                      {QStringLiteral("Бит четности отсутствует"), QStringLiteral("Дополнение до нечетности"),
                       QStringLiteral("Дополнение до четности"), QStringLiteral("Бит четности всегда 1"),
                       QStringLiteral("Бит четности всегда 0")},
                      prNone);
    generalForm->addRow(Buddy(QStringLiteral("Скорость передачи данных"), m_baud, general), m_baud);
    generalForm->addRow(Buddy(QStringLiteral("Данные"), m_dataBits, general), m_dataBits);
    generalForm->addRow(Buddy(QStringLiteral("Стоп биты"), m_stopBits, general), m_stopBits);
    generalForm->addRow(Buddy(QStringLiteral("Контроль четности"), m_parity, general), m_parity);
    // These five start disabled; ToggleExpert unlocks them together with the three read time-outs.
    for (QComboBox* expert : {m_rts, m_dtr, m_dataBits, m_stopBits, m_parity})
        expert->setEnabled(false);

    m_echo = new QCheckBox(QStringLiteral("Эхоподавление"), this);
    m_echo->setAccessibleName(m_echo->text());
    auto* defaults = new QPushButton(QStringLiteral("По умолчанию"), this);
    auto* apply = new QPushButton(QStringLiteral("Применить"), this);
    apply->setDefault(true);
    connect(defaults, &QPushButton::clicked, this, &TfComSettings::SetDefaults);
    connect(apply, &QPushButton::clicked, this, &TfComSettings::ApplyClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_echo);
    buttons->addStretch();
    buttons->addWidget(defaults);
    buttons->addWidget(apply);
    auto* columns = new QGridLayout;
    columns->addWidget(timeouts, 0, 0, 2, 1);
    columns->addWidget(general, 0, 1);
    columns->addWidget(control, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_portName);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfComSettings::Fill(const TComPortSettings& port, bool echo)
{
    // The port name is shown only; Applied keeps the name from the settings it is given.
    m_portName->setText(port.Port);
    // Example: a rate of 38400 selects index 1; 115200 matches nothing, so the list keeps its
    // earlier choice.
    for (int i = 0; i < 3; ++i)
        if (port.Rate() == kRates[i])
            m_baud->setCurrentIndex(i);
    // Clamping keeps the index in 0..3; e.g. 9 data bits show as "8  бит".
    m_dataBits->setCurrentIndex(std::clamp(port.DataBits, 5, 8) - 5);
    m_stopBits->setCurrentIndex(port.StopBits);
    m_parity->setCurrentIndex(port.Parity);
    m_rts->setCurrentIndex(port.ControlRTS);
    m_dtr->setCurrentIndex(port.ControlDTR);
    // Values are listed in TTimeout order to match m_timeouts.
    const qint32 values[kTimeoutCount] = {port.WriteTotalMultiplier, port.WriteTotalConstant, port.ReadInterval,
                                          port.ReadTotalMultiplier, port.ReadTotalConstant};
    for (int i = 0; i < kTimeoutCount; ++i)
        m_timeouts[i]->setText(QString::number(values[i]));
    m_echo->setChecked(echo);
}

TComPortSettings TfComSettings::Applied(const TComPortSettings& port) const
{
    TComPortSettings s = port;
    // The chosen speed goes into CustomBaudRate with BaudRate zeroed; an index of -1 is raised to
    // 0, i.e. 19200.
    s.BaudRate = 0;
    s.CustomBaudRate = kRates[std::max(0, m_baud->currentIndex())];
    // Index 3 gives 8 data bits.
    s.DataBits = m_dataBits->currentIndex() + 5;
    s.StopBits = TComStopBits(m_stopBits->currentIndex());
    s.Parity = TComParity(m_parity->currentIndex());
    s.ControlRTS = TComRtsControl(m_rts->currentIndex());
    s.ControlDTR = TComDtrControl(m_dtr->currentIndex());
    // toInt yields 0 for text that does not parse; ApplyClicked refuses such text, so after its
    // accept every field parses.
    s.WriteTotalMultiplier = m_timeouts[toWriteMultiplier]->text().toInt();
    s.WriteTotalConstant = m_timeouts[toWriteConstant]->text().toInt();
    s.ReadInterval = m_timeouts[toReadInterval]->text().toInt();
    s.ReadTotalMultiplier = m_timeouts[toReadMultiplier]->text().toInt();
    s.ReadTotalConstant = m_timeouts[toReadConstant]->text().toInt();
    return s;
}

bool TfComSettings::Echo() const
{
    return m_echo->isChecked();
}

void TfComSettings::SetDefaults()
{
    m_baud->setCurrentIndex(0);
    m_dataBits->setCurrentIndex(3);
    m_stopBits->setCurrentIndex(sbOne);
    m_parity->setCurrentIndex(prNone);
    m_rts->setCurrentIndex(rtsToggle);
    m_dtr->setCurrentIndex(dtrEnable);
    for (int i = 0; i < kTimeoutCount; ++i)
        m_timeouts[i]->setText(QString::fromLatin1(kTimeoutFields[i].defaultValue));
    m_echo->setChecked(false);
}

void TfComSettings::ApplyClicked()
{
    // Data and stop bits are checked first, then each time-out; the dialog is accepted only when
    // both pass.
    if (!ValidDataStopBits(m_dataBits->currentIndex() + 5, TComStopBits(m_stopBits->currentIndex()))) {
        ShowWarningBox(QStringLiteral("Недопустимая комбинация параметров \"Данные\" и \"Стоп биты\""));
        return;
    }
    for (QLineEdit* edit : m_timeouts) {
        bool ok = false;
        // Empty text or text with "." such as "1.5" fails toInt and brings up the warning.
        edit->text().toInt(&ok);
        if (!ok) {
            ShowWarningBox(QStringLiteral("Некорректное значение таймаута"));
            return;
        }
    }
    accept();
}

void TfComSettings::ToggleExpert()
{
    // The new state comes from data bits alone: if it is locked, all eight widgets are enabled,
    // otherwise all are locked; the write time-outs are not in the list and stay editable.
    const bool on = !m_dataBits->isEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{m_dataBits, m_stopBits, m_parity, m_rts, m_dtr,
                                                      m_timeouts[toReadInterval], m_timeouts[toReadMultiplier],
                                                      m_timeouts[toReadConstant]})
        w->setEnabled(on);
}

void TfComSettings::keyPressEvent(QKeyEvent* event)
{
    // F8 is used up here; every other key goes to QDialog, which handles Escape and Enter.
    if (event->key() == Qt::Key_F8) {
        ToggleExpert();
        return;
    }
    QDialog::keyPressEvent(event);
}
