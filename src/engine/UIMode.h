#pragma once

/** The page the main window shows. */
enum class UIMode : int
{
    liveMixer = 0,
    recordings = 1
};
