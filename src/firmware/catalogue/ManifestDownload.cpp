#include "ManifestDownload.h"

#include <sync/ValidatedText.h>

#include <BuildSettings.h>

#include <optional>

namespace
{
struct ServiceOverride
{
    juce::String scheme, host;
};

std::optional<ServiceOverride>& serviceOverride()
{
    static std::optional<ServiceOverride> service;
    return service;
}
} // namespace

juce::String getUpdateHost()
{
    if (serviceOverride().has_value())
        return serviceOverride()->host;

    return juce::String::fromUTF8 (BuildSettings::updateHost);
}

juce::String getUpdateScheme()
{
    if (serviceOverride().has_value())
        return serviceOverride()->scheme;

    return juce::String::fromUTF8 (BuildSettings::updateScheme);
}

juce::String makeUpdateAddress (const juce::String& hostAndPath)
{
    return getUpdateScheme() + "://" + hostAndPath;
}

void setUpdateHostOverride (const juce::String& scheme, const juce::String& host)
{
    serviceOverride() = ServiceOverride { scheme, host };
}

juce::String downloadManifest (const juce::String& manifestPath)
{
    const auto host = getUpdateHost();
    if (host.isEmpty())
        return {};

    int statusCode = 0;
    const juce::URL url (makeUpdateAddress (host + manifestPath));
    // A redirect could lead off the checked service (or from https to plain http): none is followed.
    auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                             .withConnectionTimeoutMs (manifestConnectionTimeoutMs)
                                             .withNumRedirectsToFollow (0)
                                             .withStatusCode (&statusCode));

    if (stream == nullptr || statusCode != 200)
        return {};

    // The service is outside this program: a body past the limit is refused, not read to the end.
    juce::MemoryOutputStream body;
    if (body.writeFromInputStream (*stream, maxManifestBytes + 1) > maxManifestBytes)
        return {};

    // Neither is a body that is no well-formed text.
    return validUtf8Text (body.getData(), body.getDataSize()).value_or (juce::String());
}
