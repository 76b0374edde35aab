#pragma once
// One answer command of the simulated controller, as values: the engine
// writes it into the answer frame only when it fits.

#include "protocol/register_address.h"
#include "protocol/value_types.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class TkhParser;

struct TSimArg {
    enum TKind { akValue, akAddress, akError };
    TKind Kind = akValue;
    quint8 Type = vtInteger; // for a value
    QVariant Value;
    TRegAddress Addr = DefaultRegAddress();
    QString Code; // for an error: "5", "4.5"

    static TSimArg Of(quint8 type, const QVariant& value);
    static TSimArg OfAddress(const TRegAddress& addr);
    static TSimArg OfError(const QString& code);
};

struct TSimAnswer {
    int Code = 0;
    QList<TSimArg> Args;
    // What the command changes in the device. Run only once its answer is in
    // the frame: a command the answer has no room for is not carried out, the
    // tool sends it again.
    std::function<void()> Commit;
    // Further answer commands for the same request command (a journal sends
    // one per record). Each goes in while the frame has room; the first that
    // does not fit ends the answer.
    std::vector<TSimAnswer> More;
    // No answer command at all for this request command.
    bool Omit = false;
    // The controller falls silent here: the answer ends before this command
    // (and is not sent when it holds none), and nothing is answered from then
    // on until the faults are cleared - a line cut in the middle of a read.
    bool Mute = false;

    TSimAnswer() = default;
    explicit TSimAnswer(int code) : Code(code) {}
    TSimAnswer& Add(const TSimArg& arg)
    {
        Args.append(arg);
        return *this;
    }
    static TSimAnswer Muted()
    {
        TSimAnswer a;
        a.Mute = true;
        return a;
    }
};

// The command code and its arguments; false when something did not fit or
// could not be written (the caller rolls the command back).
bool WriteSimAnswer(TkhParser& parser, const TSimAnswer& answer);

enum class TSimPut { Done, Full, Mute };
// The answer commands of one request command (the answer, then More), each
// only while fits() says the packet still holds it; the first that does not
// is rolled back and ends the writing (Full), a Mute one ends it too. The
// Commit of every command written goes to commits, written counts them.
TSimPut PutSimAnswer(TkhParser& parser, const TSimAnswer& answer, const std::function<bool(const TkhParser&)>& fits,
                     std::vector<std::function<void()>>& commits, int& written);
