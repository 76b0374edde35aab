#include "channels/canal_factory.h"

#include "channels/com_canal.h"

std::unique_ptr<TKelvoCanal> CreateCanal(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<TKelvoCOMCanal>();
    default:
        return nullptr;
    }
}
