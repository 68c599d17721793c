#include "MixoraApplication.h"

START_JUCE_APPLICATION (MixoraApplication)
