/*
 * Every box is built as a TBoxRequest and goes through Ask. If a handler was installed with
 * SetBoxHandler, that handler answers instead of a dialog. Otherwise a modal Qt dialog is shown,
 * parented to the active window. The public calls cover warning, info, yes/no and text input. Each
 * one reads only the fields of TBoxReply it needs.
 */
#include "ui/message_boxes.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// This is a function-local static, built on first use and empty until SetBoxHandler fills it. Ask
// tests it for emptiness on every request.
TBoxHandler& Handler()
{
    static TBoxHandler handler;
    return handler;
}

QWidget* BoxParent()
{
    return QApplication::activeWindow();
}

// For yes/no, Enter picks Да and Escape picks Нет. The reply is accepted only when Да was the
// button clicked, so any other way of closing counts as no. Every other kind always replies
// accepted with no text.
TBoxReply ShowMessage(const TBoxRequest& request)
{
    QMessageBox box(BoxParent());
    box.setWindowTitle(kProgramTitle);
    box.setText(request.Text);
    switch (request.Kind) {
    case TBoxRequest::bkWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TBoxRequest::bkYesNo:
        box.setIcon(QMessageBox::Question);
        break;
    default:
        box.setIcon(QMessageBox::Information);
        break;
    }
    if (request.Kind == TBoxRequest::bkYesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        return {box.clickedButton() == yes, {}};
    }
    box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    box.exec();
    return {true, {}};
}

// The unique_ptr destroys the dialog on return. A rejected dialog gives the default reply: not
// accepted, empty text. The text is read from the line edit that CreateInputDialog made a child of
// the dialog.
TBoxReply ShowInput(const TBoxRequest& request)
{
    std::unique_ptr<QWidget> widget(CreateInputDialog(request, BoxParent()));
    auto* dialog = static_cast<QDialog*>(widget.get());
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return {true, dialog->findChild<QLineEdit*>()->text()};
}

TBoxReply Ask(const TBoxRequest& request)
{
    if (Handler())
        return Handler()(request);
    return request.Kind == TBoxRequest::bkInput ? ShowInput(request) : ShowMessage(request);
}

} // namespace

void SetBoxHandler(TBoxHandler handler)
{
    Handler() = std::move(handler);
}

void ShowWarningBox(const QString& text)
{
    Ask({TBoxRequest::bkWarning, text, {}, {}, false});
}

void ShowInfoBox(const QString& text)
{
    Ask({TBoxRequest::bkInfo, text, {}, {}, false});
}

bool AskYesNo(const QString& text)
{
    return Ask({TBoxRequest::bkYesNo, text, {}, {}, false}).Accepted;
}

// The text goes both ways: it presets the edit and is overwritten only on accept, so a cancel
// leaves the caller's value as it was.
bool InputBox(const QString& caption, const QString& prompt, QString& text, bool masked)
{
    const TBoxReply reply = Ask({TBoxRequest::bkInput, prompt, caption, text, masked});
    if (reply.Accepted)
        text = reply.Text;
    return reply.Accepted;
}

// The caller owns the returned dialog. Input is capped at 255 characters, and masked requests echo
// as a password. The whole preset is selected, so the first keystroke replaces it.
QWidget* CreateInputDialog(const TBoxRequest& request, QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(request.Caption);
    auto* layout = new QVBoxLayout(dialog);
    auto* prompt = new QLabel(request.Text, dialog);
    prompt->setWordWrap(true);
    auto* edit = new QLineEdit(request.Value, dialog);
    edit->setMaxLength(255);
    edit->setEchoMode(request.Masked ? QLineEdit::Password : QLineEdit::Normal);
    edit->selectAll();
    prompt->setBuddy(edit);
    edit->setAccessibleName(request.Text);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(prompt);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // About 180 dialog units wide, as the box always was.
    dialog->setMinimumWidth(dialog->fontMetrics().averageCharWidth() * 45);
    return dialog;
}
