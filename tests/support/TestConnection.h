#pragma once

#include "MIDIConnection.h"

#include <atomic>

/** A MIDIConnection with its protected parts opened up for tests. Its thread is not started unless a
    test starts it; run() does nothing until a test gives it a body. */
class TestConnection : public MIDIConnection
{
public:
    using MIDIConnection::MIDIConnection;
    ~TestConnection() override { stopThread (10000); }

    using MIDIConnection::dawInFifo;
    using MIDIConnection::duvraInFifo;
    using MIDIConnection::forEachOpenOutput;
    using MIDIConnection::takeQueuedBeforeLoss;

    std::function<void (TestConnection&)> body;
    std::atomic<int> listChanges{ 0 };

    void run() override
    {
        if (body)
            body (*this);
    }

    juce::StringArray namesOf (bool isInput, bool isDuvra) const
    {
        juce::StringArray names;
        for (int row = 0;; ++row)
        {
            const auto entry = getDeviceEntry (row, isInput, isDuvra);
            if (entry == nullptr)
                return names;
            names.add (entry->name);
        }
    }

protected:
    void deviceListChanged() override { ++listChanges; }
};
