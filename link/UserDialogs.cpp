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

juce::File JuceUserDialogs::chooseFileToOpen (const juce::String& title, const juce::File& start,
                                              const juce::String& patterns)
{
    juce::FileChooser chooser (title, start, patterns);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}

juce::File JuceUserDialogs::chooseFileToSave (const juce::String& title, const juce::File& start,
                                              const juce::String& patterns)
{
    juce::FileChooser chooser (title, start, patterns);
    return chooser.browseForFileToSave (false) ? chooser.getResult() : juce::File();
}
