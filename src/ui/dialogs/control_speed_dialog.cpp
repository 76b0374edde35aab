/*
 * Small tool dialog for picking one of three control speeds. The opener calls Select with a rate,
 * runs the dialog, and after "Записать" reads SelectedText.
 */
#include "ui/dialogs/control_speed_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfBaudRate::TfBaudRate(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("fBaudRate"));
    setWindowTitle(QStringLiteral("Скорость системы управления"));
    m_rates = new QComboBox(this);
    m_rates->addItems({QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600")});
    m_rates->setAccessibleName(windowTitle());
    auto* unit = new QLabel(QStringLiteral("Кбит/с"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_rates, 1);
    row->addWidget(unit);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Записать"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(209, 78);
}

void TfBaudRate::Select(int rate)
{
    // A rate not in the list gives findText -1 and clears the selection; e.g. Select(38400) picks
    // index 1, Select(115200) picks none.
    m_rates->setCurrentIndex(m_rates->findText(QString::number(rate)));
}

QString TfBaudRate::SelectedText() const
{
    // With nothing selected an empty string comes back, so the caller can tell that no rate was
    // chosen.
    return m_rates->currentIndex() < 0 ? QString() : m_rates->currentText();
}
