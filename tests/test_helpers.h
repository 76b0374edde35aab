#pragma once
// Helpers every kind of test uses.

#include "protocol/register_address.h"

#include <QString>

// The register address a text such as "565.-16.1" names; the text is the
// test's own and always names one.
inline TRegAddress Addr(const QString& text)
{
    return *ParseRegAddrText(text);
}
