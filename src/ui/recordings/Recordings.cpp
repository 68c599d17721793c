/*
 * Turns the recordings model into rows, and clicks and name edits back into model changes. While
 * active, the model's signals drive recordingChanged and selectionChanged. A click only writes the
 * model's selectedIndex; the signal that follows loads the player and marks the row. A rename runs
 * from the label's editor to the row's name property, then through renamed to the model. A row's
 * index is also its model index, so a change of the whole list rebuilds the rows.
 */
#include "Recordings.h"

#include <app/settings/TextFormatting.h>
#include <app/shell/InterfaceFonts.h>

namespace
{
const juce::Colour selectedText { 0xffffffff };
const juce::Colour unselectedText { 0xff696969 };

void styleLabel (juce::Label& label, const juce::Font& font, juce::Justification justification)
{
    label.setFont (font);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, unselectedText);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // Without a border the text starts exactly at the label's bounds, so name, kind and date line
    // up at the same x.
    label.setBorderSize ({});
    label.setBufferedToImage (true);
}

// Time's getters give local calendar fields, so 23:59 and 00:01 are different days though two
// minutes apart. Year and month are needed because the day number repeats.
bool onSameLocalDay (juce::int64 a, juce::int64 b)
{
    const juce::Time ta (a), tb (b);
    return ta.getYear() == tb.getYear() && ta.getMonth() == tb.getMonth() && ta.getDayOfMonth() == tb.getDayOfMonth();
}
} // namespace

juce::String recordingDisplayName (const juce::String& name, juce::uint32 number)
{
    return name.isNotEmpty() ? name : juce::translate ("RECORDING") + " " + juce::String (number);
}

juce::String recordingDateText (juce::int64 creation, bool withTime, juce::int64 now, const DateFormatter& format)
{
    // The whole text is formatted first and only its date part swapped, so a time before or after
    // it survives. If the date part is empty or not found, the text stays as formatted.
    auto text = format (creation, withTime);

    // The calendar days are compared, not the texts: a short date without padding is found inside
    // another one (1/2/2025 inside 11/2/2025).
    if (onSameLocalDay (creation, now))
        if (const auto datePart = format (creation, false); datePart.isNotEmpty())
            if (const int at = text.indexOf (datePart); at >= 0)
                text = text.replaceSection (at, datePart.length(), juce::translate ("TODAY"));

    // Runs last, so it covers the translated word for today as well.
    return replaceNonAsciiCharacters (text, " ");
}

juce::String recordingDateText (juce::int64 creation, bool withTime)
{
    return recordingDateText (creation, withTime, juce::Time::currentTimeMillis(), formatLocalDateTime);
}

//==============================================================================
Recordings::Item::Item (float duration, bool multichannel, juce::uint32 numberToShow, juce::int64 creation) : number (numberToShow)
{
    styleLabel (nameLabel, getUIFont (14.0f, 1), juce::Justification::centredLeft);
    styleLabel (kindLabel, getUIFont (13.0f, 0), juce::Justification::centredLeft);
    styleLabel (dateLabel, getUIFontForPointHeight (13.0f, 0), juce::Justification::centredLeft);
    styleLabel (durationLabel, getUIFontForPointHeight (13.0f, 0), juce::Justification::centredRight);

    // A single click does not edit, a double click does, and losing the focus keeps the typed
    // text.
    nameLabel.setEditable (false, true, false);
    nameLabel.addListener (this);
    nameLabel.setText (recordingDisplayName ({}, number), juce::dontSendNotification);
    kindLabel.setText (juce::translate (multichannel ? "MULTI_TRACK" : "STEREO"), juce::dontSendNotification);
    dateLabel.setText (recordingDateText (creation, true), juce::dontSendNotification);
    durationLabel.setText (formatDuration (duration, false, false), juce::dontSendNotification);

    for (auto* label : { &nameLabel, &kindLabel, &dateLabel, &durationLabel })
        addAndMakeVisible (*label);

    connections.emplace_back (selected.changed.connect ([this] (bool on) {
        for (auto* label : { &nameLabel, &kindLabel, &dateLabel, &durationLabel })
            label->setColour (juce::Label::textColourId, on ? selectedText : unselectedText);
    }));
    connections.emplace_back (name.changed.connect ([this] (const juce::String& n) {
        nameLabel.setText (recordingDisplayName (n, number), juce::dontSendNotification);
    }));
    connections.emplace_back (colour.changed.connect ([this] (juce::Colour) { repaint(); }));
}

Recordings::Item::~Item()
{
    nameLabel.removeListener (this);
}

void Recordings::Item::editorShown (juce::Label*, juce::TextEditor& editor)
{
    // A Label creates a new editor for each edit, so colours and length limit are applied again
    // each time.
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    editor.setInputRestrictions (maxNameLength);
}

void Recordings::Item::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    const auto typed = editor.getText();

    // An emptied name is stored as the shown one, also when nothing was stored before.
    if (typed.isEmpty() && name.get().isEmpty())
        name.notify();
    else
        name.set (typed);

    // The label takes the editor's text once this returns: it must be what the name made it.
    editor.setText (nameLabel.getText(), false);
}

void Recordings::Item::paint (juce::Graphics& g)
{
    g.setColour (colour.get());
    // Leaves 8 px above and below: a 77 px row gets a 61 px bar.
    g.fillRoundedRectangle (12.0f, 8.0f, 7.0f, (float) juce::jmax (0, getHeight() - 16), 3.0f);
}

void Recordings::Item::resized()
{
    const int w = getWidth();
    // 34 px are kept on the left and 10 on the right. A 300 px row has inner = 256: the date takes
    // 196, the length 60, ending at 290. Below 60 px the length takes all and the date gets
    // nothing.
    const int inner = juce::jmax (0, w - 44);
    const int durationWidth = juce::jmin (inner, 60);
    nameLabel.setBounds (34, 12, inner, 20);
    kindLabel.setBounds (34, 32, inner, 18);
    dateLabel.setBounds (34, 50, inner - durationWidth, 18);
    durationLabel.setBounds (dateLabel.getRight(), 50, durationWidth, 18);
}

//==============================================================================
Recordings::Recordings (PodcastsContent& modelToShow, FilePlayer& playerToUse) : model (modelToShow), player (playerToUse)
{
    setOpaque (true);
    viewport.setName ({});
    // False leaves ownership here: the row area is a member and must not be deleted by the
    // viewport.
    viewport.setViewedComponent (&rowArea, false);
    addAndMakeVisible (viewport);

    activeConnection = active.changed.connect ([this] (bool on) { activate (on); });
}

Recordings::~Recordings()
{
    activeConnection.disconnect();
    listConnection.disconnect();
    selectionConnection.disconnect();
    rowConnections.clear();
    rowArea.removeAllChildren();
    rows.clear();
}

void Recordings::activate (bool on)
{
    // Dropped on both values: an inactive list ignores the model, and a repeated activation does
    // not connect twice.
    listConnection.disconnect();
    selectionConnection.disconnect();

    if (! on)
        return;

    // Refreshing comes before connecting, so the list is built once, below. The rows must exist
    // before selectionChanged can mark one, and that call also loads the player when the selection
    // is the same as before.
    model.refreshFolder();
    listConnection = model.itemChanged.connect ([this] (int index) { recordingChanged (index); });
    selectionConnection = model.selectedIndex.changed.connect ([this] (int index) { selectionChanged (index); });
    recordingChanged (PodcastsContent::wholeList);
    selectionChanged (model.selectedIndex.get());
}

void Recordings::recordingChanged (int index)
{
    if (index == PodcastsContent::wholeList)
    {
        rebuild();
        return;
    }

    if (index < 0 || index >= rows.size())
        return;

    // Only colour and name can change in place. Duration, kind and date are fixed when the row is
    // made and need a rebuild.
    const auto item = model.getRecording (index);
    rows[index]->colour.set (juce::Colour (item.colour));
    rows[index]->name.set (item.name);
}

void Recordings::rebuild()
{
    const int viewY = viewport.getViewPositionY();

    rowConnections.clear();
    // Goes from the last child to the first, so the remaining indices stay valid while children
    // are removed.
    for (int i = rowArea.getNumChildComponents(); --i >= 0;)
        rowArea.removeChildComponent (i);
    rows.clear();

    const int selectedRow = model.selectedIndex.get();
    for (int k = 0; k < model.getNumRecordings(); ++k)
    {
        const auto item = model.getRecording (k);
        auto* row = new Item (item.duration, item.multichannel, item.uid, item.creation);
        row->selected.set (k == selectedRow);
        row->colour.set (juce::Colour (item.colour));
        row->name.set (item.name);
        // Connected after the name is filled in, so building a row does not rename its recording.
        // The captured k holds until the next rebuild, which drops this connection.
        rowConnections.emplace_back (row->name.changed.connect ([this, k] (const juce::String& n) { renamed (k, n); }));
        // True includes the row's labels, so a click on a text also arrives in mouseUp.
        row->addMouseListener (this, true);
        rowArea.addAndMakeVisible (row);
        rows.add (row);
    }

    // The row area needs its new height before the scroll position is put back, because the
    // viewport limits the position to its content. Scrolled to 370 with six rows left (462 px) in
    // a 400 px viewport, it ends at 62.
    resized();
    viewport.setViewPosition (0, viewY);
}

void Recordings::renamed (int index, const juce::String& newName)
{
    // An empty name makes a second round: for number 7, the name.set below stores the translated
    // "RECORDING 7" in the row, whose change signal calls this method again with that text for the
    // model.
    model.renameRecording (index, newName);

    if (newName.isEmpty() && index < rows.size())
        rows[index]->name.set (recordingDisplayName (model.getRecording (index).name, rows[index]->getNumber()));
}

void Recordings::selectionChanged (int index)
{
    // Playback ends before the file is swapped; index -1 leaves the player with an empty file
    // name.
    player.stop();
    player.fileName.set (index == -1 ? juce::String() : model.getRecording (index).path);

    for (int i = 0; i < rows.size(); ++i)
        rows[i]->selected.set (i == index);

    repaint();
}

void Recordings::mouseUp (const juce::MouseEvent& event)
{
    if (event.getDistanceFromDragStart() > dragThreshold)
        return;

    // The event may come from a label inside a row, so its position is converted to the row area,
    // where the row bounds apply and scrolling is included. With 154 px scrolled, a click 20 px
    // below the viewport's top is at y = 174, in row 2 (154 to 231). No hit leaves -1.
    const auto position = event.getEventRelativeTo (&rowArea).getPosition();
    int index = -1;
    for (int i = 0; i < rows.size() && index < 0; ++i)
        if (rows[i]->getBounds().contains (position))
            index = i;

    // A click on the selected row changes nothing, so it does not stop the player.
    if (index != model.selectedIndex.get())
        model.selectedIndex.set (index);
}

void Recordings::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));

    const int s = model.selectedIndex.get();
    if (s < 0 || s >= rows.size())
        return;

    // The list draws the highlight behind the rows, so the row's bounds are converted from the
    // scrolled area. The clip keeps a half-scrolled row's highlight out of the margins.
    const auto bounds = getLocalArea (rows[s], rows[s]->getLocalBounds()).toFloat();
    g.reduceClipRegion (viewport.getBounds());
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff525252), bounds.getY(), juce::Colour (0xff262626), bounds.getBottom()));
    g.fillRoundedRectangle (bounds, 4.0f);
}

void Recordings::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    viewport.setBounds (9, 26, juce::jmax (0, w - 18), juce::jmax (0, h - 42));

    // The scroll bar's width is set aside even when no bar shows, so row widths do not depend on
    // the number of recordings.
    const int contentWidth = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness());
    for (int k = 0; k < rows.size(); ++k)
        rows[k]->setBounds (0, rowHeight * k, juce::jmax (0, contentWidth - 7), rowHeight);

    // The viewport keeps the row area's position: that is the scrolling.
    rowArea.setSize (contentWidth, rowHeight * rows.size());
    repaint();
}
