#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>

#include <sync/SyncProperty.h>

#include <gtest/gtest.h>

using testsupport::ConsoleRig;
using testsupport::fullSyncRequest;
using testsupport::node;

namespace
{
const juce::Identifier MIXER ("MIXER"), CHANNEL ("CHANNEL"), fader ("fader");

struct ChangeCounter : SyncPropertyBase<float>::Listener
{
    void propertyChanged (SyncPropertyBase<float>& p) override { values.push_back (p.get()); }
    std::vector<float> values;
};
} // namespace

// The whole exchange against a console side made of JUCE's own synchroniser.
TEST (ConsoleExchange, ClientAndJuceSynchroniserStayEqualWithoutEchoes)
{
    auto console = node ("CONSOLE", { { "serial", "A1" } },
                         { node (MIXER, {}, { node (CHANNEL, { { fader, 0.25 } }), node (CHANNEL, { { fader, 0.5 } }) }) });
    ConsoleRig rig (console);

    SyncProperty<float> secondFader (&rig.client, 1, { MIXER, CHANNEL }, fader, 0.0f);
    ChangeCounter heard;
    secondFader.addListener (&heard);

    // Activation sends exactly the request; the peer's full sync is adopted and announced.
    ASSERT_TRUE (rig.connect());
    ASSERT_GE (rig.link->sent.size(), 1u);
    const uint8_t request[] { 0xAD, 0x10, 0xA7, 0xB0 };
    EXPECT_EQ (rig.link->sent[0], juce::MemoryBlock (request, sizeof (request)));
    EXPECT_EQ (rig.peer.requestsAnswered, 1);
    EXPECT_TRUE (rig.client.getRoot().isEquivalentTo (console));
    EXPECT_FLOAT_EQ (secondFader.get(), 0.5f);
    EXPECT_EQ (rig.changesSentByClient(), 0u);

    // A change on the console's side reaches the typed property, and nothing goes back.
    heard.values.clear();
    console.getChildWithName (MIXER).getChild (1).setProperty (fader, 0.75, nullptr);
    ASSERT_EQ (heard.values, (std::vector<float> { 0.75f }));
    EXPECT_EQ (rig.changesSentByClient(), 0u);

    // A client write is exactly one message, which JUCE's applyChange accepts; the peer does not
    // answer it and the client does not send it twice.
    secondFader.set (0.125f);
    EXPECT_EQ (rig.changesSentByClient(), 1u);
    EXPECT_EQ (rig.peer.changesAccepted, 1);
    EXPECT_EQ (rig.peer.changesRefused, 0);
    EXPECT_FLOAT_EQ ((float) console.getChildWithName (MIXER).getChild (1)[fader], 0.125f);
    EXPECT_TRUE (rig.client.getRoot().isEquivalentTo (console));

    testsupport::runMessageLoopFor (20);
    EXPECT_EQ (rig.changesSentByClient(), 1u);
    EXPECT_EQ (rig.peer.sentToClient.size(), 2u);   // the full sync and the one console change
    secondFader.removeListener (&heard);
}

TEST (ConsoleExchange, ConsoleStructureChangesAreMirrored)
{
    auto console = node ("CONSOLE", {}, { node (MIXER, {}, { node (CHANNEL, { { fader, 0.25 } }) }) });
    ConsoleRig rig (console);
    ASSERT_TRUE (rig.connect());

    auto mixer = console.getChildWithName (MIXER);
    mixer.appendChild (node (CHANNEL, { { fader, 0.5 } }), nullptr);
    mixer.appendChild (node (CHANNEL, { { fader, 0.75 } }), nullptr);
    mixer.moveChild (2, 0, nullptr);
    mixer.getChild (1).removeProperty (fader, nullptr);
    mixer.removeChild (2, nullptr);

    EXPECT_TRUE (rig.client.getRoot().isEquivalentTo (console));
    EXPECT_EQ (rig.changesSentByClient(), 0u);
}
