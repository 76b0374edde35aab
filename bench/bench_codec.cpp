// The codec's hot paths: packing a request full of register reads, walking
// an answer full of values, and the per-frame checksum and receiver.

#include "protocol/frame.h"
#include "protocol/frame_receiver.h"
#include "protocol/kh_parser.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The default packet size of a session, in nibbles.
constexpr int kRequestNibbles = 400;

// Addresses shaped like the catalogue's: a register number with one index
// field (side, hose, tank...) set, and a few plain ones.
std::vector<TRegAddress> CatalogueLikeAddresses()
{
    std::vector<TRegAddress> out;
    // Sixty-four addresses with register numbers 400, 407, 414 and so on up to 841; every fourth
    // one (i = 0, 4, 8...) keeps the default index fields.
    for (int i = 0; i < 64; ++i) {
        TRegAddress a = DefaultRegAddress();
        a[0] = 400 + 7 * i;
        // The rest set the single index field 1 + i % 12 to 2 + i % 6; for i = 5 that is field 6
        // set to 7.
        if (i % 4 != 0)
            a[1 + i % 12] = 2 + i % 6;
        out.push_back(a);
    }
    return out;
}

void BM_BuildFullRegisterReadRequest(benchmark::State& state)
{
    const std::vector<TRegAddress> addresses = CatalogueLikeAddresses();
    int registers = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        TkhParser p;
        p.Init(QByteArray(), TkhParser::pmFrame, kRequestNibbles);
        p.WriteAddress(TkhAddress::BroadcastAnswer());
        p.WriteSeq(false);
        int n = 0;
        // Adds one-register read commands, cycling through the addresses, until BeginCommand or
        // AddRegAddr refuses one for lack of room in kRequestNibbles; that command is rolled back
        // before Finish, and n counts only the commands kept.
        for (;;) {
            if (!p.BeginCommand(1) || !p.AddRegAddr(addresses[n % addresses.size()])) {
                p.RollbackCommand();
                break;
            }
            ++n;
        }
        p.Finish();
        const QByteArray frame = p.Bytes();
        benchmark::DoNotOptimize(frame.constData());
        // Only the last iteration's figures are kept; every iteration starts from the same inputs.
        registers = n;
        bytes = frame.size();
    }
    state.counters["registers"] = registers;
    state.counters["frame_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * registers);
}
BENCHMARK(BM_BuildFullRegisterReadRequest);

// An answer frame with the value type of each of its commands, in order, which the reader needs to
// decode each value.
struct TAnswer {
    QByteArray Frame;
    std::vector<quint8> Types; // value type of each command's value
};

// An answer of at most 255 bytes: register, then a currency or a string.
TAnswer AnswerOfValues()
{
    const std::vector<TRegAddress> addresses = CatalogueLikeAddresses();
    TAnswer answer;
    TkhParser p;
    // Room of 2 * kMaxFrameBytes - 2 nibbles; BM_ReadAnswerValues checks the finished frame
    // against kMaxFrameBytes and does not run on a longer one.
    p.Init(QByteArray(), TkhParser::pmFrame, 2 * kMaxFrameBytes - 2);
    p.WriteAddress(TkhAddress::BroadcastAnswer());
    p.WriteSeq(false);
    for (int i = 0;; ++i) {
        // Every third command (i = 2, 5, 8...) carries a string, the others a currency of 12345678
        // times i + 1.
        const bool text = i % 3 == 2;
        const bool ok = p.BeginCommand(1) && p.AddRegAddr(addresses[i % addresses.size()]) &&
                        (text ? p.AddString(QStringLiteral("АИ-95 %1").arg(i))
                              : p.AddCurrency(TCurrency{12345678LL * (i + 1)}));
        if (!ok) {
            p.RollbackCommand();
            break;
        }
        // A type is pushed only for a kept command, so Types has one entry per command in the
        // frame.
        answer.Types.push_back(text ? vtString : vtCurrency);
    }
    p.Finish();
    answer.Frame = p.Bytes();
    return answer;
}

void BM_ReadAnswerValues(benchmark::State& state)
{
    const TAnswer answer = AnswerOfValues();
    if (answer.Frame.size() > kMaxFrameBytes) {
        state.SkipWithError("answer frame too long");
        return;
    }
    qint64 values = 0;
    for (auto _ : state) {
        TkhParser r;
        r.Init(answer.Frame, TkhParser::pmFrame, 0);
        r.ReadSeq();
        size_t k = 0;
        // The sequence flag is read first, then NextCommand walks the commands until it returns
        // none.
        while (const auto cmd = r.NextCommand()) {
            const TArgPtr addr = cmd->NextArg();
            benchmark::DoNotOptimize(addr.get());
            // k follows the commands in order; the modulo keeps the index in range should the
            // frame yield more commands than Types holds.
            quint8 type = answer.Types[k++ % answer.Types.size()];
            QVariant v;
            // values accumulates over all iterations, so it is the total handed to
            // SetItemsProcessed.
            if (cmd->GetByType(type, v))
                ++values;
            benchmark::DoNotOptimize(v);
        }
    }
    state.counters["values_per_frame"] = static_cast<double>(answer.Types.size());
    state.counters["frame_bytes"] = static_cast<double>(answer.Frame.size());
    state.SetItemsProcessed(values);
    state.SetBytesProcessed(state.iterations() * answer.Frame.size());
}
BENCHMARK(BM_ReadAnswerValues);

QByteArray PseudoRandomBytes(int n)
{
    QByteArray bytes(n, '\0');
    // Xorshift32 with shifts 13, 17 and 5 from a fixed nonzero seed gives the same bytes every
    // run, each taken from the low 8 bits of the state.
    quint32 x = 2463534242u;
    for (char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    return bytes;
}

void BM_Crc16Frame255(benchmark::State& state)
{
    const QByteArray frame = PseudoRandomBytes(kMaxFrameBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc16Modbus(frame));
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_Crc16Frame255);

// The receiver runs once per received byte on the channel's side.
void BM_ReceiveAnswerFrame(benchmark::State& state)
{
    const QByteArray frame = AnswerOfValues().Frame;
    TFrameReceiver receiver(TFrameReceiver::rvSerial);
    for (auto _ : state) {
        // The one receiver is reused; Reset clears it before each frame, and Complete must hold
        // after the last byte or the run is marked failed.
        receiver.Reset();
        for (char b : frame)
            receiver.Feed(static_cast<quint8>(b));
        if (!receiver.Complete())
            state.SkipWithError("frame not received");
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_ReceiveAnswerFrame);

} // namespace
