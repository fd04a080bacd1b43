#pragma once

#include "Firmware.h"
#include "MillisecondClock.h"
#include "support/ContentRig.h"
#include "support/InMemoryMidiPorts.h"
#include "support/PatternedBytes.h"
#include "support/SimulatedDuvra.h"

#include <gtest/gtest.h>
#include <optional>

/** The window content with its Firmware/Backup/Info page, on in-memory ports: with the simulated
    synthesizer plugged in and connected automatically, or with no port at all. Presses go to the page's
    button handler on the test's (message) thread, as a click does. */
struct FirmwarePageRig
{
    using Bytes = std::vector<uint8_t>;

    InMemoryMidiPorts ports{ &MillisecondClock::getDefault() };
    std::optional<SimulatedDuvra> synth;
    std::unique_ptr<ContentRig> rig;
    juce::File files; // a folder for the files the tests choose

    explicit FirmwarePageRig (bool withSynthesizer, std::function<void (SettingsStore&)> storedBefore = {})
    {
        if (withSynthesizer)
            synth.emplace (ports);
        rig = std::make_unique<ContentRig> (
            [&] (SettingsStore& store)
            {
                store.setBoolSetting (SettingId::autoConnectDuvra, true);
                if (storedBefore)
                    storedBefore (store);
            },
            ports);
        files = rig->root.getChildFile ("files");
        files.createDirectory();
    }

    ~FirmwarePageRig()
    {
        rig.reset(); // the content and its ports go before the synthesizer
        synth.reset();
    }

    HoldingWindowComponent& content() { return *rig->content; }
    Firmware& page() { return *content().getFirmware(); }
    MIDIProcessor& processor() { return *content().getMidiProcessor(); }
    ScriptedDialogs& dialogs() { return rig->dialogs; }
    juce::TextButton& button (const juce::String& id) { return rig->find<juce::TextButton> (page(), id); }
    juce::String infoText() { return rig->find<juce::TextEditor> (page(), "infoText").getText(); }

    /** Presses the button as a click does. */
    void press (const juce::String& id) { page().buttonClicked (&button (id)); }

    /** Presses the button once no request is pending: the timer's status request has gone out, or a
        restore before it (which takes a sanitizer build's worker up to minutes). No tick runs between the
        test and the press. */
    void pressWhenFree (const juce::String& id)
    {
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! processor().isRequestPending(); }, 240000));
        press (id);
    }

    juce::File writeFile (const juce::String& name, const Bytes& bytes)
    {
        auto file = files.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    /** A firmware image of that many 7-bit bytes, its version little-endian at bytes 10 and 11. */
    static Bytes firmwareImage (size_t size, uint16_t version)
    {
        auto image = patternedData (size, 7);
        for (auto& b : image)
            b &= 0x7F;
        image[10] = (uint8_t) (version & 0xFF);
        image[11] = (uint8_t) (version >> 8);
        return image;
    }

    /** Waits until the start-up exchange is over: the ports are open, the synthesizer has answered a
        status request and taken the program's patch (always sent after the first status reply), the paced
        send of that patch is long due, and the page knows the synthesizer's firmware version. */
    void settle()
    {
        ASSERT_TRUE (synth.has_value());
        ASSERT_TRUE (runMessageLoopUntil (
            [&]
            {
                return ! synth->getReceived (ReceivedMessage::Kind::transfer).empty() &&
                       page().getSynthFirmwareVersion() == synth->getFirmwareVersion();
            }));
        const auto busyMs = 20 + 2 * 6000 * 1000 / processor().getSendRate(); // a patch transfer of 6000 bytes
        juce::MessageManager::getInstance()->runDispatchLoopUntil (busyMs + 200);
    }

    /** Waits until the page holds the version that the synthesizer now reports. */
    void reportVersion (uint32_t version)
    {
        synth->setFirmwareVersion (version);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return page().getSynthFirmwareVersion() == version; }));
    }
};
