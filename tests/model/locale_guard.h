#pragma once
// Fixes the workstation's locale (its decimal separator) for one test.

#include <QLocale>
#include <QString>

class TLocaleGuard {
public:
    explicit TLocaleGuard(const QString& name) : m_saved(QLocale()) { QLocale::setDefault(QLocale(name)); }
    ~TLocaleGuard() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};
