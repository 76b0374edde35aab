#pragma once
// A file a reader cannot take: where (the line) and why. Its message is
// "строка N: reason", or the reason alone when the fault is on no one line.

#include "protocol/exceptions.h"

class EFileLineError : public EKelvoException {
public:
    // line 1-based; 0 when the fault is not on one line.
    EFileLineError(int line, const QString& reason);
    int Line() const { return m_line; }
    const QString& Reason() const { return m_reason; }

private:
    int m_line;
    QString m_reason;
};
