#pragma once
// What a device error code, or the batch's error text built from codes,
// means to the tool. Every such decision is taken here; the texts users read
// stay those of the codes.

#include <QString>

// Tests on the code's beginning: 5.2 is not supported like 5.
bool IsUnsupportedCode(const QString& code);
bool IsUnavailableCode(const QString& code); // 4.5, temporarily unavailable

// Tests on the class: "15" and "15.3" are in class 15, "150" is not.
bool IsUnknownCommandCode(const QString& code); // 2: the controller does not know the command
bool IsNotReadyCode(const QString& code);       // 4: not ready yet, ask again
bool CountsAsWrittenCode(const QString& code);  // 8: a register write that counts as done
bool IsSessionLapseCode(const QString& code);   // 15: the session must start again
bool IsProtectedModeCode(const QString& code);  // 16: a password is needed first
bool IsBusyCode(const QString& code);           // 101: ask again after a pause
bool IsWrongPasswordCode(const QString& code);  // 7
bool IsSecureRefusalCode(const QString& code);  // 4 or 7: the secure session was refused

// What the exchange reports when no valid answer came in time.
inline const QString kNoLinkText = QStringLiteral("Нет связи с устройством");
// The text is that report and nothing else.
bool IsNoLinkText(const QString& text);

// The batch's error text holds the driver's step messages, one a line; a
// message ends in the code or the text the command gives it.
// Code 5 anywhere: ": 5" or "не поддерживается".
bool MentionsUnsupported(const QString& batchText);
// Code 5 last and only there: the bare code or the register commands' text
// for it.
bool EndsWithUnsupported(const QString& batchText);
// The last message ends in a bare code of class 2.
bool EndsWithUnknownCommand(const QString& batchText);
