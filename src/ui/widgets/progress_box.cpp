/*
 * Shows a frameless modal box with a bold headline and a detail line that starts hidden, through
 * one instance that the free functions create on first use. ShowProgress resets the detail line,
 * blocks closing by the user, centres the box and enters exec(), so the caller's code resumes only
 * when HideProgress ends the dialog. HideProgress is called from an event handler while that loop
 * runs. It sets the close flag that reject and closeEvent check, so Escape and closing the window
 * do nothing until then.
 */
#include "ui/widgets/progress_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TfProgress::TfProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fProgress"));
    setModal(true);
    // Without a window frame the box draws its own edge.
    auto* edge = new QFrame(this);
    edge->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(edge);
    auto* frame = new QVBoxLayout(edge);
    m_text = new QLabel(this);
    QFont big = m_text->font();
    big.setPixelSize(19);
    big.setBold(true);
    m_text->setFont(big);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_detail = new QLabel(this);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->hide();
    frame->addWidget(m_text);
    frame->addWidget(m_detail);
    setMinimumSize(329, 66);
}

void TfProgress::ShowProgress(const QString& text)
{
    m_text->setText(text);
    m_detail->clear();
    m_detail->hide();
    // Cleared here and set only by HideProgress, so Escape and close requests are refused from now
    // until the batch's end.
    m_canClose = false;
    adjustSize();
    // Centres on the parent, or on the active window when the box has none, as the shared box
    // never does; with neither, the box stays where it was.
    if (QWidget* owner = parentWidget() ? parentWidget() : QApplication::activeWindow())
        move(owner->frameGeometry().center() - rect().center());
    exec();
}

void TfProgress::SetDetail(const QString& text)
{
    m_detail->setText(text);
    m_detail->show();
}

void TfProgress::HideProgress()
{
    m_canClose = true;
    // A HideProgress that comes before the box is shown only sets the flag; the next ShowProgress
    // clears it again, and its exec waits for another HideProgress.
    if (isVisible())
        done(QDialog::Accepted);
}

QString TfProgress::Text() const
{
    return m_text->text();
}

QString TfProgress::Detail() const
{
    // Empty while the detail line is hidden, which is how ShowProgress leaves it until SetDetail
    // is called.
    return m_detail->isHidden() ? QString() : m_detail->text();
}

void TfProgress::reject()
{
    if (m_canClose)
        QDialog::reject();
}

void TfProgress::closeEvent(QCloseEvent* event)
{
    if (m_canClose)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

TfProgress& ProgressBox()
{
    // Created without a parent and never deleted, so it lives until the program exits and centres
    // on whatever window is active.
    static TfProgress* box = new TfProgress;
    return *box;
}

void ShowProgress(const QString& text)
{
    ProgressBox().ShowProgress(text);
}

void SetDetail(const QString& text)
{
    ProgressBox().SetDetail(text);
}

void HideProgress()
{
    ProgressBox().HideProgress();
}
