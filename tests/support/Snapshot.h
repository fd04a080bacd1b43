#pragma once

#include <juce_graphics/juce_graphics.h>

/** Saves a picture as name.png in the folder DUVRA_SNAPSHOT_DIR names, so that a person can look at what a
    test drew; does nothing when the variable is not set. */
inline void keepSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("DUVRA_SNAPSHOT_DIR", {});
    if (folder.isEmpty())
        return;
    juce::File (folder).createDirectory();
    juce::FileOutputStream out (juce::File (folder).getChildFile (name + ".png"));
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (image, out);
}
