#pragma once

/** What the settings store tells the MIDI side: a setting that the link uses has changed and must be
    copied in again. The MIDI processor implements it; the store keeps only a non-owning pointer. */
class SettingsListener
{
public:
    virtual ~SettingsListener() = default;

    /** Called on the thread that changed the setting, after the new value is in the store. */
    virtual void applySettings() = 0;
};
