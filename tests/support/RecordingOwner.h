/*
 * Stands in for the processor's window content in tests. Each notification the processor makes is
 * appended to calls as a Call carrying a name, optional text, an integer and a copy of any bytes,
 * and named() filters them back out in their original order. The three queries answer from public
 * fields that the test sets before or during a run.
 */
#pragma once

#include "ProcessorOwner.h"

#include <atomic>
#include <vector>

/** A ProcessorOwner that records what the processor asks of its window content. The tab shown and the
    page readiness are set by the test; the store is the test's own (or none). */
class RecordingOwner : public ProcessorOwner
{
public:
    /* kind carries whatever integer the notification has: the port kind, 1 or 0 for a lit or unlit
       light, the bulk command, or the firmware version. */
    struct Call
    {
        juce::String what;
        juce::String text;
        int kind = 0;
        std::vector<uint8_t> data;
    };

    SettingsStore* store = nullptr;
    /* Atomic so the processor can read the tab from its own thread while the test switches it. */
    std::atomic<TabIndex> tab{ TabIndex::editPatch };
    bool pagesReady = true;
    std::vector<Call> calls;

    SettingsStore* getSettingsStore() override { return store; }
    TabIndex getCurrentTab() const override { return tab.load(); }
    bool arePagesReady() const override { return pagesReady; }

    void showPortActivity (const juce::String& text, PortKind kind) override { add ("status", text, (int) kind); }
    void tickActivity() override { add ("tick"); }
    void setPendingLight (bool lit) override { add ("pending", {}, lit ? 1 : 0); }
    void pulseMidiInLight() override { add ("midiIn"); }
    void pulseMidiOutLight() override { add ("midiOut"); }
    void pulseSysExOutLight() override { add ("sysExOut"); }
    void pulseSysExInLight() override { add ("sysExIn"); }
    void deviceListsChanged() override { add ("deviceLists"); }

    void refreshCurrentPreset() override { add ("refreshCurrentPreset"); }
    void pollPresetChanges() override { add ("pollPresetChanges"); }
    void updateValueLabels() override { add ("updateValueLabels"); }
    void drawScreenshot (const uint8_t* screen, size_t size) override { add ("drawScreenshot", {}, 0, screen, size); }

    /* Each receive method copies a fixed byte count for its kind, whatever the processor meant to
       pass, so the pointer must cover at least that many bytes. */
    void receivePatch (const uint8_t* d) override { add ("receivePatch", {}, 0, d, 4096); }
    void receivePatchBank (const uint8_t* d) override { add ("receivePatchBank", {}, 0, d, 204800); }
    void receivePattern (const uint8_t* d) override { add ("receivePattern", {}, 0, d, 2048); }
    void receivePatternBank (const uint8_t* d) override { add ("receivePatternBank", {}, 0, d, 16384); }
    void receiveSequence (const uint8_t* d) override { add ("receiveSequence", {}, 0, d, 53248); }
    void receiveSequenceBank (const uint8_t* d) override { add ("receiveSequenceBank", {}, 0, d, 425984); }
    void saveBulkData (int command, const uint8_t* d, size_t size) override
    {
        add ("saveBulkData", {}, command, d, size);
    }
    void showInfo (const uint8_t* d) override { add ("showInfo", {}, 0, d, 256); }
    void setSynthFirmwareVersion (uint32_t version) override { add ("setSynthFirmwareVersion", {}, (int) version); }

    /** Calls of that name, in order. */
    std::vector<Call> named (const juce::String& what) const
    {
        std::vector<Call> result;
        for (const auto& c : calls)
            if (c.what == what)
                result.push_back (c);
        return result;
    }

private:
    /* A null pointer records empty data; otherwise size bytes are copied, so the Call stays
       readable after the processor reuses its buffer. */
    void add (const juce::String& what, const juce::String& text = {}, int kind = 0, const uint8_t* d = nullptr,
              size_t size = 0)
    {
        calls.push_back (
            { what, text, kind, d != nullptr ? std::vector<uint8_t> (d, d + size) : std::vector<uint8_t>() });
    }
};
