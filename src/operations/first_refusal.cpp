/*
 * Note keeps only the first code that is not harmless. Restore adds its step message only when the
 * batch's text is empty, so it never replaces another message.
 */
#include "operations/first_refusal.h"

#include "driver/kelvo_driver.h"

bool TFirstRefusal::Note(const QString& code)
{
    if (code.isEmpty() || m_harmless(code))
        return false;
    if (m_code.isEmpty())
        m_code = code;
    return true;
}

void TFirstRefusal::Restore(TKelvoDriver& driver, const QString& caption, qint32 command) const
{
    if (!m_code.isEmpty() && driver.ListError().isEmpty())
        driver.AddListError(driver.StepErrorText(caption, command, m_code));
}
