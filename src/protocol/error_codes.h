#pragma once
// Device error codes as texts ("5", "4.5", "3.10.2") and the messages users
// read for them. The first component of a code is its class.

#include "protocol/ini_file.h"

#include <QString>

// The command a code answered is not known: only the texts file applies.
constexpr qint32 kUnknownCommand = -1;

// A text is an error code when it does not mention "violation" (the text of a
// crash report is not the device's) and the first dotted number in it either
// is the whole text or has at least one dot. *code gets that number.
bool IsErrorCode(const QString& text, QString* code = nullptr);

// The code inside an error-code text, any other text unchanged.
QString ExtractCode(const QString& text);

// The fixed text some commands give a code, or "" when there is none or a
// component of the code is not an integer. Missing components count as 1.
QString BuiltInText(qint32 command, const QString& code);

// "15" and "15.3" are in class 15, "150" is not.
bool InClass(const QString& code, const QString& errorClass);
bool InClass(const QString& code, int errorClass);

// The optional texts file Errors.ini, kept in memory:
//   [UserCodes] full code = whole message
//   [Codes]     class     = message for the class
//   [ExCodes]   second component = refinement shown in parentheses
class TErrorTexts {
public:
    // Without a texts file.
    TErrorTexts() = default;
    // A not-loaded file counts as no file.
    explicit TErrorTexts(TIniFile file);
    // A missing or unreadable file is no file.
    static TErrorTexts FromFile(const QString& path);

    bool HasFile() const { return m_file.Loaded(); }

    // The message for a text that may be or hold an error code; command is
    // kUnknownCommand when not known. A built-in text for the command wins over
    // the file. Without a file the text comes back unchanged; with one, a code
    // it has no entry for shows bare.
    QString ErrorText(qint32 command, const QString& text) const;

private:
    TIniFile m_file;
};
