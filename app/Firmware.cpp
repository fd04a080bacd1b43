/*
 * Builds the Firmware/Backup/Info page: six buttons above an info text box, with every click
 * handled in buttonClicked. Requests that need no file go straight to post, which hands them to
 * the owner's MIDI processor. The three file-sending buttons go through loadAndSend, which takes a
 * FileKind, lets the user choose a file, checks its size and reads it with readCheckedFile.
 * Firmware images pass through sendFirmware first, which compares the image's version with the one
 * last given to setSynthFirmwareVersion and checks every byte. Every refused post ends in the same
 * busy warning.
 */
#include "Firmware.h"

#include "FileReading.h"
#include "HoldingWindowComponent.h"
#include "InfoText.h"
#include "SynthDataLayout.h"

#include <algorithm>
#include <limits>

// Everything loadAndSend needs for one kind of file. minSize and maxSize bound the file's byte
// size inclusively, so a kind whose two limits are equal accepts only that exact size.
struct Firmware::FileKind
{
    const char* title;
    const char* instructions;
    const char* description;
    const char* pattern;
    juce::int64 minSize, maxSize;
    RequestType request;
};

namespace
{
constexpr const char* busyTitle = "Sorry";
constexpr const char* busyText = "Already busy with another MIDI request";
constexpr const char* errorTitle = "Error";

constexpr size_t firmwareVersionOffset = 10; // of a firmware file: 16 bits, little-endian
constexpr uint32_t comparedVersionBits = 0xFFFF;
constexpr uint8_t highestFirmwareByte = 0x7F; // the blocks carry the image unpacked, as 7-bit MIDI data

// Firmware files may hold anywhere from minFirmwareSize to maxFirmwareSize bytes. With at least
// 200 bytes, the two version bytes at firmwareVersionOffset always lie inside the image.
constexpr Firmware::FileKind firmwareFile{ "Load firmware",
                                           "Please choose the firmware file... (*.dbin)",
                                           "Duvra firmware file",
                                           "*.dbin",
                                           Firmware::minFirmwareSize,
                                           Firmware::maxFirmwareSize,
                                           RequestType::firmwareUpdate };
constexpr Firmware::FileKind bulkFile{ "Load bulk data",
                                       "Please choose the bulk data file... (*.dat)",
                                       "Duvra bulk data file",
                                       "*.dat",
                                       (juce::int64) SynthDataLayout::wholeMemorySize,
                                       (juce::int64) SynthDataLayout::wholeMemorySize,
                                       RequestType::sendBulkData };
constexpr Firmware::FileKind setupFile{ "Load setup data",
                                        "Please choose the setup data file... (*.setup)",
                                        "Duvra setup data file",
                                        "*.setup",
                                        (juce::int64) SynthDataLayout::setupSize,
                                        (juce::int64) SynthDataLayout::setupSize,
                                        RequestType::sendSetupData };

juce::String makeAboutText()
{
    return juce::String ("DuvraEdit - software for controlling Duvra synthesizers\n\nVersion ") +
           JUCE_APPLICATION_VERSION_STRING + "\n";
}

// Builds the warning shown before an older or unverified image is sent. Both versions appear in
// upper-case hex, and a synth version of 0 is shown as UNKNOWN.
juce::String versionQuestion (uint16_t fileVersion, uint16_t synthVersion)
{
    const auto hex = [] (uint16_t v) { return juce::String::toHexString (v).toUpperCase(); };
    return "Current Duvra firmware version is newer.\nFile version: " + hex (fileVersion) +
           "\nDuvra version: " + (synthVersion == 0 ? juce::String ("UNKNOWN") : hex (synthVersion)) +
           "\n***** WARNING *****\nUpdating to older firmware may cause loss of Duvra functionality, or loss of "
           "data.\nFor example, buttons may not work properly anymore or saved patches may corrupt!";
}
} // namespace

//==============================================================================
Firmware::Firmware (HoldingWindowComponent& ownerToUse, juce::LookAndFeel& look) :
    owner (ownerToUse), lookAndFeel (look), aboutText (makeAboutText())
{
    infoText.setComponentID ("infoText");
    infoText.setReadOnly (true);
    infoText.setMultiLine (true);
    infoText.setLookAndFeel (&lookAndFeel);

    // Holding references to the members lets one loop give each button its id, look, text, tooltip
    // and listener.
    const struct
    {
        juce::TextButton& button;
        const char* id;
        const char* text;
        const char* tooltip;
    } buttons[] = {
        { updateFirmwareButton, "updateFirmwareButton", "Update firmware",
          "Press to load a new firmware binary file and send to Duvra." },
        { requestBulkButton, "requestBulkButton", "Request bulk data",
          "Press to request entire bulk data from Duvra to save to file. \n VERY large transfer as contains all "
          "patches, pattern, sequences etc. \nUse to back-up all Duvra data in one go." },
        { sendBulkButton, "sendBulkButton", "Send bulk data",
          "Press to load bulk entire memory file and send to Duvra.\n!!WARNING will overwrite ALL stored data on "
          "Duvra!!" },
        { requestSetupButton, "requestSetupButton", "Request setup data",
          "Press to request global settings data from Duvra to save to file." },
        { sendSetupButton, "sendSetupButton", "Send setup data",
          "Press to load  global settings data and send to Duvra" },
        { getInfoButton, "getInfoButton", "Get Duvra info", "Press to request info from Duvra" },
    };

    for (const auto& b : buttons)
    {
        b.button.setComponentID (b.id);
        b.button.setLookAndFeel (&lookAndFeel);
        b.button.setButtonText (b.text);
        b.button.setTooltip (b.tooltip);
        // Every button reports to buttonClicked, which tells them apart by address.
        b.button.addListener (this);
        addAndMakeVisible (b.button);
    }

    // Fills the text box with the about text before the box is made visible.
    showInfo (nullptr);
    addAndMakeVisible (infoText);
}

Firmware::~Firmware() = default;

//==============================================================================
void Firmware::showInfo (const uint8_t* infoBlock)
{
    infoText.setText (infoBlock != nullptr ? aboutText + InfoText::describe (infoBlock) : aboutText, false);
}

void Firmware::buttonClicked (juce::Button* button)
{
    // Without a processor nothing can be sent, so the click is dropped without a message.
    auto* processor = owner.getMidiProcessor();
    if (processor == nullptr)
        return;

    // A pending request blocks every button before any file dialog opens, so the user is never
    // asked to choose a file that could not be sent.
    if (processor->isRequestPending())
    {
        showBusy();
        return;
    }

    if (button == &requestBulkButton)
    {
        post (RequestType::requestBulkData);
    }
    else if (button == &requestSetupButton)
    {
        post (RequestType::requestSetupData);
    }
    else if (button == &getInfoButton)
    {
        // Until an info block arrives through showInfo, only the about text shows.
        infoText.clear(); // the undo history too
        infoText.setText (aboutText, false);
        post (RequestType::requestInfo);
    }
    else if (button == &updateFirmwareButton)
    {
        // The three file-sending buttons differ only in the FileKind they pass.
        loadAndSend (firmwareFile);
    }
    else if (button == &sendBulkButton)
    {
        loadAndSend (bulkFile);
    }
    else if (button == &sendSetupButton)
    {
        loadAndSend (setupFile);
    }
}

void Firmware::loadAndSend (const FileKind& kind)
{
    auto& dialogs = owner.getDialogs();
    const auto file = dialogs.chooseFileToOpen (
        { kind.title, kind.instructions, owner.getDialogFolder(), kind.pattern, kind.description });
    // The chooser's result is compared with a default File to detect that no file was chosen;
    // nothing is shown then.
    if (file == juce::File())
        return;

    if (! FileReading::isRegularFile (file))
    {
        dialogs.showWarning (errorTitle, FileReading::readErrorText);
        return;
    }

    // For example, a setup file must be exactly SynthDataLayout::setupSize bytes; one byte more or
    // less gives the size error.
    const auto size = file.getSize();
    if (size < kind.minSize || size > kind.maxSize)
    {
        dialogs.showWarning (errorTitle, "File size error");
        return;
    }

    // The folder is remembered as soon as the file passes the size check, even if reading it fails
    // next.
    owner.setDefaultPath (file.getParentDirectory().getFullPathName());

    juce::MemoryBlock data;
    // The size checked above is passed on, so a file that changed since the check is refused.
    if (! readCheckedFile (file, size, data))
    {
        dialogs.showWarning (errorTitle, FileReading::readErrorText);
        return;
    }

    // Only firmware gets the extra version and byte checks. Other files are posted as read, and a
    // refused post means another request became pending meanwhile.
    if (kind.request == RequestType::firmwareUpdate)
        sendFirmware (data);
    else if (! post (kind.request, data))
        showBusy();
}

void Firmware::sendFirmware (const juce::MemoryBlock& image)
{
    auto& dialogs = owner.getDialogs();
    const auto* bytes = static_cast<const uint8_t*> (image.getData());
    // The version is read as two little-endian bytes: bytes 0x2A then 0x01 give 0x012A.
    const auto fileVersion = (uint16_t) (bytes[firmwareVersionOffset] | (bytes[firmwareVersionOffset + 1] << 8));
    // Only the low 16 bits of the synthesizer's reported version are compared with the file's.
    const auto synthVersion = (uint16_t) (synthFirmwareVersion & comparedVersionBits);

    // The question is asked only when the synthesizer's version is unknown (0) or newer. For
    // example, synth 0x0130 against file 0x0128 asks, while equal versions go straight on; Cancel
    // stops the update here.
    if ((synthVersion == 0 || synthVersion > fileVersion) &&
        ! dialogs.askOkCancel ("Warning", versionQuestion (fileVersion, synthVersion), "Continue", "Cancel"))
        return;

    // Checked here rather than left to the processor's refusal, which also means a request got pending
    // while the dialogs were open: that is no corrupt file.
    if (std::any_of (bytes, bytes + image.getSize(), [] (uint8_t b) { return b > highestFirmwareByte; }))
    {
        dialogs.showWarning (errorTitle, "Error in firmware data, it appears to be corrupted or incorrect");
        return;
    }

    if (! post (RequestType::firmwareUpdate, image))
        showBusy();
}

bool Firmware::post (RequestType type, const juce::MemoryBlock& data)
{
    auto* processor = owner.getMidiProcessor();
    // Returns false both when there is no processor and when postRequest refuses. readCheckedFile
    // has already refused sizes beyond int's range.
    return processor != nullptr &&
           processor->postRequest (type, static_cast<const uint8_t*> (data.getData()), (int32_t) data.getSize());
}

void Firmware::showBusy()
{
    owner.getDialogs().showWarning (busyTitle, busyText);
}

bool Firmware::readCheckedFile (const juce::File& file, juce::int64 size, juce::MemoryBlock& data)
{
    juce::FileInputStream in (file);
    // FileInputStream::read takes an int count, so sizes beyond int's range are refused rather
    // than cut short.
    if (! in.openedOk() || size < 0 || size > std::numeric_limits<int>::max())
        return false;

    data.setSize ((size_t) size);
    // A short read catches a file that shrank since the check. isExhausted after exactly size
    // bytes catches one that grew.
    return in.read (data.getData(), (int) size) == (int) size && in.isExhausted();
}

//==============================================================================
void Firmware::resized()
{
    // Single precision and truncation, so that every size lays the page out the same way everywhere.
    const int w = std::max (getWidth() - 20, 0);
    const int h = std::max (getHeight() - 20, 0);
    // Columns are a quarter of the inner width and rows a twelfth of its height. For example, at
    // 820 by 620 the inner area is 800 by 600, so c is 200 and r is 50.
    const int c = (int) ((float) w * 0.25f);
    const int r = (int) ((float) h / 12.0f);

    // Row 0 holds the firmware button and row 1 stays empty; rows 2 and 3 hold the request and
    // send pairs in two columns.
    updateFirmwareButton.setBounds (10, 10, c, r);
    requestBulkButton.setBounds (10, 2 * r + 10, c, r);
    requestSetupButton.setBounds (c + 10, 2 * r + 10, c, r);
    sendBulkButton.setBounds (10, 3 * r + 10, c, r);
    sendSetupButton.setBounds (c + 10, 3 * r + 10, c, r);

    // The min calls keep y from passing h. In the example, m is 200 and y is 250, so the info
    // button's top is at 260.
    const int m = std::min (4 * r, h);
    const int y = m + std::min (r, h - m);
    getInfoButton.setBounds (10, y + 10, c, r);

    // A gap of up to two rows separates the info button's row from the text box, which takes the
    // rest. In the example the box starts at 360 and is 250 high, ending 10 pixels above the
    // bottom.
    const int g = std::min (2 * r, h - y);
    infoText.setBounds (10, y + g + 10, w, h - y - g);
}
