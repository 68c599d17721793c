#include "Sobrin.h"

#include "EchoGuard.h"

namespace
{
constexpr std::uint8_t padParameter = 0, highPassParameter = 1, hfBoostParameter = 2, enabledParameter = 3;
constexpr std::uint8_t levelParameter = 4, param5Parameter = 5, keepAliveParameter = 6;
} // namespace

Sobrin::Sobrin (HidDevices& hub, int processingActive, int keepAliveMode) : UsbMicrophone (hub), pollMode (keepAliveMode)
{
    const auto sendBool = [this] (LocalProperty<bool>& property, std::uint8_t id)
    {
        property.changed.connect ([this, id] (const bool& v)
        {
            if (! refreshing)
                setParameter (id, v ? 1 : 0);
        });
    };
    sendBool (pad, padParameter);
    sendBool (hfBoost, hfBoostParameter);
    sendBool (param5Switch, param5Parameter);
    highPass.changed.connect ([this] (const HighPassFiltrable& v)
    {
        if (! refreshing)
            setParameter (highPassParameter, static_cast<std::uint8_t> (v));
    });
    levelSetting.enabled.changed.connect ([this] (const bool& v)
    {
        if (refreshing)
            return;
        if (v)
            setParameter (levelParameter, levelSetting.level.get());
        setParameter (enabledParameter, v ? 1 : 0);
    });
    levelSetting.level.changed.connect ([this] (const std::uint8_t& v)
    {
        if (! refreshing)
            setParameter (levelParameter, v);
    });
    finishConstruction (processingActive);
}

Sobrin::~Sobrin()
{
    stopPolling();
}

bool Sobrin::sendKeepAlive()
{
    if (pollMode == -1)
        return false;
    return setParameter (keepAliveParameter, static_cast<std::uint8_t> (pollMode & 0xFF));
}

void Sobrin::attach()
{
    if (pollMode != -1)
    {
        startPolling (tickIntervalMs);
        sendKeepAlive();
    }
    refresh();
}

void Sobrin::refresh()
{
    const EchoGuard guard (refreshing);
    std::uint8_t bytes[5] {};
    for (std::uint8_t id = padParameter; id <= levelParameter; ++id)
        if (! getParameter (id, bytes[id]))
            return;
    pad.set (bytes[padParameter] == 1);
    highPass.set (static_cast<HighPassFiltrable> (bytes[highPassParameter]));
    hfBoost.set (bytes[hfBoostParameter] == 1);
    levelSetting.enabled.set (bytes[enabledParameter] == 1);
    levelSetting.level.set (bytes[levelParameter]);
    param5Switch.set (false);
}
