// The cost secure mode adds to every exchange: encrypting a full request's
// inner packet and decrypting an answer of the same size.

#include "protocol/crypt.h"

#include <benchmark/benchmark.h>

namespace {

void BM_EncryptDecrypt200(benchmark::State& state)
{
    TCrypt crypt;
    crypt.SetPassword(QStringLiteral("bench-password"));
    crypt.SetSession(0x0BADF00Du);
    QByteArray plain(200, '\0');
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char(i * 37);
    for (auto _ : state) {
        const auto cipher = crypt.Encrypt(plain);
        const auto back = crypt.Decrypt(*cipher);
        benchmark::DoNotOptimize(back->constData());
    }
    state.SetBytesProcessed(state.iterations() * plain.size());
}
BENCHMARK(BM_EncryptDecrypt200);

} // namespace
