/*
 * Shows the recording selected in the model, lets the user rename, recolour or ask to delete it,
 * and turns it into export jobs. While active is true, the model's signals lead to showRecording,
 * which fills the labels and the picker; edits go back through editorHidden and colourPicked. The
 * export settings live in the combo boxes, whose item ids encode the values that getExportSettings
 * reads back. EXPORT runs through chooseFolderAndExport to exportTo, which stops the player,
 * checks the target paths and only then gives the exporter its settings and jobs, in that order.
 */
#include "ExportPanel.h"

#include "Recordings.h"

#include <app/settings/TextFormatting.h>
#include <app/shell/InterfaceFonts.h>
#include <sync/ExportPreset.h>
#include <sync/PadPalette.h>
#include <ui/choosers/FileChoosers.h>
#include <ui/widgets/Palette.h>

#include <climits>
#include <stdlib.h>

namespace
{
// JUCE combo boxes take id 0 to mean that nothing is selected, so ids start at 1. They need to be
// unique only within one box.
constexpr int customId = 1;
constexpr int wavId = 1;
constexpr int mp3Id = 2;
constexpr int loudnessOffId = 1;
constexpr int leftWidth = 382;
constexpr int rightWidth = 253;

const juce::Colour exportColour { 0xff3d8ae4 };
const juce::Colour deleteColour { 0xffc82a1d };

// A pencil leaning to the right, point at the bottom left.
constexpr const char* pencilSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 19 20">
<path d="M13.2 1.6 L17.4 5.8 L6.6 16.6 L1.2 18.8 L3.4 13.4 Z" fill="none" stroke="#000000" stroke-width="1.6" stroke-linejoin="round"/>
<path d="M11.2 3.6 L15.4 7.8" stroke="#000000" stroke-width="1.6"/>
</svg>)";

// Swaps the SVG's black strokes for colour, so those strokes must stay exactly black to be
// recoloured. Returns null when the SVG cannot be parsed.
std::unique_ptr<juce::Drawable> makePencil (juce::Colour colour)
{
    auto xml = juce::parseXML (pencilSvg);
    auto drawable = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, colour);
    return drawable;
}

// Maps a loudness target to a combo box id: -12 gives 2 and -25 gives 15, clear of loudnessOffId.
// getExportSettings undoes it with the same formula, so both must change together; a target of -11
// would give 1, the id for off.
int loudnessIdFor (int target)
{
    return -target - 10;
}

/** The real path of an existing file or folder; empty when it does not resolve. */
juce::String canonicalPath (const juce::File& file)
{
    // realpath writes up to PATH_MAX bytes into the caller's buffer. It resolves symbolic links
    // and dot segments, which lets isChildOf compare two folders as plain strings.
    char resolved[PATH_MAX] {};
    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8 (resolved);
}

/** Whether target, which need not exist, lies directly in the folder whose real path is folder. */
bool isChildOf (const juce::File& target, const juce::String& folder)
{
    // The parent is resolved rather than the target, since realpath fails on a file that is not
    // there yet. An empty folder is refused, or two failed lookups would compare as equal.
    const auto name = target.getFileName();
    return folder.isNotEmpty() && name.isNotEmpty() && name != "." && name != ".."
           && canonicalPath (target.getParentDirectory()) == folder;
}

/** A name the file system takes as one file name: characters that paths may not hold removed;
    one that ends up empty or naming a folder itself becomes the fallback. */
juce::String legalName (const juce::String& name, const juce::String& fallback)
{
    // Separators go too, so the result cannot step into another folder: "Talk: 1/2" becomes "Talk
    // 12". Trimming comes before the test so that a name of blanks alone also takes the fallback.
    auto legal = juce::File::createLegalFileName (name).trim();
    if (legal.isEmpty() || legal == "." || legal == "..")
        legal = juce::File::createLegalFileName (fallback);
    return legal;
}
} // namespace

ExportPanel::ExportPanel (AudioExporter& exporterToUse, PodcastsContent& modelToShow, FilePlayer& playerToStop, VoidSignal& request)
    : exporter (exporterToUse), model (modelToShow), player (playerToStop), deleteRequest (request)
{
    static constexpr std::array<const char*, numRows> titleKeys { "PLATFORM", "FORMAT", "FREQUENCY", "QUALITY", "LOUDNESS(LUFS)" };

    for (size_t i = 0; i < numRows; ++i)
    {
        titles[i].setText (juce::translate (titleKeys[i]), juce::dontSendNotification);
        titles[i].setFont (getUIFontForPointHeight (14.0f, 0));
        titles[i].setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (titles[i]);

        auto& box = boxes[i];
        box.setJustificationType (juce::Justification::centred);
        box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        box.setColour (juce::ComboBox::backgroundColourId, getPaletteColour (20));
        box.setColour (juce::ComboBox::buttonColourId, exportColour);
        box.setColour (juce::ComboBox::arrowColourId, getPaletteColour (20));
        addAndMakeVisible (box);
    }

    auto& platform = boxes[platformRow];
    platform.addItem (juce::translate ("CUSTOM"), customId);
    // Preset p gets id p + 2, after customId at 1; comboBoxChanged subtracts the 2 to find the
    // preset again.
    for (size_t p = 0; p < exportPresets.size(); ++p)
        platform.addItem (exportPresets[p].name, (int) p + 2);

    boxes[formatRow].addItem (juce::translate ("WAV"), wavId);
    boxes[formatRow].addItem (juce::translate ("MP3"), mp3Id);
    // Frequency and quality ids are the values themselves, 48000 for 48 kHz or 256 for 256 kbps,
    // so getExportSettings can use the selected id directly.
    boxes[frequencyRow].addItem ("48 kHz", 48000);
    boxes[frequencyRow].addItem ("44.1 kHz", 44100);
    for (int rate : { 128, 192, 256, 320 })
        boxes[qualityRow].addItem (juce::String (rate) + " kbps", rate);
    boxes[loudnessRow].addItem (juce::translate ("OFF"), loudnessOffId);
    for (int target = -12; target >= -25; --target)
        boxes[loudnessRow].addItem (juce::String::formatted ("%d LuFs", target), loudnessIdFor (target));

    // These notifications are delivered later from the message loop, when the listeners added
    // further down are in place. The first comboBoxChanged comes from here and, with CUSTOM and
    // WAV chosen, disables the quality row.
    platform.setSelectedId (customId, juce::sendNotificationAsync);
    boxes[formatRow].setSelectedId (wavId, juce::sendNotificationAsync);
    boxes[frequencyRow].setSelectedId (48000, juce::sendNotificationAsync);
    boxes[qualityRow].setSelectedId (256, juce::sendNotificationAsync);
    boxes[loudnessRow].setSelectedId (loudnessOffId, juce::sendNotificationAsync);

    nameLabel.setFont (getUIFontForPointHeight (18.0f, 0));
    nameLabel.setEditable (true, false, false);
    addAndMakeVisible (nameLabel);

    const auto pencil = makePencil (juce::Colours::white);
    // setImages copies the drawable, so the local pencil may be destroyed at the end of the
    // constructor.
    editButton.setImages (pencil.get());
    addChildComponent (editButton);

    dateLabel.setFont (getUIFontForPointHeight (14.0f, 0));
    dateLabel.setJustificationType (juce::Justification::centredLeft);
    dateLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    kindLabel.setFont (getUIFontForPointHeight (14.0f, 0));
    kindLabel.setJustificationType (juce::Justification::centred);
    kindLabel.setColour (juce::Label::textColourId, juce::Colour (0x80ffffff));
    durationLabel.setFont (getUIFontForPointHeight (14.0f, 0));
    durationLabel.setJustificationType (juce::Justification::centredRight);
    durationLabel.setColour (juce::Label::textColourId, juce::Colour (0x80ffffff));
    for (auto* label : { &dateLabel, &kindLabel, &durationLabel })
        addChildComponent (*label);

    colourPicker = std::make_unique<ColourPicker> (pickerColours, pickerIndex);
    addAndMakeVisible (*colourPicker);

    exportButton.setButtonText (juce::translate ("EXPORT"));
    deleteButton.setButtonText (juce::translate ("DELETE"));
    for (auto [button, colour] : { std::pair { &exportButton, exportColour }, std::pair { &deleteButton, deleteColour } })
    {
        button->setColour (juce::TextButton::buttonColourId, colour);
        button->setColour (juce::TextButton::buttonOnColourId, colour);
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        addAndMakeVisible (*button);
    }

    activeConnection = active.changed.connect ([this] (bool on) { activate (on); });
    pickerConnection = pickerIndex.changed.connect ([this] (int k) { colourPicked (k); });

    platform.addListener (this);
    boxes[formatRow].addListener (this);
    nameLabel.addListener (this);
    editButton.addListener (this);
    exportButton.addListener (this);
    deleteButton.addListener (this);

    setWantsKeyboardFocus (true);
    showRecording (-1);
}

ExportPanel::~ExportPanel()
{
    activeConnection.disconnect();
    pickerConnection.disconnect();
    selectionConnection.disconnect();
    listConnection.disconnect();
    boxes[platformRow].removeListener (this);
    boxes[formatRow].removeListener (this);
    nameLabel.removeListener (this);
    editButton.removeListener (this);
    exportButton.removeListener (this);
    deleteButton.removeListener (this);
    colourPicker.reset();
    // Turns weak references to the panel null, so that a folder chooser still open finds no panel
    // in its callback and does nothing.
    masterReference.clear();
}

// Both old connections go first: a repeated true then cannot connect twice, and false leaves the
// panel showing its last recording without following the model.
void ExportPanel::activate (bool on)
{
    selectionConnection.disconnect();
    listConnection.disconnect();

    if (! on)
        return;

    selectionConnection = model.selectedIndex.changed.connect ([this] (int s) { showRecording (s); });
    listConnection = model.itemChanged.connect ([this] (int i) {
        if (i == model.selectedIndex.get())
            showRecording (i);
    });
    // Catches up with selections and edits made while the panel was not connected.
    showRecording (model.selectedIndex.get());
}

// Fills the panel for recording s, where -1 stands for no selection: the name is cleared, the
// details are hidden and the picker is dimmed.
void ExportPanel::showRecording (int s)
{
    const bool shown = s != -1;

    if (! shown)
    {
        nameLabel.setText ({}, juce::dontSendNotification);
    }
    else
    {
        const auto item = model.getRecording (s);
        nameLabel.setText (recordingDisplayName (item.name, item.uid), juce::dontSendNotification);
        dateLabel.setText (recordingDateText (item.creation, false), juce::dontSendNotification);
        kindLabel.setText (juce::translate (item.multichannel ? "MULTI_TRACK" : "STEREO"), juce::dontSendNotification);
        durationLabel.setText (formatDuration (item.duration, false, false), juce::dontSendNotification);

        // Finds the first palette entry equal to the recording's colour; a colour outside the
        // palette leaves -1. Setting pickerIndex can lead into colourPicked, which stores nothing
        // for -1 or for the colour already held.
        int position = -1;
        for (size_t k = 0; k < padPalette.size() && position < 0; ++k)
            if (padPalette[k] == item.colour)
                position = (int) k;
        pickerIndex.set (position);
    }

    // A JUCE child counts as disabled while its parent is, so this call covers the rows and
    // buttons yet keeps the row states set by comboBoxChanged.
    setEnabled (shown);
    nameLabel.setEnabled (shown);
    for (juce::Component* c : { (juce::Component*) &editButton, (juce::Component*) &dateLabel, (juce::Component*) &kindLabel,
                                (juce::Component*) &durationLabel })
        c->setVisible (shown);
    colourPicker->setAlpha (shown ? 1.0f : 0.5f);
}

void ExportPanel::colourPicked (int k)
{
    const int s = model.selectedIndex.get();
    if (k < 0 || k >= (int) padPalette.size() || s < 0)
        return;

    // Showing a recording sets its own colour's position; only a different colour is stored.
    if (model.getRecording (s).colour != padPalette[(size_t) k])
        model.setRecordingColour (s, padPalette[(size_t) k]);
}

// Serves the platform and format boxes alike, so it works from the current ids and not from the
// box that changed. A preset fills the other rows and locks them; going back to CUSTOM unlocks
// them with those values still in place.
void ExportPanel::comboBoxChanged (juce::ComboBox*)
{
    const int platformId = boxes[platformRow].getSelectedId();
    const bool custom = platformId == customId;

    if (! custom && platformId >= 2 && platformId - 2 < (int) exportPresets.size())
    {
        const auto& preset = exportPresets[(size_t) (platformId - 2)];
        // Silent, since the panel listens to the format box and a notification would bring it back
        // into this method.
        boxes[formatRow].setSelectedId (preset.extension == ".wav" ? wavId : mp3Id, juce::dontSendNotification);
        boxes[frequencyRow].setSelectedId ((int) preset.sampleRate, juce::dontSendNotification);
        if (preset.mp3Bitrate != 0)
            boxes[qualityRow].setSelectedId (preset.mp3Bitrate, juce::dontSendNotification);
        boxes[loudnessRow].setSelectedId (loudnessIdFor (preset.loudnessTarget), juce::sendNotificationAsync);
    }

    boxes[formatRow].setEnabled (custom);
    boxes[frequencyRow].setEnabled (custom);
    boxes[loudnessRow].setEnabled (custom);
    boxes[qualityRow].setEnabled (custom && boxes[formatRow].getSelectedId() == mp3Id);
}

void ExportPanel::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    editor.setInputRestrictions (maxNameLength);
}

void ExportPanel::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    const int s = model.selectedIndex.get();
    if (s < 0)
        return;

    // labelTextChanged does nothing, so a typed name reaches the model only here, as the editor
    // closes.
    const auto typed = editor.getText();
    model.renameRecording (s, typed);

    if (typed.isEmpty())
    {
        const auto item = model.getRecording (s);
        nameLabel.setText (recordingDisplayName (item.name, item.uid), juce::dontSendNotification);
    }

    // The label takes the editor's text once this returns: it must be what the label now shows.
    editor.setText (nameLabel.getText(), false);
}

bool ExportPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::deleteKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        deleteRequest();
        return true;
    }
    return false;
}

void ExportPanel::buttonClicked (juce::Button* button)
{
    if (button == &deleteButton)
        deleteRequest();
    else if (button == &editButton)
        nameLabel.showEditor();
    else if (button == &exportButton)
        chooseFolderAndExport();
}

void ExportPanel::chooseFolderAndExport()
{
    FileChoosers::Request request;
    request.title = juce::translate ("EXPORT_DIRECTORY_CHOOSER");
    request.initialLocation = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    request.patterns = "*";
    request.folder = true;

    // The choice arrives through a callback, possibly after the panel has gone, hence the weak
    // reference. An empty File starts no export.
    FileChoosers::choose (request, [panel = juce::WeakReference<ExportPanel> (this)] (const juce::File& chosen) {
        if (panel != nullptr && chosen != juce::File())
            panel->exportTo (chosen);
    });
}

AudioExporter::ExportSettings ExportPanel::getExportSettings()
{
    AudioExporter::ExportSettings s;
    s.extension = boxes[formatRow].getSelectedId() == wavId ? ".wav" : ".mp3";
    s.sampleRate = (double) boxes[frequencyRow].getSelectedId();
    s.mp3Bitrate = boxes[qualityRow].getSelectedId();
    s.bitDepth = 24;
    const int loudness = boxes[loudnessRow].getSelectedId();
    // Reverses loudnessIdFor: id 6 gives -16. Off is passed on as 0.
    s.loudnessTarget = loudness == loudnessOffId ? 0 : -loudness - 10;
    return s;
}

void ExportPanel::exportTo (const juce::File& directory)
{
    // Checked here and not at the click, because the selection or the exporter's state may have
    // changed while the folder was being chosen.
    const int s = model.selectedIndex.get();
    if (s < 0 || exporter.isRunning())
        return;

    player.stop();

    const auto item = model.getRecording (s);
    const auto chosen = canonicalPath (directory);
    if (chosen.isEmpty() || ! juce::File (chosen).isDirectory())
        return;

    // The stored name comes from a file on disk: it becomes one legal name inside the chosen folder,
    // and every target is checked to lie there before anything is made.
    const auto name = legalName (nameLabel.getText(), recordingDisplayName ({}, item.uid));
    juce::File folder (chosen);

    if (item.multichannel)
    {
        // A multichannel recording gets a folder of its own. If "Talk" is already there,
        // getNonexistentSibling picks "Talk2", so an earlier export is not mixed with this one.
        folder = folder.getChildFile (name);
        if (folder.exists())
            folder = folder.getNonexistentSibling (false);
        if (! isChildOf (folder, chosen) || ! folder.createDirectory())
            return;
    }

    // Resolved only now, because a multichannel folder has to exist before realpath can find it.
    const auto folderPath = canonicalPath (folder);
    std::vector<ExportJob> jobs;

    for (const auto& path : model.getRecordingFiles (s))
    {
        const juce::File source (path);
        if (! source.hasFileExtension (".wav"))
            continue;

        // Tracks of a multichannel recording keep their file names; otherwise the file takes the
        // recording's name, as in "Talk" plus ".wav".
        auto target = folder.getChildFile (item.multichannel ? source.getFileName() : name + source.getFileExtension());
        if (target.exists())
            target = target.getNonexistentSibling (false);

        if (! isChildOf (target, folderPath))
            return;

        ExportJob job;
        job.sources.add (path);
        job.target = target.getFullPathName();
        // True only for the file that item.path names; other track files go out with it false.
        job.normalise = juce::File (item.path) == source;
        jobs.push_back (job);
    }

    // The jobs carry no format or rate, so the settings have to be in place before the start.
    exporter.settings.set (getExportSettings());
    exporter.startExport (jobs);
}

void ExportPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff525252), 0.0f, juce::Colour (0xff262626), bounds.getBottom()));
    g.fillRoundedRectangle (bounds, 4.0f);
}

void ExportPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // At width 635, c is 382 and r is 253, so x0 is 382, g is 234 after a 19 pixel right margin,
    // and the buttons are 109 wide with 16 between them. Wider panels put the extra space between
    // the columns; narrower ones shrink the right column first.
    const int c = juce::jmin (w, leftWidth);
    for (size_t k = 0; k < numRows; ++k)
    {
        const int y = 12 + 32 * (int) k;
        titles[k].setBounds (0, y, 120, 20);
        boxes[k].setBounds (132, y, juce::jmax (0, c - 156), 20);
    }

    const int r = juce::jmin (juce::jmax (0, w - c), rightWidth);
    const int x0 = w - r;
    const int g = juce::jmax (0, r - 19);
    nameLabel.setBounds (x0, 13, juce::jmax (0, g - 19), 25);
    editButton.setBounds (x0 + g - 19, 16, 19, 19);
    dateLabel.setBounds (x0, 54, 90, 19);
    kindLabel.setBounds (x0 + 90, 54, 100, 19);
    durationLabel.setBounds (x0 + 190, 54, juce::jmax (0, g - 190), 19);
    colourPicker->setBounds (x0, 92, g, 24);

    const int buttonHeight = juce::jmin (juce::jmax (0, h - 128), 31);
    const int b = juce::jmax (0, (g - 16) / 2);
    deleteButton.setBounds (x0, 128, b, buttonHeight);
    exportButton.setBounds (x0 + g - b, 128, b, buttonHeight);
}
