/*
 * Builds the link-type chooser and the open/close controls, and sends each engineer action through
 * Forward so that exceptions thrown by the link control end up in message boxes. Construction
 * restores the saved link and subscribes to the link control's client changes; exec refills the
 * port list and the TCP device list before each showing. After every change the dialog reads the
 * link state back from the link control instead of relying on what was asked, so ShowLinkType and
 * RefreshControls show the link in force. The TCP helpers in channel_dialog_tcp.cpp share
 * m_clients and the device combo box with this file.
 */
#include "ui/dialogs/channel_dialog.h"

#include "channels/com_canal.h"
#include "channels/tcp_canal.h"
#include "protocol/exceptions.h"
#include "ui/dialogs/com_settings_dialog.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/link_control.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace {

const QString kNoDevices = QStringLiteral("нет подключенных устройств");
const QString kOpenPort = QStringLiteral("Открыть COM-порт");
const QString kClosePort = QStringLiteral("Закрыть COM-порт");
const QString kChoose = QStringLiteral("Выбрать");
const QString kBusySettings = QStringLiteral("Драйвер занят. Дождитесь окончания текущей операции");

} // namespace

TfPort::TfPort(TLinkControl& link, QWidget* parent) : QDialog(parent), m_link(link)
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
        // The button id is the index in typeNames, and ShowLinkType looks buttons up by
        // m_link.LinkType(), so the order of these names must follow the link type numbering.
        m_types->addButton(radio, i);
        // Two buttons per row: index 2, "TCP/IP", goes to row 1, column 0.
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
    // With a fixed size constraint the dialog follows its layout's size hint, so it shrinks or
    // grows as the port list and device list swap visibility.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Typing in the port box re-checks the open button, because empty port text disables it.
    connect(m_ports, &QComboBox::currentTextChanged, this, &TfPort::RefreshControls);
    connect(m_devices, &QComboBox::currentIndexChanged, this, &TfPort::RefreshControls);
    connect(m_choose, &QPushButton::clicked, this, &TfPort::ChooseClicked);
    connect(m_settings, &QPushButton::clicked, this, &TfPort::SettingsClicked);
    connect(m_types, &QButtonGroup::idClicked, this, &TfPort::SetLinkType);
    // ClientsChanged hands its client list straight to FillDeviceList, so the device list follows
    // controllers connecting and disconnecting while the dialog is open.
    connect(&m_link, &TLinkControl::ClientsChanged, this, &TfPort::FillDeviceList);

    // Restore runs before ShowLinkType so the radio buttons and visible lists show the restored
    // link; a non-empty result is only a warning to show.
    const QString warning = m_link.Restore();
    if (!warning.isEmpty())
        ShowWarningBox(warning);
    ShowLinkType();
    // Placeholder entry until FillDeviceList clears the list; m_clients is still empty, so
    // RefreshTcpControls keeps "Выбрать" disabled for it.
    m_devices->addItem(kNoDevices);
}

void TfPort::Forward(const std::function<void()>& change)
{
    try {
        change();
    } catch (const EDriverBusy& e) {
        ShowInfoBox(e.Message());
    } catch (const std::exception& e) {
        ShowWarningBox(QString::fromUtf8(e.what()));
    }
}

void TfPort::SetLinkType(int type)
{
    Forward([this, type] {
        // Picking the type already in force returns early, so the device list and m_clients are
        // kept.
        if (type == m_link.LinkType())
            return;
        // Both the cached clients and the combo box are emptied before switching, so no entry can
        // point at a client of the old channel.
        m_clients.clear();
        m_devices->clear();
        const QString warning = m_link.SetLinkType(type);
        if (!warning.isEmpty())
            ShowWarningBox(warning);
    });
    // Refused or not, the buttons show the link type in force.
    ShowLinkType();
}

void TfPort::ShowLinkType()
{
    // A link type with no matching button leaves the group as it is; a button that is already
    // checked is not set again.
    if (QAbstractButton* button = m_types->button(m_link.LinkType()); button && !button->isChecked())
        button->setChecked(true);
    m_ports->setVisible(m_link.IsSerial());
    m_devices->setVisible(!m_link.IsSerial());
    RefreshControls();
}

QString TfPort::PortText() const
{
    // The text is trimmed before ComPortName sees it, e.g. " COM3 " becomes "COM3".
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
    // Typed text is saved and put back because clear() also empties the edit text of an editable
    // combo box.
    const QString typed = m_ports->currentText();
    // Blocking signals keeps currentTextChanged from running RefreshControls for each intermediate
    // state of the rebuild.
    QSignalBlocker block(m_ports);
    m_ports->clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        m_ports->addItem(info.systemLocation());
    m_ports->setEditText(typed);
    if (m_link.IsSerial()) {
        // On a serial link the channel's own port name replaces differing typed text, so the box
        // shows the port actually in use.
        if (TKelvoCanal* canal = m_link.Channel()) {
            const QString name = canal->GetName();
            if (!name.isEmpty() && name != PortText())
                SetPortText(name);
        }
    }
}

void TfPort::RefreshControls()
{
    const bool hasChannel = m_link.Channel() != nullptr;
    const bool open = m_link.IsOpen();
    if (m_link.IsSerial()) {
        m_choose->setText(open ? kClosePort : kOpenPort);
        // Enabled with a channel and either an open port to close or non-empty port text to open.
        m_choose->setEnabled(hasChannel && (open || !PortText().isEmpty()));
        // The port cannot be changed while it is open.
        m_ports->setEnabled(!open);
    } else {
        m_choose->setText(kChoose);
        m_devices->setEnabled(true);
        RefreshTcpControls();
    }
    m_settings->setEnabled(hasChannel);
    // Closing does nothing on TCP (the server is the link), so another link
    // type stays selectable while a controller is connected.
    for (QAbstractButton* b : m_types->buttons())
        b->setEnabled(!open || !m_link.IsSerial());
}

void TfPort::ChooseClicked()
{
    if (!m_link.Channel())
        return;
    Forward([this] {
        if (!m_link.IsSerial())
            ChooseDevice();
        else if (m_link.IsOpen())
            m_link.CloseSerial();
        else
            m_link.OpenSerial(PortText());
    });
    // Runs after Forward even when the change threw, so the button text matches the real state.
    RefreshControls();
    // Closes with Accepted only once the link reports open and the dialog is shown.
    if (m_link.IsOpen() && isVisible())
        accept();
}

void TfPort::SettingsClicked()
{
    // The settings dialog does not even open while the port is in use.
    if (m_link.Busy()) {
        ShowInfoBox(kBusySettings);
        return;
    }
    if (m_link.IsSerial())
        ConfigureCom();
    else
        ConfigureTcp();
}

void TfPort::ConfigureCom()
{
    // Without a serial channel there is nothing to configure.
    TKelvoCOMCanal* com = m_link.SerialChannel();
    if (!com)
        return;
    // One dialog for the run: a speed it does not list leaves its list as last shown.
    if (!m_comSettings)
        m_comSettings = new TfComSettings(this);
    // Refilled from the channel on each showing, so edits cancelled at an earlier showing are
    // dropped.
    m_comSettings->Fill(com->Settings(), m_link.Echo());
    if (m_comSettings->exec() != QDialog::Accepted)
        return;
    // Applied starts from the channel's current settings, so fields the dialog does not show keep
    // their values.
    Forward([this, com] { m_link.ApplySerialSettings(m_comSettings->Applied(com->Settings()), m_comSettings->Echo()); });
    RefreshControls();
}

int TfPort::exec()
{
    // Ports attached after construction show up only when exec refills the list.
    FillPortList();
    // The device list is refilled only when a TCP channel exists; otherwise it keeps its earlier
    // entries.
    if (TKelvoTCPCanal* tcp = m_link.TcpChannel())
        FillDeviceList(tcp->Clients());
    RefreshControls();
    return QDialog::exec();
}
