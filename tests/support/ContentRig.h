/*
 * Builds the window content off-screen on a temporary settings folder, and finds its parts by
 * component ID for tests. The constructor creates the folder, lets the caller write settings
 * first, then builds the content on the given ports. The destructor releases the content before
 * removing the folder tree. Lookups throw an exception naming the ID instead of returning null.
 */
#pragma once

#include "HoldingWindowComponent.h"
#include "support/Eventually.h"
#include "support/ScriptedDialogs.h"

#include <functional>
#include <memory>
#include <stdexcept>

/** The window content built off-screen on a settings folder of its own, optionally written first, on the
    given ports. */
struct ContentRig
{
    juce::File root = juce::File::createTempFile ("duvra-content");
    juce::File folder = root.getChildFile ("DuvraEdit");
    ScriptedDialogs dialogs;
    std::unique_ptr<HoldingWindowComponent> content;

    explicit ContentRig (std::function<void (SettingsStore&)> storedBefore = {},
                         MidiPortSystem& ports = MidiPortSystem::getDefault())
    {
        folder.createDirectory();
        if (storedBefore)
        {
            /* The store exists only inside this block, so it is destroyed before the content opens
               the same folder. */
            SettingsStore store (dialogs, folder);
            storedBefore (store);
        }
        content = std::make_unique<HoldingWindowComponent> (dialogs, folder, ports);
    }

    ~ContentRig()
    {
        /* The content goes first, while its folder still exists; only then is the whole temporary
           tree removed. */
        content.reset();
        root.deleteRecursively();
    }

    template <typename Type> Type& find (juce::Component& parent, const juce::String& id)
    {
        auto* component = dynamic_cast<Type*> (parent.findChildWithID (id));
        if (component == nullptr)
            throw std::runtime_error (("no " + id).toStdString());
        return *component;
    }

    juce::Label& status (PortKind kind)
    {
        /* Indexed by indexOf(kind), so each ID must sit at its PortKind's index. */
        constexpr const char* ids[] = { "duvraInStatus", "duvraOutStatus", "dawInStatus", "dawOutStatus" };
        return find<juce::Label> (*content, ids[indexOf (kind)]);
    }

    juce::DrawableButton& light (HoldingWindowComponent::Light which)
    {
        constexpr const char* ids[] = { "pendingLed", "midiInLed", "midiOutLed", "sysExOutLed", "sysExInLed" };
        return find<juce::DrawableButton> (*content, ids[(int) which]);
    }

    /* A light counts as lit when its button's toggle state is off. */
    bool isLit (HoldingWindowComponent::Light which) { return ! light (which).getToggleState(); }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            content->tickActivity();
    }
};

/** Runs the message loop, and with it the processor's timer, until the condition holds; false after the
    time-out. */
template <typename Condition> bool runMessageLoopUntil (Condition&& condition, uint32_t timeoutMs = 30000)
{
    return eventually (std::forward<Condition> (condition), true, timeoutMs);
}
