// The transfer mode: the connected controller passes the tool's packets on to
// a device behind it, and a keep-alive every 3 seconds keeps it there.

#include "ui/main/main_window.h"

#include "channels/kelvo_canal.h"
#include "driver/kelvo_driver.h"
#include "operations/transfer_mode_action.h"
#include "ui/widgets/message_boxes.h"
#include "ui/dialogs/transfer_mode_dialog.h"
#include "workbench/status_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>

// UpdateLinkActions is called again because entering transfer mode needs a maker
// (ToggleTransferMode returns early without one).
void TForm1::SetEnterTransModeAction(TActionMaker maker)
{
    m_enterTransMode = std::move(maker);
    UpdateLinkActions();
}

bool TForm1::KeepAliveRunning() const
{
    return m_keepAlive->isActive();
}

// The dialog is prepared for the current mode. In transfer mode, accepting leaves it: direct mode
// is shown and the saved id is put back. Rejecting keeps transfer mode, sends one ping at once and
// restarts the timer. In direct mode, an accepted dialog on an open link runs the maker's action
// as a batch, and the mode is switched only when the callback sees TTransferOutcome::Entered.
void TForm1::ToggleTransferMode()
{
    if (m_driver->IsBusy())
        return;
    m_overMode->Prepare(m_transferMode);
    const bool accepted = m_overMode->exec() == QDialog::Accepted;
    if (m_transferMode) {
        if (accepted) {
            ShowDirectMode();
            m_idEdit->setText(m_savedId);
        } else {
            // The count may have stopped the keep-alive: it goes on.
            KeepAlive();
            m_keepAlive->start();
        }
        return;
    }
    // A cancelled dialog, a closed link or no maker leaves the window in direct mode without
    // sending anything.
    if (!accepted || !LinkOpen() || !m_enterTransMode)
        return;
    auto batch = NewBatch();
    batch->Add(m_enterTransMode());
    RunBatch(std::move(batch), QStringLiteral("Вход в режим преобразования"), [this](const QString& err) {
        switch (TransferOutcome(err)) {
        case TTransferOutcome::Unsupported:
            ShowWarning(QStringLiteral("Команда не поддерживается устройством"));
            return;
        case TTransferOutcome::Failed:
            ShowError(kErrorPrefix + err.trimmed());
            return;
        case TTransferOutcome::Entered:
            break;
        }
        m_keepAlive->start();
        m_modeLabel->setText(QStringLiteral("Настраивается устройство,\nподключенное через \"Kelvo-740\""));
        m_modeLabel->setStyleSheet(QStringLiteral("color: green"));
        m_aTransfer->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
        // The id is stored before the edit is cleared, so leaving the mode here or through the
        // channel dialog can restore it.
        m_savedId = m_idEdit->text();
        m_idEdit->clear();
        m_transferMode = true;
        ShowStatus(QStringLiteral("Операция выполнена успешно"));
    });
}

// A ping goes out only while in transfer mode, with the driver idle and the link open, so a
// keep-alive never interleaves with a running operation.
void TForm1::KeepAlive()
{
    if (!m_transferMode || m_driver->IsBusy() || !LinkOpen())
        return;
    try {
        m_driver->Channel()->Ping();
    } catch (const std::exception&) {
        // A lost keep-alive shows up in the next operation.
    }
}
