#pragma once
// The four modal boxes every window asks and reports with. They all go through
// one seam: a test installs a handler that answers them, so no test ever waits
// on a real modal box.

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The caption of every box: the main window's title.
inline const QString kProgramTitle = QStringLiteral("Настройка \"Kelvo-740\", \"Kelvo-915М\"");

struct TBoxRequest {
    enum TKind { bkWarning, bkInfo, bkYesNo, bkInput };
    TKind Kind = bkInfo;
    QString Text;    // the message, or the input box's prompt
    QString Caption; // the input box's caption
    QString Value;   // the input box's preset text
    bool Masked = false;
};

struct TBoxReply {
    bool Accepted = false; // "Да" or "OK"
    QString Text;          // the input box's text
};

using TBoxHandler = std::function<TBoxReply(const TBoxRequest&)>;

// An empty handler brings the real boxes back.
void SetBoxHandler(TBoxHandler handler);

void ShowWarningBox(const QString& text);
void ShowInfoBox(const QString& text);
// True for "Да"; Escape and closing answer "Нет".
bool AskYesNo(const QString& text);
// True and the new text for "OK"; text is left alone on "Отмена".
bool InputBox(const QString& caption, const QString& prompt, QString& text, bool masked = false);

// The dialog the real handler shows for a request, not yet shown; public so
// that the boxes can be seen in screenshots.
QDialog* CreateBox(const TBoxRequest& request, QWidget* parent = nullptr);
