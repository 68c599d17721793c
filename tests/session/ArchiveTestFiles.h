#pragma once

#include <session/PodcastsContent.h>
#include <session/SessionData.h>
#include <session/SmartPadsFile.h>

#include <juce_core/juce_core.h>

#include <functional>

/** Records with a value of their own in every field, for the tests of the session, pads and
    recording metadata files. */
SessionData makeTestSession();
SmartPadDataArray makeTestPads();
PodcastsContent::Item makeTestRecording();

/** Parses an XML text, lets edit change the tree and returns the edited text. */
juce::String editXml (const juce::String& text, const std::function<void (juce::XmlElement&)>& edit);

/** The element at a '/'-separated path of child names below root; null when there is none. */
juce::XmlElement* elementAt (juce::XmlElement& root, const juce::String& path);
