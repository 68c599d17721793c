/*
 * Finds sound cards by walking class/sound under a sysfs root and resolving each card's device
 * link to the real node behind it. The root is made canonical first where possible, because
 * containment is judged component by component and resolved nodes would not match a root reached
 * through a link. The same check bounds the climb from a node to its USB device.
 */
#include "SoundCardTree.h"

#include <algorithm>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace platform::audio
{
namespace
{
std::optional<int> cardNumber (const std::string& name)
{
    constexpr std::string_view prefix = "card";
    // One to six characters may follow the prefix, so the number stays at or below 999999 and
    // cannot overflow an int: "card12" gives 12, "card" gives nothing.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 || name.compare (0, prefix.size(), prefix) != 0)
        return std::nullopt;

    int n = 0;
    for (auto c : name.substr (prefix.size()))
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}
} // namespace

SoundCardTree::SoundCardTree (fs::path sysfsRoot)
{
    std::error_code ec;
    root = fs::canonical (sysfsRoot, ec);
    if (ec)
        root = std::move (sysfsRoot);
}

std::vector<SoundCard> SoundCardTree::listCards() const
{
    std::vector<SoundCard> cards;
    std::error_code ec;
    // With ec passed, a folder that cannot be opened gives an empty walk instead of an exception.
    for (const auto& entry : fs::directory_iterator (root / "class" / "sound", ec))
    {
        const auto number = cardNumber (entry.path().filename().string());
        if (! number)
            continue;

        std::error_code linkError;
        const auto node = fs::canonical (entry.path() / "device", linkError);
        if (linkError || ! isWithin (node, root))
            continue;

        cards.push_back ({ *number, juce::String (node.string()) });
    }

    std::sort (cards.begin(), cards.end(), [] (const auto& a, const auto& b) { return a.number < b.number; });
    return cards;
}

fs::path SoundCardTree::usbDeviceOf (const fs::path& node) const
{
    if (! isWithin (node, root))
        return {};

    // Climbs from the node itself towards the root, so the nearest folder with idVendor wins; the
    // root is not tested.
    for (auto p = node; p != root && isWithin (p, root); p = p.parent_path())
    {
        std::error_code ec;
        if (fs::is_regular_file (p / "idVendor", ec))
            return p;
        if (p == p.parent_path())
            break;
    }
    return {};
}

bool SoundCardTree::isWithin (const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    {
        if (f->empty() && std::next (f) == folder.end())
            return true; // a trailing separator
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}
} // namespace platform::audio
