#pragma once

namespace SessionEdit
{
/** A step of the channel-assignment window. */
enum class Step : int
{
    none = -1,
    first = 0,
    second = 1
};
} // namespace SessionEdit
