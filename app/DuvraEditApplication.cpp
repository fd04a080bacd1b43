#include "DuvraEditApplication.h"

#include "HoldingWindowComponent.h"

DuvraEditApplication::~DuvraEditApplication()
{
    mainWindow.reset();
}

void DuvraEditApplication::initialise (const juce::String&)
{
    // The program takes no options: whatever the command line holds is ignored.
    mainWindow.reset();
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void DuvraEditApplication::shutdown()
{
    mainWindow.reset();
}

void DuvraEditApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr && ! mainWindow->mayClose())
        return;
    quit();
}

void DuvraEditApplication::anotherInstanceStarted (const juce::String&) {}

DuvraEditApplication::MainWindow::MainWindow (const juce::String& name) :
    DocumentWindow (
        name,
        juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        DocumentWindow::allButtons, false)
{
    // The native window is made once, when its title bar, size and resizability are all set. Either change
    // made to a window already on the desktop makes its native window anew, and the title bar's change also
    // brings the new one to the front, which on Linux maps it while the content is still being built: a
    // first window flickered up and went again.
    setUsingNativeTitleBar (true);
    setContentOwned (new HoldingWindowComponent(), true);
    centreWithSize (getWidth(), getHeight());
    setResizable (true, true);
    addToDesktop();
    setVisible (true);
}

DuvraEditApplication::MainWindow::~MainWindow() = default;

bool DuvraEditApplication::MainWindow::mayClose()
{
    auto* content = dynamic_cast<HoldingWindowComponent*> (getContentComponent());
    return content == nullptr || content->confirmClose();
}

void DuvraEditApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
