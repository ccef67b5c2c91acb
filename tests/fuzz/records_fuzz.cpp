// SPDX-License-Identifier: GPL-3.0-or-later
// The records protocol's readers on any bytes: never a crash, and whatever
// is read writes back to the very bytes it was read from (nothing read that
// the writers could not have sent). An answer's body is signed here first,
// so that its reader gets past the signature to the rest.
// Input: a kind byte (0 a request, 1 a greeting, 2 an answer, 3 an answer
// left unsigned), then the body.
#include <cstdint>
#include <cstdlib>

#include "race/records/recordswire.h"

namespace {

const net::Identity& host()
{
    static const net::Identity identity = [] {
        std::array<uint8_t, 32> seed{};
        seed.fill(0x42);
        return net::Identity::fromSeed(seed);
    }();
    return identity;
}

void same(const net::Bytes& written, const uint8_t* data, size_t size)
{
    if (written.size() != size || !std::equal(written.begin(), written.end(), data))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > records::kMaxAnswerBytes)
        return 0;
    const uint8_t kind = data[0];
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    std::string why;
    if (kind == 0) {
        records::Request q;
        if (records::decodeRequest(body, n, q, why))
            same(records::encodeRequest(q), body, n);
    } else if (kind == 1) {
        records::Hello h;
        if (records::decodeHello(body, n, h, why))
            same(records::encodeHello(h.key, h.build), body, n);
    } else if (kind == 2 || kind == 3) {
        net::Bytes answer(body, body + n);
        if (kind == 2) {
            net::Bytes message(records::kSignedContext, records::kSignedContext + sizeof records::kSignedContext - 1);
            message.insert(message.end(), body, body + n);
            const std::array<uint8_t, 64> signature = host().sign(message);
            answer.insert(answer.end(), signature.begin(), signature.end());
        }
        records::Nonce nonce{};
        if (n >= 17)
            std::copy(body + 1, body + 17, nonce.begin());
        records::Answer a;
        if (records::decodeAnswer(answer.data(), answer.size(), host().publicKey(), nonce, a, why)) {
            if (a.type == records::kFull)
                same(records::encodeFull(a.line), answer.data(), answer.size());
            else
                same(records::encodeAnswer(a, host()), answer.data(), answer.size());
        }
    }
    return 0;
}
