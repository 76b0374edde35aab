/*
 * Edits the address and port the TCP server listens on. The address box lists each IPv4 address of
 * the machine's interfaces but also takes typed text. Fill puts in the current values, and Address
 * and Port return them trimmed. OK accepts the dialog only when the port parses as a number from 1
 * to 65535.
 */
#include "ui/dialogs/tcp_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QVBoxLayout>

TfTCPSett::TfTCPSett(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fTCPSett"));
    setWindowTitle(QStringLiteral("Настройки TCP-сервера"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_ip = new QComboBox(this);
    m_ip->setEditable(true);
    // IPv6 addresses are left out of the list.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            m_ip->addItem(a.toString());
    m_port = new QLineEdit(this);
    auto* ipLabel = new QLabel(QStringLiteral("IP-адрес"), this);
    auto* portLabel = new QLabel(QStringLiteral("Порт"), this);
    ipLabel->setBuddy(m_ip);
    portLabel->setBuddy(m_port);
    m_ip->setAccessibleName(ipLabel->text());
    m_port->setAccessibleName(portLabel->text());

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // With ApplyRole the button box never emits accepted for OK, so the dialog can only close
    // through OkClicked's port check.
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::ApplyRole);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TfTCPSett::OkClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ipLabel);
    layout->addWidget(m_ip);
    auto* form = new QFormLayout;
    form->addRow(portLabel, m_port);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(243);
}

void TfTCPSett::Fill(const QString& address, const QString& port)
{
    // setEditText keeps an address that is not among the listed interfaces.
    m_ip->setEditText(address);
    m_port->setText(port);
}

QString TfTCPSett::Address() const
{
    return m_ip->currentText().trimmed();
}

QString TfTCPSett::Port() const
{
    return m_port->text().trimmed();
}

void TfTCPSett::OkClicked()
{
    bool ok = false;
    const int port = Port().toInt(&ok);
    // "8080" accepts. "0", "70000", "abc" or an empty field leave the dialog open, and no message
    // is shown.
    if (ok && port > 0 && port <= 65535)
        accept();
}
