// Status reporting: the two status panels, the auto-clear, and errors and
// warnings either there or in a box.

#include "ui/main/main_window.h"

#include "driver/kelvo_driver.h"
#include "ui/widgets/message_boxes.h"
#include "ui/widgets/progress_box.h"
#include "workbench/status_text.h"

#include <QLabel>
#include <QTimer>

void TForm1::PaintPanel(QLabel* panel, const QColor& color)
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

void TForm1::ShowStatus(const QString& text, const QColor& color, bool autoClear)
{
    m_statusColor = color;
    m_statusPanel->setText(CleanStatusText(text));
    m_statusPanel->setAccessibleName(m_statusPanel->text());
    PaintPanel(m_statusPanel, color);
    m_statusClear->stop();
    if (autoClear)
        m_statusClear->start();
}

void TForm1::ClearStatus()
{
    ShowStatus(QString(), QColor(), false);
}

void TForm1::ShowLinkState(const QString& text, const QColor& color)
{
    m_linkColor = color;
    m_linkPanel->setText(text);
    m_linkPanel->setAccessibleName(text);
    PaintPanel(m_linkPanel, color);
}

void TForm1::ShowError(const QString& text, bool autoClear)
{
    const QString shown = ErrorMessageText(text, [this](const QString& code) {
        return m_driver ? m_driver->ErrorText(kUnknownCommand, code) : code;
    });
    if (ErrorsInWindow())
        ShowWarningBox(shown);
    else
        ShowStatus(shown, Qt::red, autoClear);
}

void TForm1::ShowWarning(const QString& text, bool autoClear)
{
    if (ErrorsInWindow())
        ShowWarningBox(text);
    else
        ShowStatus(text, Qt::yellow, autoClear);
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
    SetDetail(QStringLiteral("Считано: %1 %").arg(percent));
}

void TForm1::ShowReadCount(int count)
{
    SetDetail(QStringLiteral("Считано записей: %1").arg(count));
}
