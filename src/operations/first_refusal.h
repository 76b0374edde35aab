#pragma once
// The exchange adds the message of only the first code of each answer to the
// batch's text, and the actions clear that text for the codes that are no
// failure of theirs (not supported, written anyway): a real refusal met in
// the same answer loses its message that way. This keeps the first real
// refusal and puts its message back.

#include <QString>

class TKelvoDriver;

class TFirstRefusal {
public:
    // harmless: the codes that are no failure of the action.
    explicit TFirstRefusal(bool (*harmless)(const QString& code)) : m_harmless(harmless) {}

    // Keeps the code when it is the first real refusal; true when it is a
    // refusal at all.
    bool Note(const QString& code);
    const QString& Code() const { return m_code; }
    // When the batch's text is empty, the refusal's step message for the
    // command becomes its text again.
    void Restore(TKelvoDriver& driver, const QString& caption, qint32 command) const;

private:
    bool (*m_harmless)(const QString&);
    QString m_code;
};
