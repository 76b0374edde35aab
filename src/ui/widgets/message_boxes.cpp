/*
 * Shows warnings, notices, yes/no questions and one-line input prompts as modal Qt dialogs
 * parented to the active window. Each public call builds a TBoxRequest and passes it to Ask. Ask
 * hands the request to the installed handler if there is one; otherwise CreateBox builds the
 * dialog and ShowBox runs it. InputBox writes the reply back into the caller's text only when it
 * was accepted.
 */
#include "ui/widgets/message_boxes.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TBoxHandler& Handler()
{
    // Empty until SetBoxHandler installs one; setting an empty handler brings back the real
    // dialogs.
    static TBoxHandler handler;
    return handler;
}

// Masked boxes hide what is typed behind "*", whatever the style's own
// password character is (most styles draw a bullet).
class TStarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QWidget* BoxParent()
{
    // Null when no window is active, and then the box becomes a top-level window.
    return QApplication::activeWindow();
}

QMessageBox* CreateMessageBox(const TBoxRequest& request, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(kProgramTitle);
    box->setText(request.Text);
    // Any kind other than warning and yes/no gets the information icon.
    switch (request.Kind) {
    case TBoxRequest::bkWarning:
        box->setIcon(QMessageBox::Warning);
        break;
    case TBoxRequest::bkYesNo:
        box->setIcon(QMessageBox::Question);
        break;
    default:
        box->setIcon(QMessageBox::Information);
        break;
    }
    if (request.Kind == TBoxRequest::bkYesNo) {
        QPushButton* yes = box->addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        QPushButton* no = box->addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        // Enter answers yes and Escape answers no.
        box->setDefaultButton(yes);
        box->setEscapeButton(no);
    } else {
        box->setDefaultButton(box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    }
    return box;
}

QDialog* CreateInputDialog(const TBoxRequest& request, QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(request.Caption);
    auto* layout = new QVBoxLayout(dialog);
    auto* prompt = new QLabel(request.Text, dialog);
    prompt->setWordWrap(true);
    auto* edit = new QLineEdit(request.Value, dialog);
    // The input is capped at 255 characters.
    edit->setMaxLength(255);
    if (request.Masked) {
        // The style follows the application's and dies with the edit.
        auto* style = new TStarPasswordStyle;
        style->setParent(edit);
        edit->setStyle(style);
        edit->setEchoMode(QLineEdit::Password);
    }
    // The preset text is selected, so typing replaces it.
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

TBoxReply ShowBox(const TBoxRequest& request)
{
    // The unique_ptr deletes the dialog once its reply has been read.
    std::unique_ptr<QDialog> box(CreateBox(request, BoxParent()));
    const int result = box->exec();
    if (request.Kind == TBoxRequest::bkInput)
        return result == QDialog::Accepted ? TBoxReply{true, box->findChild<QLineEdit*>()->text()} : TBoxReply{};
    if (request.Kind == TBoxRequest::bkYesNo) {
        auto* message = static_cast<QMessageBox*>(box.get());
        // Yes is the default button, so the answer is yes exactly when the default button was the
        // one clicked. Escape clicks no.
        return {message->clickedButton() == message->defaultButton(), {}};
    }
    // Warning and information boxes always count as accepted.
    return {true, {}};
}

TBoxReply Ask(const TBoxRequest& request)
{
    if (Handler())
        return Handler()(request);
    return ShowBox(request);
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

bool InputBox(const QString& caption, const QString& prompt, QString& text, bool masked)
{
    const TBoxReply reply = Ask({TBoxRequest::bkInput, prompt, caption, text, masked});
    if (reply.Accepted)
        text = reply.Text;
    // When the box is cancelled the caller's text stays as it was.
    return reply.Accepted;
}

QDialog* CreateBox(const TBoxRequest& request, QWidget* parent)
{
    if (request.Kind == TBoxRequest::bkInput)
        return CreateInputDialog(request, parent);
    return CreateMessageBox(request, parent);
}
