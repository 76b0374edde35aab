/*
 * Builds a new channel the caller owns for a link kind; an unknown kind yields an empty pointer,
 * not an exception.
 */
#include "channels/canal_factory.h"

#include "channels/com_canal.h"
#include "channels/tcp_canal.h"

std::unique_ptr<TKelvoCanal> CreateCanal(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<TKelvoCOMCanal>();
    case 1:
        return std::make_unique<TKelvoTCPCanal>();
    default:
        return nullptr;
    }
}
