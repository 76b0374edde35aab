#pragma once
// Table reads (command 6) and generic commands over the exchange.

#include "protocol/records.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TExchanger;
class TkhCommand;

// A table read that hands each record on as it comes, so that a long
// journal is never held whole: record i is asked for by its number, made
// (its fields, as Make gives them) when its answer is read, and handed to
// Took, in order.
struct TTableRead {
    int Table = 0;
    int Count = 0;
    std::function<qint32(int i)> RecNo;
    std::function<TTableRec(int i)> Make;
    std::function<void(TTableRec& rec, int i)> Took;
    // Optional: runs before every request but the first.
    std::function<void()> BetweenRequests;
};

class TCommandOps {
public:
    explicit TCommandOps(TExchanger& exchanger) : m_x(exchanger) {}

    // Reads the records' fields, several records to a request. A busy
    // controller (101) is asked again after a pause, ten sends in all. The
    // number of records read completely; a failure's text goes to errText.
    int ReadTable(int table, QList<TTableRec>& recs, const QString& caption, QString& errText);
    int ReadTable(const TTableRead& read, const QString& caption, QString& errText);
    // Sends the commands with their arguments and reads the answers back
    // into the arguments. False when not even the first command fits.
    bool SendCmds(QList<TCmdRec>& cmds, const QString& caption, int addrMode = amCurrent);
    bool SendCmd(TCmdRec& cmd, const QString& caption, int addrMode = amCurrent);
    // Sends one command and returns the answer's first command to read with
    // the typed getters. An error code in it raises EklvError; an answer
    // without commands raises "Отсутствует код команды в ответе".
    std::unique_ptr<TkhCommand> Ask(const TCmdRec& cmd, const QString& caption, int addrMode = amCurrent);

private:
    TExchanger& m_x;
};
