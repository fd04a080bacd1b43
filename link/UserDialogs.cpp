/*
 * Routes warnings, OK/Cancel questions and file choosers to JUCE's modal windows. getDefault hands
 * out a single JuceUserDialogs instance, created on first use. Opening and saving share choose,
 * which builds a wildcard filter, a file browser and a dialog box on the stack, shows them
 * modally, and gives an empty File when the box is dismissed.
 */
#include "UserDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

UserDialogs& UserDialogs::getDefault()
{
    static JuceUserDialogs dialogs;
    return dialogs;
}

void JuceUserDialogs::showWarning (const juce::String& title, const juce::String& message,
                                   const juce::String& buttonText)
{
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message, buttonText);
}

bool JuceUserDialogs::askOkCancel (const juce::String& title, const juce::String& message, const juce::String& okText,
                                   const juce::String& cancelText)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title, message, okText,
                                               cancelText, nullptr, nullptr);
}

juce::File JuceUserDialogs::chooseFileToOpen (const FileRequest& request)
{
    return choose (request, false);
}

juce::File JuceUserDialogs::chooseFileToSave (const FileRequest& request)
{
    return choose (request, true);
}

juce::File JuceUserDialogs::choose (const FileRequest& request, bool saving)
{
    using Flags = juce::FileBrowserComponent::FileChooserFlags;
    // Save mode adds JUCE's overwrite warning; both modes select files, never folders.
    const int flags =
        (saving ? Flags::saveMode | Flags::warnAboutOverwriting : Flags::openMode) | Flags::canSelectFiles;

    juce::WildcardFileFilter filter (request.patterns, {}, request.description);
    juce::FileBrowserComponent browser (flags, request.start, &filter, nullptr);
    juce::FileChooserDialogBox box (request.title, request.instructions, browser, saving, juce::Colour (0xFF555555));

    // The dialog is shown at 600 by 500; a false return means the user cancelled.
    if (! box.show (600, 500))
        return {};

    // Only the first selected file is returned.
    return browser.getSelectedFile (0);
}
