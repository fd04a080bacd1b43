#pragma once

#include <juce_core/juce_core.h>

/** Every modal box and file chooser the program shows goes through this, so that tests can answer them
    from a script and see what was asked. Production uses JuceUserDialogs. */
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    /** A modal box with the warning icon and one button (normally "OK"). */
    virtual void showWarning (const juce::String& title, const juce::String& message,
                              const juce::String& buttonText = "OK") = 0;

    /** A modal box with the warning icon and two buttons; true when the first was pressed. */
    virtual bool askOkCancel (const juce::String& title, const juce::String& message, const juce::String& okText = "OK",
                              const juce::String& cancelText = "Cancel") = 0;

    /** What a file chooser shows: its title and instructions, the file or folder it starts at, and the
        wildcard patterns ("*.patch") with their description ("Patch file"). */
    struct FileRequest
    {
        juce::String title, instructions;
        juce::File start;
        juce::String patterns, description;
    };

    /** Modal file choosers; an empty File when the user cancels. Saving asks before overwriting a file. */
    virtual juce::File chooseFileToOpen (const FileRequest& request) = 0;
    virtual juce::File chooseFileToSave (const FileRequest& request) = 0;

    /** The program's own modal JUCE boxes and choosers. */
    static UserDialogs& getDefault();
};

class JuceUserDialogs : public UserDialogs
{
public:
    void showWarning (const juce::String& title, const juce::String& message, const juce::String& buttonText) override;
    bool askOkCancel (const juce::String& title, const juce::String& message, const juce::String& okText,
                      const juce::String& cancelText) override;
    juce::File chooseFileToOpen (const FileRequest& request) override;
    juce::File chooseFileToSave (const FileRequest& request) override;

private:
    static juce::File choose (const FileRequest& request, bool saving);
};
