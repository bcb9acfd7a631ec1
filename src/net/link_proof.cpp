#include "net/link_proof.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <random>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "net/link_io.h"
#include "net/link_upkeep.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

// Tokens come from the system's cryptographic source, never from a generator whose state its
// outputs show: a player who reads the tokens of a few hundred of his own links must not learn
// the next one, and echo it in a victim's name. The match's random numbers are untouched.
std::uint64_t new_token() {
    std::uint64_t token = 0;
    while (token == 0) {
        auto* bytes = reinterpret_cast<unsigned char*>(&token);
        std::size_t got = 0;
        while (got < sizeof token) {
            const ssize_t n = getrandom(bytes + got, sizeof token - got, 0);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EINTR) {
                // No source at all (a kernel older than 3.17): the C++ library's, which reads
                // the same source or the processor's own.
                std::random_device source;
                for (; got < sizeof token; ++got) bytes[got] = static_cast<unsigned char>(source());
            }
        }
    }
    return token;
}

// Sends the message on the link, in a buffer of its own: the shared output buffer may hold the
// message a caller is about to send.
void send(const dp_link_ref& link, int kind, std::uint64_t token, std::int64_t taken) {
    const int buffer = rt::buffer_create(msg_link_proof_size, rt::buffer_fixed);
    rt::buffer_write(buffer, rt::buffer_u8, msg_link_proof);
    rt::buffer_write(buffer, rt::buffer_u8, kind);
    rt::buffer_write(buffer, rt::buffer_u32, static_cast<double>(token & 0xffffffffu));
    rt::buffer_write(buffer, rt::buffer_u32, static_cast<double>(token >> 32));
    rt::buffer_write(buffer, rt::buffer_u32, static_cast<double>(taken));
    dp_link_send(link, buffer, msg_link_proof_size);
    rt::buffer_delete(buffer);
}

bool ours() {
    return !g_dp_net_bare_wire && !g_dp_use_tcp;
}

}  // namespace

void dp_link_proof_send(const dp_link_ref& link) {
    if (!ours() || link->proof_sent || link->destroyed || !link->socket) return;
    link->proof_sent = true;
    link->proof_token = new_token();
    send(link, dp_link_proof_token, link->proof_token, 0);
}

void dp_link_proof_before_first(const dp_link_ref& link) {
    if (link->send_sequence != 0 || link->proof_sent || link->connecting ||
        link->role != g_dp_link_CTR_CURRENT) {
        return;
    }
    dp_link_proof_send(link);
}

void dp_link_proof_update(const dp_link_ref& link) {
    if (link->proof_sent || link->role != g_dp_link_CTR_CURRENT || link->send_sequence == 0) return;
    if (link->connecting && link->receive_sequence == 0) return;
    dp_link_proof_send(link);
}

bool dp_link_proof_take(const dp_link_ref& link, int message) {
    if (!ours() || rt::buffer_get_size(message) != msg_link_proof_size ||
        rt::buffer_peek(message, 0, rt::buffer_u8) != msg_link_proof) {
        return false;
    }
    const int kind = static_cast<int>(rt::buffer_peek(message, 1, rt::buffer_u8));
    const auto low = static_cast<std::uint64_t>(rt::buffer_peek(message, 2, rt::buffer_u32));
    const auto high = static_cast<std::uint64_t>(rt::buffer_peek(message, 6, rt::buffer_u32));
    const std::uint64_t token = high << 32 | low;
    const auto taken = static_cast<std::int64_t>(rt::buffer_peek(message, 10, rt::buffer_u32));
    if (kind == dp_link_proof_token) {
        // Every frame before this one has been taken: the echo says so with the token.
        if (link->destroyed) return true;
        send(link, dp_link_proof_echo, token, link->receive_sequence);
        return true;
    }
    if (kind != dp_link_proof_echo || !link->proof_sent || link->proven || token != link->proof_token) {
        return true;
    }
    link->proven = true;
    if (rt::truthy(g_dp_debug_rel)) trace(dp_link_print(*link) + " has shown it receives our frames.");
    // The acknowledgements that came before the proof counted for nothing: this one, which no
    // forger can send, stands for them, and shows those frames taken.
    if (taken > 0 && !link->destroyed) {
        dp_link_show_taken(*link, taken);
        dp_link_release(*link, taken - 1);
    }
    return true;
}
