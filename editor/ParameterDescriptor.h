#pragma once

#include <cstdint>
#include <juce_gui_basics/juce_gui_basics.h>

/** One editable synthesizer value of a panel control: which parameter it is (NRPN section and
    sub-parameter code), its range, default and coarse step, its value and the value's two 7-bit NRPN
    data bytes, and the one widget that shows it. Message thread only. */
class ParameterDescriptor
{
public:
    static constexpr int numSlots = 6;
    static constexpr int slotMain = 0, slotSecond = 1, slotThird = 2, slotFirstCombo = 3, slotToggle = 4,
                         slotSecondCombo = 5;

    /** The section of a shared control that follows the page shown, until its owner readdresses it. */
    static constexpr int pageShown = -1;
    static constexpr int globalSection = 0;

    /** The sub-parameter codes this class treats apart. */
    static constexpr int mainValueCode = 1;
    static constexpr int firstOptionCode = 64;
    static constexpr int noteTrackingCode = 65;
    static constexpr int egChoiceCode = 70;

    /** The EG choice a page using its own EG is stored with; 0..3 are the global EGs. */
    static constexpr int32_t pageOwnEgChoice = 255;

    /** The control whose first list chooses a clock division instead of a free rate. */
    static constexpr int lfoxFrequencyControl = 46;

    static constexpr int rawOffset = 8192;

    explicit ParameterDescriptor (int slotIndex = 0) noexcept;

    /** Stores the address and name and derives range, default, raw flag and coarse step from them. */
    void setup (int controlId, int section, int subParameter, const juce::String& name);

    /** Binds the widget that shows the value. A toggle's range is 0..4; a list's 0..(items - 1), so a list
        is bound once it is filled. */
    void attachButton (juce::Button& button);
    void attachComboBox (juce::ComboBox& comboBox);
    void attachSlider (juce::Slider& slider);

    /** Limits the value to the range, shows it in the bound widget without notification, stores and
        encodes it. A list shows a value it cannot name as that number with no item chosen, and keeps it,
        rather than pretending it is the last item. */
    void setValue (int32_t newValue);

    /** Limits, stores and encodes the value; touches no widget. */
    void setValueQuietly (int32_t newValue) noexcept;

    void resetToDefault() { setValue (defaultValue); }

    int32_t getCoarseStep (bool coarse) const noexcept { return coarse ? coarseStep : 1; }

    /** Section, sub-parameter and the two data bytes, each as its low byte: a ParameterChange. */
    void getMessageBytes (uint8_t* fourBytes) const noexcept;

    /** True when all four message bytes are 7-bit: only such a change may go to the synthesizer. */
    bool hasSendableMessage() const noexcept;

    /** The name of the current value: the text its list shows, else the vocabulary's name for it. */
    juce::String getOptionText() const;

    /** The value as a reader wants it: a percentage, cents, Hz, a time, an option name... */
    juce::String getValueText() const;

    /** The option text of any address and value: the list's text when one is given, else the
        vocabulary's name. Defined for every int32. */
    static juce::String optionTextFor (int32_t section, int32_t subParameter, int32_t value,
                                       const juce::ComboBox* list = nullptr);

    /** The value text of any address and value, with the list that names options. Defined for every
        int32. */
    static juce::String valueTextFor (int32_t section, int32_t subParameter, int32_t value,
                                      const juce::ComboBox* list = nullptr);

    //==============================================================================
    int32_t getDefaultValue() const noexcept { return defaultValue; }
    int32_t getCoarseStepField() const noexcept { return coarseStep; }
    const juce::String& getName() const noexcept { return name; }
    juce::Button* getButton() const noexcept { return button; }
    juce::ComboBox* getComboBox() const noexcept { return comboBox; }
    juce::Slider* getSlider() const noexcept { return slider; }
    int32_t getSlotIndex() const noexcept { return slotIndex; }
    int32_t getControlId() const noexcept { return controlId; }
    int32_t getValue() const noexcept { return value; }
    bool isRaw() const noexcept { return raw; }
    int32_t getMaxValue() const noexcept { return maxValue; }
    int32_t getMinValue() const noexcept { return minValue; }
    uint8_t getValueMsb() const noexcept { return valueMsb; }
    uint8_t getValueLsb() const noexcept { return valueLsb; }
    int32_t getSection() const noexcept { return section; }
    int32_t getSubParameter() const noexcept { return subParameter; }
    bool hasFixedAddress() const noexcept { return fixedAddress; }

    void setSection (int32_t newSection) noexcept { section = newSection; }
    void setSubParameter (int32_t newCode) noexcept { subParameter = newCode; }
    void setFixedAddress (bool isFixed) noexcept { fixedAddress = isFixed; }

private:
    bool isClockDivisionList() const noexcept;
    bool isEgChoiceList() const noexcept;
    void showInWidget (int32_t requested, int32_t limited);
    void store (int32_t newValue) noexcept;

    int32_t defaultValue = 0;
    int32_t coarseStep = 0;
    juce::String name;
    juce::Button* button = nullptr;
    juce::ComboBox* comboBox = nullptr;
    juce::Slider* slider = nullptr;
    int32_t slotIndex = 0;
    int32_t controlId = 0;
    int32_t value = 0;
    bool raw = false;
    int32_t maxValue = 4095;
    int32_t minValue = 0;
    uint8_t valueMsb = 0;
    uint8_t valueLsb = 0;
    bool sendableValue = true;
    int32_t section = 0;
    int32_t subParameter = 0;
    bool fixedAddress = false;

    JUCE_DECLARE_NON_COPYABLE (ParameterDescriptor)
};

/** Shortens the name in place to its first 16 characters and writes it into a 17-byte field: bytes 0 to
    15 spaces, then the name as UTF-8 with its terminating zero (never a part of a character). */
void nameToFixedChars (juce::String& name, uint8_t* destination17);
