#pragma once
// How batch error texts become status-bar messages.

#include <QString>

#include <functional>

// Everything up to and including the first ">" goes (the driver's "<where>"
// prefix), each CR LF becomes one blank, "</EC>" goes, and the rest is trimmed.
QString CleanStatusText(const QString& text);

// "Ошибка: " followed by a bare device error code gets the code's message
// (codeText of the code); every other text stays as it is.
QString ErrorMessageText(const QString& text, const std::function<QString(const QString&)>& codeText);

inline const QString kErrorPrefix = QStringLiteral("Ошибка: ");
