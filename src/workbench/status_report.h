#pragma once
// How the workbench and the windows report to the engineer: the main window
// implements it (its status bar, its boxes and the progress box); the pages
// and dialogs, and the workbench below them, only know this.

#include <QString>

class TStatusReport {
public:
    virtual ~TStatusReport() = default;

    // The latest message, in the default colour; with autoClear it goes
    // after a while.
    virtual void ShowStatus(const QString& text, bool autoClear = true) = 0;
    // The link's name, marked as down when it is.
    virtual void ShowLinkState(const QString& text, bool up) = 0;
    // "Ошибка: " and a bare device code get the code's message; shown red,
    // or in a box when the engineer asked for errors in a window.
    virtual void ShowError(const QString& text, bool autoClear = true) = 0;
    virtual void ShowWarning(const QString& text, bool autoClear = true) = 0;

    // A warning in a box of its own, whatever the engineer chose for errors.
    virtual void ShowWarningBox(const QString& text) = 0;
    // A question answered "Да" (true) or "Нет".
    virtual bool Confirm(const QString& question) = 0;
    // The modal progress box of a batch: ShowProgress returns once
    // HideProgress closed it (or at once where nothing is shown).
    virtual void ShowProgress(const QString& text) = 0;
    virtual void HideProgress() = 0;
};
