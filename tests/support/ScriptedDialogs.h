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

    /** Runs while a chooser is open, as the program's timer may run during a modal dialog. */
    std::function<void()> whileChoosing;

    void showWarning (const juce::String& title, const juce::String& message, const juce::String&) override
    {
        shown.push_back ({ "warning", title, message });
    }

    bool askOkCancel (const juce::String& title, const juce::String& message, const juce::String&,
                      const juce::String&) override
    {
        shown.push_back ({ "okCancel", title, message });
        if (okAnswers.empty())
            return true;
        const bool answer = okAnswers.front();
        okAnswers.pop_front();
        return answer;
    }

    juce::File chooseFileToOpen (const FileRequest& request) override
    {
        shown.push_back ({ "open", request.title, request.instructions, request });
        if (whileChoosing)
            whileChoosing();
        return nextFile();
    }

    juce::File chooseFileToSave (const FileRequest& request) override
    {
        shown.push_back ({ "save", request.title, request.instructions, request });
        if (whileChoosing)
            whileChoosing();
        return nextFile();
    }

private:
    juce::File nextFile()
    {
        if (fileAnswers.empty())
            return {};
        auto f = fileAnswers.front();
        fileAnswers.pop_front();
        return f;
    }
};
