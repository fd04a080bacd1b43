#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: owns the one main window, whose content is the HoldingWindowComponent. */
class DuvraEditApplication : public juce::JUCEApplication
{
public:
    DuvraEditApplication() = default;
    ~DuvraEditApplication() override;

    const juce::String getApplicationName() override { return "DuvraEdit"; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void memoryWarningReceived() override {}

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);
        ~MainWindow() override;

        void closeButtonPressed() override;

        /** Whether the program may quit now: the content asks first while firmware is still going out. */
        bool mayClose();

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};
