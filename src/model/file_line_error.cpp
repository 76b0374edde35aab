/*
 * Builds the line-prefixed message while keeping the line and bare reason.
 */
#include "model/file_line_error.h"

EFileLineError::EFileLineError(int line, const QString& reason)
    : EKelvoException(line > 0 ? QStringLiteral("строка %1: %2").arg(line).arg(reason) : reason), m_line(line),
      m_reason(reason)
{
}
