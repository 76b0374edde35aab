#pragma once
// The loop every batched operation shares: as many commands as fit into a
// request, the answer's commands matched to them in order, and the rest in
// the next request.

#include <QString>

#include <functional>

class TExchanger;
class TkhCommand;
class TkhParser;

// What one answer command did to the operation.
enum class TTake {
    Next,        // handled; on to the next item
    Stop,        // the operation ends here
    EndOfAnswer, // the rest of this answer is not read; the items go out again
};

enum class TBatchEnd {
    Done,
    Stopped,
    NoRoom, // not even the first item fits into an empty request
    Lapsed, // the controller's session lapsed: the action runs again
};

// How far an operation got; kept also when an exception ends it.
struct TBatchProgress {
    int Answered = 0; // items whose answer was handled, from the first on
    int Sent = 0;     // items that went out in a request (answered or not)
};

// "Не удалось сформировать пакет - недостаточно места ни для одной команды":
// not even the first command fits into an empty request.
QString NoRoomText();

// "Устройство не ответило ни на одну команду запроса": the answers to two
// requests in a row carried no command of theirs.
QString NoCommandText();

// Adds item's command to the request; false when it did not fit whole.
using TAddItem = std::function<bool(TkhParser& request, int item)>;
using TTakeAnswer = std::function<TTake(TkhCommand& answer, int item)>;

// Sends items [progress.Answered, count) in as few requests as they fit
// into. After each exchange afterExchange runs (a busy controller is asked
// again there); before each request but the first, betweenRequests (a stop
// is looked for there, progress told). An answer that handles no item twice
// in a row raises "Устройство не ответило ни на одну команду запроса".
TBatchEnd SendBatched(TExchanger& exchanger, int count, int addrMode, const QString& caption, const TAddItem& add,
                      const TTakeAnswer& take, TBatchProgress& progress,
                      const std::function<void()>& afterExchange = {},
                      const std::function<void()>& betweenRequests = {});
