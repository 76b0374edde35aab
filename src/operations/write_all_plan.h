#pragma once
// "Записать все": which catalogue entries go and with what value, decided in
// one place for the parameters page and kelvo-cli write-all. The entry's
// rules decide (read-only, never in "write all", not over TCP, only 0), and
// every value taken is checked against the wire before the first byte goes
// out, so the writing never stops half-way over a value.

#include "operations/register_actions.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

// Why an entry is left out, or None when it is taken.
enum class TWriteAllSkip { None, ReadOnly, NotInWriteAll, NotOverTcp, NoValue, NotZero, CannotSend };

class TWriteAllPlan {
public:
    TWriteAllPlan(TParamList& list, const TSelectorTable& selectors, bool tcpLink);

    // The entry at position with the value its text stands for. Taken, the
    // value is the entry's Value; otherwise the entry is left as it is.
    // Only the first TSelectionSet::kSize entries can be taken.
    TWriteAllSkip Take(int position, const QString& text);
    // Why the last CannotSend: the reason alone, and in the driver's words
    // for a register whose value cannot be written.
    const QString& SendReason() const { return m_sendReason; }
    const QString& SendError() const { return m_sendError; }

    bool IsEmpty() const { return m_positions.isEmpty(); }
    // The positions taken, in catalogue order of taking.
    const QList<int>& Positions() const { return m_positions; }
    const TSelectionSet& Selection() const { return m_selection; }
    const TSelectorTable& Selectors() const { return m_selectors; }

private:
    TParamList& m_list;
    TSelectorTable m_selectors;
    bool m_tcpLink;
    TSelectionSet m_selection;
    QList<int> m_positions;
    QString m_sendReason;
    QString m_sendError;
};
