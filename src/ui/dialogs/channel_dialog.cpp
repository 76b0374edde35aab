#include "ui/dialogs/channel_dialog.h"

#include "channels/com_canal.h"
#include "channels/tcp_canal.h"
#include "driver/kelvo_driver.h"
#include "protocol/exceptions.h"
#include "ui/dialogs/com_settings_dialog.h"
#include "ui/main/main_window.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/program_files.h"
#include "workbench/program_settings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSettings>
#include <QVBoxLayout>

namespace {

const QString kConnectType = QStringLiteral("ConnectType");
const QString kEcho = QStringLiteral("Echo");
const QString kNoDevices = QStringLiteral("нет подключенных устройств");
const QString kOpenPort = QStringLiteral("Открыть COM-порт");
const QString kClosePort = QStringLiteral("Закрыть COM-порт");
const QString kChoose = QStringLiteral("Выбрать");

int ChannelKindOf(int linkType)
{
    return linkType == TfPort::ltTcp ? TKelvoDriver::ckTcp : TKelvoDriver::ckSerial;
}

} // namespace

TfPort::TfPort(TForm1& main)
    : QDialog(&main)
    , m_main(main)
{
    setObjectName(QStringLiteral("fPort"));
    setWindowTitle(QStringLiteral("Выбор канала связи"));

    auto* typeBox = new QGroupBox(QStringLiteral(" Тип связи "), this);
    auto* typeGrid = new QGridLayout(typeBox);
    m_types = new QButtonGroup(this);
    const QStringList typeNames{QStringLiteral("COM-порт"), QStringLiteral("Bluetooth"), QStringLiteral("TCP/IP")};
    for (int i = 0; i < typeNames.size(); ++i) {
        auto* radio = new QRadioButton(typeNames[i], typeBox);
        radio->setAccessibleName(typeNames[i]);
        m_types->addButton(radio, i);
        typeGrid->addWidget(radio, i / 2, i % 2);
    }

    m_ports = new QComboBox(this);
    m_ports->setEditable(true); // pseudo-terminals are never listed: a path may be typed
    m_ports->setAccessibleName(QStringLiteral("COM-порт"));
    m_ports->setMinimumContentsLength(24);
    m_devices = new QComboBox(this);
    m_devices->setAccessibleName(QStringLiteral("Устройство"));
    m_devices->setMinimumContentsLength(24);
    m_choose = new QPushButton(kOpenPort, this);
    m_settings = new QPushButton(QStringLiteral("Настройка"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_choose, 1);
    buttons->addWidget(m_settings);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(typeBox);
    layout->addWidget(m_ports);
    layout->addWidget(m_devices);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ports, &QComboBox::currentTextChanged, this, &TfPort::RefreshControls);
    connect(m_devices, &QComboBox::currentIndexChanged, this, &TfPort::RefreshControls);
    connect(m_choose, &QPushButton::clicked, this, &TfPort::ChooseClicked);
    connect(m_settings, &QPushButton::clicked, this, &TfPort::SettingsClicked);

    {
        const auto settings = ProgramSettings();
        m_echo = ReadBoolSetting(*settings, kEcho, false);
        m_linkType = std::clamp(ReadIntSetting(*settings, kConnectType, ltCom), int(ltCom), int(ltTcp));
    }
    // Selected without running the change handler: the link type is applied once below.
    m_types->button(m_linkType)->setChecked(true);
    connect(m_types, &QButtonGroup::idClicked, this, &TfPort::SetLinkType);

    m_ownedDriver = std::make_unique<TKelvoDriver>(TKelvoDriver::ckNone, ProgramFilePath(QStringLiteral("Errors.ini")));
    m_driver = m_ownedDriver.get();
    ApplyLinkType();
    m_devices->addItem(kNoDevices);
}

TfPort::~TfPort()
{
    const auto settings = ProgramSettings();
    settings->setValue(kConnectType, m_linkType);
    settings->setValue(kEcho, m_echo ? 1 : 0);
}

std::unique_ptr<TKelvoDriver> TfPort::TakeDriver()
{
    return std::move(m_ownedDriver);
}

void TfPort::SetLinkType(int type)
{
    if (type < ltCom || type > ltTcp)
        return;
    m_linkType = type;
    if (m_types->checkedId() != type)
        m_types->button(type)->setChecked(true);
    ApplyLinkType();
}

void TfPort::SetEcho(bool on)
{
    m_echo = on;
    if (auto* com = qobject_cast<TKelvoCOMCanal*>(m_driver->Channel()))
        com->SetEchoSuppression(on);
}

void TfPort::ApplyLinkType()
{
    const auto settings = ProgramSettings();
    if (TKelvoCanal* canal = m_driver->Channel())
        canal->SaveSettings(*settings);
    m_driver->SetChannelKind(ChannelKindOf(m_linkType));
    m_driver->SetPacketLimit(m_linkType == ltBluetooth ? kBluetoothPacketLimit : kComPacketLimit);
    TKelvoTCPCanal* tcp = TcpChannel();
    if (m_linkType == ltTcp) {
        m_clients.clear();
        m_devices->clear();
        if (tcp)
            AttachTcp(*tcp);
    }
    if (TKelvoCanal* canal = m_driver->Channel()) {
        canal->LoadSettings(*settings);
        if (auto* com = qobject_cast<TKelvoCOMCanal*>(canal))
            com->SetEchoSuppression(m_echo);
    }
    if (tcp)
        ReportNotListening(*tcp);
    m_ports->setVisible(SerialKind());
    m_devices->setVisible(!SerialKind());
    RefreshControls();
}

QString TfPort::PortText() const
{
    return ComPortName(m_ports->currentText().trimmed());
}

void TfPort::SetPortText(const QString& text)
{
    const int index = m_ports->findText(text);
    if (index >= 0)
        m_ports->setCurrentIndex(index);
    else
        m_ports->setEditText(text);
}

void TfPort::FillPortList()
{
    const QString typed = m_ports->currentText();
    QSignalBlocker block(m_ports);
    m_ports->clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        m_ports->addItem(info.systemLocation());
    m_ports->setEditText(typed);
    if (SerialKind()) {
        if (TKelvoCanal* canal = m_driver->Channel()) {
            const QString name = canal->GetName();
            if (!name.isEmpty() && name != PortText())
                SetPortText(name);
        }
    }
}

void TfPort::RefreshControls()
{
    TKelvoCanal* canal = m_driver->Channel();
    const bool open = canal && canal->Connected();
    if (SerialKind()) {
        m_choose->setText(open ? kClosePort : kOpenPort);
        m_choose->setEnabled(canal && (open || !PortText().isEmpty()));
        m_ports->setEnabled(!open);
    } else {
        m_choose->setText(kChoose);
        m_devices->setEnabled(true);
        RefreshTcpControls();
    }
    m_settings->setEnabled(canal != nullptr);
    // Closing does nothing on TCP (the server is the link), so another link
    // type stays selectable while a controller is connected.
    for (QAbstractButton* b : m_types->buttons())
        b->setEnabled(!open || !SerialKind());
}

void TfPort::ChooseClicked()
{
    TKelvoCanal* canal = m_driver->Channel();
    if (!canal)
        return;
    try {
        if (SerialKind()) {
            if (canal->Connected()) {
                canal->Close();
            } else {
                canal->SetName(PortText());
                canal->Open();
            }
        } else if (auto* tcp = qobject_cast<TKelvoTCPCanal*>(canal)) {
            ChooseDevice(*tcp);
        }
    } catch (const std::exception& e) {
        ShowWarningBox(QString::fromUtf8(e.what()));
    }
    RefreshControls();
    m_main.LinkChanged();
    if (canal->Connected() && isVisible())
        accept();
}

void TfPort::SettingsClicked()
{
    if (SerialKind())
        ConfigureCom();
    else
        ConfigureTcp();
}

void TfPort::ConfigureCom()
{
    if (m_driver->IsBusy()) {
        ShowInfoBox(QStringLiteral("Драйвер занят. Дождитесь окончания текущей операции"));
        return;
    }
    auto* com = qobject_cast<TKelvoCOMCanal*>(m_driver->Channel());
    if (!com)
        return;
    // One dialog for the run: a speed it does not list leaves its list as last shown.
    if (!m_comSettings)
        m_comSettings = new TfComSettings(this);
    m_comSettings->Fill(com->Settings(), m_echo);
    if (m_comSettings->exec() != QDialog::Accepted)
        return;
    try {
        com->SetSettings(m_comSettings->Applied(com->Settings()));
    } catch (const std::exception& e) {
        ShowWarningBox(QString::fromUtf8(e.what()));
    }
    SetEcho(m_comSettings->Echo());
    RefreshControls();
}

int TfPort::exec()
{
    FillPortList();
    if (TKelvoTCPCanal* tcp = TcpChannel())
        FillDeviceList(tcp->Clients());
    RefreshControls();
    return QDialog::exec();
}

void TfPort::done(int result)
{
    QDialog::done(result);
    m_main.ReportLinkState();
}
