// The status interface: the two status panels, the auto-clear, errors and
// warnings either there or in a box, questions and the progress box.

#include "ui/main/main_window.h"

#include "driver/kelvo_driver.h"
#include "protocol/error_codes.h"
#include "ui/widgets/message_boxes.h"
#include "ui/widgets/progress_box.h"
#include "workbench/status_text.h"
#include "workbench/workbench.h"

#include <QLabel>
#include <QTimer>

namespace {

// An invalid colour means no fill: auto-fill goes off and the default palette comes back, so the
// panel takes the window's own look again. A valid colour fills the background, and the text turns
// white when the fill's lightness is below 128 of 255, black otherwise.
void PaintPanel(QLabel* panel, const QColor& color)
{
    if (!color.isValid()) {
        panel->setAutoFillBackground(false);
        panel->setPalette(QPalette());
        return;
    }
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, color);
    // Dark fills need light text to stay readable.
    p.setColor(QPalette::WindowText, color.lightness() < 128 ? Qt::white : Qt::black);
    panel->setPalette(p);
    panel->setAutoFillBackground(true);
}

} // namespace

// The accessible name is taken from the panel after CleanStatusText, so a screen reader reads what
// is shown. The colour is kept in m_statusColor.
void TForm1::PaintStatus(const QString& text, const QColor& color, bool autoClear)
{
    m_statusColor = color;
    m_statusPanel->setText(CleanStatusText(text));
    m_statusPanel->setAccessibleName(m_statusPanel->text());
    PaintPanel(m_statusPanel, color);
    // The timer is stopped first so that an auto-clear started for an earlier message cannot wipe
    // this one early. With autoClear false the message stays until the next one replaces it.
    m_statusClear->stop();
    if (autoClear)
        m_statusClear->start();
}

void TForm1::ShowStatus(const QString& text, bool autoClear)
{
    PaintStatus(text, QColor(), autoClear);
}

void TForm1::ShowLinkState(const QString& text, bool up)
{
    // A link that is down gets a red panel, and the invalid colour of a link that is up clears the
    // fill through PaintPanel.
    m_linkColor = up ? QColor() : QColor(Qt::red);
    m_linkPanel->setText(text);
    m_linkPanel->setAccessibleName(text);
    PaintPanel(m_linkPanel, m_linkColor);
}

void TForm1::ShowError(const QString& text, bool autoClear)
{
    // Error codes in the text are turned into the driver's wording when a workbench exists.
    // Without one, each code is kept as it stands.
    const QString shown = ErrorMessageText(
        text, [this](const QString& code) { return m_bench ? m_bench->Driver().ErrorText(kUnknownCommand, code) : code; });
    // In box mode autoClear has no effect, because the box stays until the user closes it.
    if (ErrorsInWindow())
        ShowWarningBox(shown);
    else
        PaintStatus(shown, Qt::red, autoClear);
}

void TForm1::ShowWarning(const QString& text, bool autoClear)
{
    if (ErrorsInWindow())
        ShowWarningBox(text);
    else
        PaintStatus(text, Qt::yellow, autoClear);
}

void TForm1::ShowWarningBox(const QString& text)
{
    ::ShowWarningBox(text);
}

bool TForm1::Confirm(const QString& question)
{
    return AskYesNo(question);
}

void TForm1::ShowProgress(const QString& text)
{
    ::ShowProgress(text);
}

void TForm1::HideProgress()
{
    ::HideProgress();
}

QString TForm1::StatusText() const
{
    return m_statusPanel->text();
}

QString TForm1::LinkStateText() const
{
    return m_linkPanel->text();
}

void TForm1::SetStatusClearInterval(int ms)
{
    m_statusClear->setInterval(ms);
}

void TForm1::ShowReadPercent(int percent)
{
    // For example, 45 shows "Считано: 45 %" in the detail area.
    SetDetail(QStringLiteral("Считано: %1 %").arg(percent));
}

void TForm1::ShowReadCount(int count)
{
    SetDetail(QStringLiteral("Считано записей: %1").arg(count));
}
