#pragma once

/** What the main menu, the top bar and the strips ask the main component to open. */
enum class MainMenuOption
{
    channelAssignment = 1,
    applicationVolumes = 2,
    preferences = 3,
    firmwareUpdates = 4,
    about = 5
};
