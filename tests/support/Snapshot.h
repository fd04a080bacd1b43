#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Saves a picture as NAME.png in the folder named by DUVRA_SNAPSHOT_DIR, for a person to look at; does
    nothing while that variable is not set. */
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
