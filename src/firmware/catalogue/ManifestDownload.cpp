#include "ManifestDownload.h"

#include <BuildSettings.h>
#include <sync/StringConstants.h>

#include <optional>

namespace
{
std::optional<juce::String>& hostOverride()
{
    static std::optional<juce::String> host;
    return host;
}
} // namespace

juce::String getUpdateHost()
{
    if (hostOverride().has_value())
        return *hostOverride();

    return juce::String::fromUTF8 (BuildSettings::updateHost);
}

void setUpdateHostOverride (const juce::String& host)
{
    hostOverride() = host;
}

juce::String downloadManifest (const juce::String& manifestPath)
{
    const auto host = getUpdateHost();
    if (host.isEmpty())
        return {};

    int statusCode = 0;
    const juce::URL url (Consts::httpPrefix + host + manifestPath);
    auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                             .withConnectionTimeoutMs (manifestConnectionTimeoutMs)
                                             .withStatusCode (&statusCode));

    if (stream == nullptr || statusCode != 200)
        return {};

    // The service is outside this program: a body past the limit is refused, not read to the end.
    juce::MemoryOutputStream body;
    if (body.writeFromInputStream (*stream, maxManifestBytes + 1) > maxManifestBytes)
        return {};

    return body.toUTF8();
}
