#pragma once
// Providers.ini: the mobile operators the value editor offers for the
// provider connection string. One section per operator; "Name" is the menu
// text, "Gate", "Login" and "Pswrd" fill the three fields.

#include <QList>
#include <QString>

struct TProvider {
    QString Section;
    QString Name;
};

struct TProviderLogin {
    QString Gate;
    QString Login;
    QString Password;
};

// Only this much of the file is read: an operator list is a few lines, and a
// stray huge file must not stall the window.
constexpr qint64 kProvidersFileLimit = 1 << 20;

// The operators in file order, without sections whose trimmed Name is empty.
// A missing file gives none; an unreadable or cut one what could be read.
QList<TProvider> ReadProviders(const QString& path);
// Read from the file now: missing keys give empty texts.
TProviderLogin ReadProviderLogin(const QString& path, const QString& section);
