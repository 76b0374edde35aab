/*
 * Asks before the device's connection mode changes and shows the EnterOverMode or LeaveOverMode
 * help. Prepare must run before each showing, because it picks the direction and resets the count
 * and the OK button. When entering, OK closes at once. When leaving, OK disables itself, emits
 * CountdownStarted and lets the timer count kCountFrom ticks down to zero before accepting. done
 * stops the timer however the dialog closes, so a cancelled count stops ticking.
 */
#include "ui/dialogs/transfer_mode_dialog.h"

#include "ui/widgets/help_resources.h"
#include "ui/dialogs/param_description.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString CountText(int n)
{
    return QStringLiteral("%1 сек").arg(n);
}

} // namespace

TfOverMode::TfOverMode(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fOverMode"));
    setWindowTitle(QStringLiteral("Смена режима подключения устройства"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_view = CreateHelpView(this);
    m_view->setAccessibleName(windowTitle());
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lTimer"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_timer = new QTimer(this);
    // One tick a second; SetTickInterval can change this before the count starts.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TfOverMode::Tick);
    connect(m_ok, &QPushButton::clicked, this, &TfOverMode::OkClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_count);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    resize(426, 286);
}

void TfOverMode::Prepare(bool leaving)
{
    m_leaving = leaving;
    LoadHelp(m_view, leaving ? QStringLiteral("LeaveOverMode") : QStringLiteral("EnterOverMode"));
    // Stops a count left running from an earlier showing.
    m_timer->stop();
    m_ok->setEnabled(true);
    m_remaining = kCountFrom;
    m_count->setText(CountText(kCountFrom));
    // The count label only matters when leaving, so it is hidden for entering.
    m_count->setVisible(leaving);
}

void TfOverMode::SetTickInterval(int ms)
{
    m_timer->setInterval(ms);
}

void TfOverMode::OkClicked()
{
    if (!m_leaving) {
        accept();
        return;
    }
    m_ok->setEnabled(false);
    m_remaining = kCountFrom;
    m_count->setText(CountText(m_remaining));
    m_timer->start();
    emit CountdownStarted();
}

void TfOverMode::Tick()
{
    // The pre-decrement makes the first tick show 9. With kCountFrom 10 and 1000 ms, the tenth
    // tick reaches 0 and accepts after about ten seconds.
    m_count->setText(CountText(--m_remaining));
    if (m_remaining > 0)
        return;
    m_timer->stop();
    m_count->hide();
    m_ok->setEnabled(true);
    accept();
}

// Accept, Cancel and Escape all end here, so the timer cannot tick on a closed dialog.
void TfOverMode::done(int result)
{
    m_timer->stop();
    QDialog::done(result);
}
