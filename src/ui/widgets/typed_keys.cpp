/*
 * Swallows a key press whose printable text holds a character outside the allowed set; presses
 * with Control or Alt, keys with no printable text and all other events pass on.
 */
#include "ui/widgets/typed_keys.h"

#include <QKeyEvent>

bool TTypedKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Copy, paste and the like keep working.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    // Returning true consumes the event, so the edit never sees the character.
    for (QChar c : text)
        if (!m_allowed.contains(c))
            return true;
    return false;
}
