#include "ShowDetailsOverlay.h"

ShowDetailsOverlay::ShowDetailsOverlay (MixoraSession&, Mixer&, LocalProperty<int>&, LocalProperty<bool>&)
{
    setInterceptsMouseClicks (false, false);
}

void ShowDetailsOverlay::refreshMeters() {}
