#pragma once

#include "UserDialogs.h"

#include <deque>
#include <functional>
#include <vector>

/** Answers boxes and choosers from a script and records every one shown. */
class ScriptedDialogs : public UserDialogs
{
public:
    struct Shown
    {
        juce::String kind, title, message;
        FileRequest file{}; // what a chooser was asked to show
    };

    std::vector<Shown> shown;
    std::deque<bool> okAnswers;         // askOkCancel answers in order; true when empty
    std::deque<juce::File> fileAnswers; // chooser answers in order; cancelled when empty

    /** Runs while each box or chooser is shown, after it was recorded: what happens meanwhile, as the
        program's timer may run during a modal dialog (a status request posted, a bank handed over). */
    std::function<void (const Shown&)> whileShown;

    void showWarning (const juce::String& title, const juce::String& message, const juce::String&) override
    {
        record ({ "warning", title, message });
    }

    bool askOkCancel (const juce::String& title, const juce::String& message, const juce::String&,
                      const juce::String&) override
    {
        record ({ "okCancel", title, message });
        if (okAnswers.empty())
            return true;
        const bool answer = okAnswers.front();
        okAnswers.pop_front();
        return answer;
    }

    juce::File chooseFileToOpen (const FileRequest& request) override
    {
        record ({ "open", request.title, request.instructions, request });
        return nextFile();
    }

    juce::File chooseFileToSave (const FileRequest& request) override
    {
        record ({ "save", request.title, request.instructions, request });
        return nextFile();
    }

private:
    void record (Shown box)
    {
        shown.push_back (std::move (box));
        if (whileShown)
            whileShown (shown.back());
    }

    juce::File nextFile()
    {
        if (fileAnswers.empty())
            return {};
        auto f = fileAnswers.front();
        fileAnswers.pop_front();
        return f;
    }
};
