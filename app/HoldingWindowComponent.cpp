#include "HoldingWindowComponent.h"

HoldingWindowComponent::HoldingWindowComponent()
{
    setSize (defaultWidth, defaultHeight);
}

HoldingWindowComponent::~HoldingWindowComponent() = default;

void HoldingWindowComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void HoldingWindowComponent::resized()
{
}
