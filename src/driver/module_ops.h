#pragma once
// Requests to the extension modules behind the controller (command 64): the
// inner request travels as a string inside the controller's request, and
// the controller answers with a status - 1 while the module has not answered
// yet, 4 and the module's inner answer once it has. Built on the exchange
// alone, so that it works in protected mode as every other request does.

#include "protocol/records.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TExchanger;

class TModuleOps {
public:
    // Between two status polls.
    static constexpr int kPollPauseMs = 50;
    // The inner request's builder size in nibbles, the reserve included: 73
    // nibbles of commands, 40 bytes once closed. The inner answer is read
    // with 200.
    static constexpr int kInnerRequestSize = 80;
    static constexpr int kInnerAnswerSize = 200;
    // Commands read from one inner answer at most.
    static constexpr int kMaxInnerCommands = 100;

    explicit TModuleOps(TExchanger& exchanger) : m_x(exchanger) {}

    // The module's register into rec: every value by its own kind, ValType
    // the kind found. False with the reason in ErrText: the module's code,
    // the controller's status text ("МР не ответил", ...) or an error code
    // of the controller's answer.
    bool ModReadReg(TRegRec& rec, quint64 moduleId, const QString& caption);
    // Writes rec's values under ValType. False with the reason in ErrText
    // (a code of the module as the message of command 2).
    bool ModWriteReg(TRegRec& rec, quint64 moduleId, const QString& caption);
    // Sends a prepared inner request (commands and end nibble) and returns
    // the module's answer commands, every argument read by its own kind and
    // a code in the command's ErrText. A status other than 4 raises its text.
    QList<TCmdRec> ModExchange(const QByteArray& inner, quint64 moduleId, const QString& caption, int addrMode = amCurrent);

private:
    // The inner answer (status 4), or why there is none.
    struct TModAnswer {
        qint32 Status = 0;
        QByteArray Inner;
        QString Code;    // an error code in the controller's answer
        QString Failure; // the text of a status other than 4
        bool Ok() const { return Code.isEmpty() && Failure.isEmpty(); }
    };
    TModAnswer Forward(const QByteArray& inner, quint64 moduleId, int addrMode, const QString& caption);
    // Reads the status (and the inner answer) of the controller's answer;
    // false with its error code in answer.Code.
    bool ReadStatus(TModAnswer& answer);
    // The failure of a read or write, into the record.
    static bool Failed(const TModAnswer& answer, TRegRec& rec);

    TExchanger& m_x;
};

// The texts of the statuses that end a request without an answer.
QString ModuleStatusText(qint32 status);
