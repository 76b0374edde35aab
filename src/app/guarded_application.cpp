#include "guarded_application.h"

#include "ui/widgets/message_boxes.h"

#include <QTimer>

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // Shown from the event loop, not from inside the event that failed.
        QTimer::singleShot(0, this, [message = QString::fromUtf8(e.what())] { ShowWarningBox(message); });
    } catch (...) {
        QTimer::singleShot(0, this, [] { ShowWarningBox(QStringLiteral("Внутренняя ошибка программы")); });
    }
    return false;
}
