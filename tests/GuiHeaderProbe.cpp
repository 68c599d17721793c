// Built only by the layering tests, which expect it not to build: a model, device or engine library
// sees no GUI header of JUCE.
#include <juce_gui_basics/juce_gui_basics.h>
