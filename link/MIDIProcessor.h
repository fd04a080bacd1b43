#pragma once

#include "HandOverKind.h"
#include "MIDITransceiver.h"
#include "ProcessorOwner.h"
#include "ReplyDecoder.h"
#include "RequestType.h"
#include "SettingsListener.h"

#include <array>
#include <atomic>
#include <juce_events/juce_events.h>

class SettingsStore;

/** The program's one protocol engine with the synthesizer. Its worker thread drains the MIDI queues,
    carries out the request posted in the one-slot mailbox, decodes replies and polls for screenshots;
    its 40 ms timer on the message thread hands the results to the owner's pages, the status bar and the
    lights, and asks the synthesizer for its status once a second.

    Threads: posts come from any thread; serviceStep() is the worker's (or a test's, with the processor
    built unstarted); timerCallback(), applySettings() and the constructor and destructor belong to the
    message thread. The worker never calls the owner but for its store and the tab shown. requestLock
    guards the mailbox and is never held while anything is sent or another lock is taken. */
class MIDIProcessor : public MIDITransceiver, public SettingsListener, private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 40;
    static constexpr int threadStopTimeoutMs = 2000;
    static constexpr int idleWaitMs = 500;
    static constexpr int refreshPollWaitMs = 10;
    static constexpr uint32_t screenshotIntervalMs = 1000;
    static constexpr uint32_t devicePollIntervalMs = 1000;

    /** A request that awaits its reply stops screenshot polling; after this long without a byte from
        the synthesizer it is given up, so that a lost reply cannot stop polling for good. */
    static constexpr uint32_t replyTimeoutMs = 5000;

    static constexpr int defaultSendRateSetting = 3;
    static constexpr int renameNameBytes = 16;
    static constexpr int screenBufferSize = 4096;

    /** The whole-memory send goes out in chunks of 96 blocks of 4096 bytes, each a transfer of its own,
        with a pause of this many bytes' time between them. */
    static constexpr int bulkChunks = 8;
    static constexpr uint32_t bulkChunkSize = SynthDataLayout::wholeMemorySize / bulkChunks;
    static constexpr int bulkBlocksPerChunk = 96;
    static constexpr uint32_t bulkChunkGapBytes = 10000;

    /** With shouldStart false neither the thread nor the timer runs, and a test drives serviceStep() and
        timerCallback() itself. The owner's store, if any, is told to pass setting changes here. */
    explicit MIDIProcessor (ProcessorOwner* owner, MidiPortSystem& portSystem = MidiPortSystem::getDefault(),
                            MillisecondClock& clockToUse = MillisecondClock::getDefault(), bool shouldStart = true);

    /** Calls stop() before anything the worker, the timer or the inputs use goes away. */
    ~MIDIProcessor() override;

    /** Message thread: starts the timer at 40 ms, then the worker thread at high priority. A class derived
        from this one is built unstarted and calls this at the end of its own constructor, so that the
        worker never runs on a half-built object. */
    void start();

    /** Message thread: stops the worker (waiting at most 2000 ms), then closes every input so that no
        input callback runs any more, then stops the timer. The owner calls it before deleting the
        processor, and a derived class at the start of its destructor, so that nothing calls into an
        object being destroyed; the destructor calls it again, which does nothing more. */
    void stop();

    ProcessorOwner* getOwner() const noexcept { return owner; }

    //==============================================================================
    /** Message thread: copies the routing, connection, screenshot and send-rate settings from the owner's
        store, or the defaults when there is none. */
    void applySettings() override;

    bool isLiveScreenshotOn() const noexcept { return liveScreenshot.load(); }
    bool isAutoPageChangeOn() const noexcept { return autoPageChange.load(); }
    bool isShowOnlyMonitorOn() const noexcept { return showOnlyMonitor.load(); }

    /** The send rate of the setting "MIDIsendRate"; anything outside 1..7 counts as the default 3. */
    static int sendRateForSettingValue (int setting) noexcept;

    //==============================================================================
    /** Queue and refresh types are taken at once (true, even when a full queue dropped the bytes; false
        for bytes that are no whole records or messages); each queue has one writer, so the queue types
        are posted from the message thread only. Every other type fills the mailbox, from any thread:
        refused (false) while a request is pending, for an unknown type, and for data the request cannot
        use; see RequestType. */
    bool postRequest (RequestType type, const uint8_t* data = nullptr, int32_t length = 0);
    bool postRequest (RequestType type, uint8_t byte) { return postRequest (type, &byte, 1); }
    bool postRequest (RequestType type, const ParameterChange& change);

    /** True while the mailbox holds a request; pages test it before posting. */
    bool isRequestPending() const noexcept { return requestPending.load(); }

    /** Any thread: the panel is set from the current patch on a tick soon after. */
    void requestPanelRefresh();

    /** Any thread: the current patch was changed in place; the worker restamps it on its next pass. */
    void requestPatchCrcUpdate();

    /** The last decoded screenshot, 128 x 64 pixels of 4 bits, two to a byte (the low nibble first).
        Read it only on the message thread while the hand-over of a screenshot is being taken (drawScreenshot). */
    const uint8_t* getScreenBuffer() const noexcept { return screenBuffer.data(); }

    //==============================================================================
    /** One pass of the worker; returns the milliseconds to wait before the next. */
    int serviceStep();

    /** Drains the queues, then carries out the pending request while a synthesizer output is open. */
    void processPendingRequest();

    /** The 40 ms tick on the message thread. */
    void timerCallback() override;

    void run() override;

protected:
    /** Worker: writes a change into the current patch and restamps it under the store's lock. */
    void applyParameterChange (const ParameterChange& change) override;

    /** Worker: puts the section's block of the current patch back to its defaults. */
    void resetPatchSection (const ParameterChange& change);

    void deviceListChanged() override;

    /** Worker: the hand-over slot may be filled only while it is free; the kind and data (handOverData,
        or screenBuffer for a screenshot) are written first, then publishHandOver releases them to the
        timer, which takes them and frees the slot. */
    bool isHandOverFree() const noexcept { return ! handOverReady.load (std::memory_order_acquire); }
    void publishHandOver (HandOverKind kind) noexcept;

    SettingsStore* getStore() const;

    //==============================================================================
    ProcessorOwner* const owner;

    juce::CriticalSection requestLock;
    std::atomic<bool> requestPending{ false };
    RequestType requestType = RequestType::none; // under requestLock

    HandOverKind handOverKind = HandOverKind::none; // published by handOverReady
    std::atomic<bool> handOverReady{ false };
    std::array<uint8_t, screenBufferSize> screenBuffer{};

    // The worker's own.
    uint8_t currentProgram = 0;
    bool applyingLocalChanges = false;

    std::atomic<bool> patchCrcStale{ false }, patchChanged{ false };
    std::atomic<bool> panelRefreshRequested{ false }, panelRefreshPending{ false };
    std::atomic<bool> liveScreenshot{ false }, autoPageChange{ false }, showOnlyMonitor{ false };

private:
    //==============================================================================
    // Worker.
    void drainQueue (ByteFifo& fifo, std::vector<uint8_t>& scratch, MessageSource source);
    void drainParameterQueue();
    void reportLostInput (MessageSource source, uint32_t lost);
    void carryOutPendingRequest();
    void perform (RequestType type);
    bool sendRequestCommand (SysExCommand command, uint8_t parameter);
    void sendCurrentPatch();
    void sendWholeMemory();
    void decodeAndPollScreenshots (TabIndex tab);
    void giveUpSilentTransfer();
    bool sendScreenshotRequest();
    bool decodeWaitingReply();

    /** Decodes a complete transfer (replyCommand and the complete receive buffer). Returns false, leaving
        the transfer where it is, while the previous hand-over has not yet been taken; the worker then keeps
        replyReady set and tries again soon. Virtual so that tests can see the transfers the worker
        collected. */
    virtual bool decodeReply (uint8_t command, std::vector<uint8_t>& buffer);

    /** The decoder's way into this processor. */
    class DecoderLink : public ReplyDecoder::Host
    {
    public:
        explicit DecoderLink (MIDIProcessor& p) noexcept : processor (p) {}
        void showReplyStatus (const juce::String& text) override;
        TabIndex getCurrentTab() const override;
        bool storeReceivedPatch (const uint8_t* record) override;
        void requestPanelRefresh() override { processor.requestPanelRefresh(); }
        void postSendCurrentPatch() override;
        uint32_t getLastSentPatchCrc() const override { return processor.lastSentPatchCrc; }
        void endTransfer() override { processor.transferInProgress = false; }
        bool isHandOverFree() const override { return processor.isHandOverFree(); }
        std::vector<uint8_t>& getHandOverData() override { return processor.handOverData; }
        uint8_t* getScreenBuffer() override { return processor.screenBuffer.data(); }
        void publishHandOver (HandOverKind kind) override { processor.publishHandOver (kind); }

    private:
        MIDIProcessor& processor;
    };

    //==============================================================================
    // Timer.
    void showNewStatusTexts();
    void pulseLights();
    void handOverToPages();
    void pollDevicesAndStatus();

    std::vector<uint8_t> parameterScratch, editorScratch, duvraInScratch, dawInScratch, spareScratch;
    std::array<uint8_t, PatchLayout::recordSize> patchCopy{};

    DecoderLink decoderLink{ *this };
    ReplyDecoder decoder{ decoderLink };
    bool replyHeld = false; // a complete transfer waits for the hand-over slot

    bool screenshotRetryPending = false;
    uint32_t lastScreenshotRequestTime = 0;
    int lastPolledTab = -1;
    uint32_t lastSynthActivityTime = 0; // the later of the last request sent and the last input received

    uint32_t lastDevicePoll = 0;
    bool devicesPolled = false;
    bool ticking = false; // between start() and stop()

    SettingsStore* registeredStore = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIProcessor)
};
