#include "MainComponent.h"

#include "MIDIProcessor.h"
#include "ParameterChange.h"
#include "PatchSetup.h"
#include "SettingsStore.h"

#include <cstring>

namespace
{
/** A row of groups on the panel, in 1/10000 of its width and height. */
struct PanelRow
{
    int firstId;
    int count;
    float originX; // the first group's centre; each next one stepX further right
    float stepX;
    int halfWidth;
    int y;
    int width;
    int height;
};

// In build order. The main parameters stand apart: a grid of seven columns.
constexpr int numMainParameters = PanelControl::numMainParameters;
constexpr int mainColumns = 7;
constexpr int mainColumnWidth = 830;
constexpr int mainRowHeight = 1730;
constexpr float mainFirstRowCentre = 2000.0f;

constexpr PanelRow rows[] = {
    { 39, 6, 6225.0f, 684.75f, 342, 3043, 684, 1686 }, // modulation amounts
    { 45, 6, 6225.0f, 684.75f, 342, 4730, 684, 1686 }, // LFOx and LFO
    { 51, 6, 6225.0f, 684.75f, 342, 6417, 684, 1686 }, // EG
    { 34, 5, 2905.0f, 622.5f, 342, 90, 684, 1686 },    // presets
};

/** The column of a main parameter: ids 30 and 33 each skip one, leaving gaps in the last row. */
constexpr int mainColumnOf (int controlId) noexcept
{
    return controlId - 1 + (controlId >= 30 ? 1 : 0) + (controlId >= 33 ? 1 : 0);
}

int16_t readInt16 (const uint8_t* bytes) noexcept
{
    return (int16_t) (uint16_t) (bytes[0] | (bytes[1] << 8));
}
} // namespace

//==============================================================================
int MainComponent::controlIdAt (int buildIndex) noexcept
{
    if (buildIndex < numMainParameters)
        return buildIndex + 1;
    int index = buildIndex - numMainParameters;
    for (const auto& row : rows)
    {
        if (index < row.count)
            return row.firstId + index;
        index -= row.count;
    }
    return 0;
}

juce::Rectangle<int> MainComponent::relativeBoundsAt (int buildIndex) noexcept
{
    if (buildIndex < numMainParameters)
    {
        const int c = mainColumnOf (buildIndex + 1);
        const int x = mainColumnWidth * (c % mainColumns) - mainColumnWidth / 2;
        const int y =
            (int) ((float) mainRowHeight * (float) (c / mainColumns) + mainFirstRowCentre) - mainRowHeight / 2;
        return { x, y, mainColumnWidth, mainRowHeight };
    }

    int index = buildIndex - numMainParameters;
    for (const auto& row : rows)
    {
        if (index < row.count)
            return { (int) (row.originX + row.stepX * (float) index) - row.halfWidth, row.y, row.width, row.height };
        index -= row.count;
    }
    return {};
}

//==============================================================================
MainComponent::MainComponent (PatchEditorHost& editorHost, juce::LookAndFeel& look) :
    host (editorHost), sharedLook (look)
{
    for (auto* label : { &valueLabel, &nameLabel, &rawValueLabel })
    {
        label->setLookAndFeel (&sharedLook);
        label->setJustificationType (juce::Justification::right);
        addAndMakeVisible (*label);
    }

    buildPanel();

    for (auto* control : panelControls)
        control->applyToChildren (&sharedLook);
}

MainComponent::~MainComponent()
{
    panelControls.clear();
    for (auto* label : { &valueLabel, &nameLabel, &rawValueLabel })
        label->setLookAndFeel (nullptr);
}

void MainComponent::buildPanel()
{
    for (int i = 0; i < PanelControl::numControls; ++i)
        panelControls.add (new PanelControl (*this, controlIdAt (i), relativeBoundsAt (i)));

    activeDescriptor = &panelControls[0]->getDescriptor (ParameterDescriptor::slotMain);
    selectedMainControl = 0;
    if (auto* processor = host.getMidiProcessor())
        processor->requestPanelRefresh();
}

PanelControl* MainComponent::findControl (int controlId) const noexcept
{
    for (auto* control : panelControls)
        if (control->getControlId() == controlId)
            return control;
    return nullptr;
}

//==============================================================================
void MainComponent::selectSection (ParameterDescriptor& descriptor, int controlIndex)
{
    if (descriptor.hasFixedAddress())
    {
        currentSection = descriptor.getSection();
        activeDescriptor = &descriptor;
        if (auto* processor = host.getMidiProcessor())
            processor->requestPanelRefresh();
        for (auto* control : panelControls)
            control->clearModulationSelection();
    }
    selectedMainControl = controlIndex;
}

void MainComponent::updateValueLabels()
{
    if (activeDescriptor == nullptr)
        return;

    valueLabel.setText (activeDescriptor->getValueText(), juce::dontSendNotification);
    rawValueLabel.setText (juce::String (activeDescriptor->getValue()), juce::dontSendNotification);
    nameLabel.setText (activeDescriptor->getName(), juce::dontSendNotification);
}

void MainComponent::resetControlToPreset (ParameterDescriptor& d, bool, bool)
{
    // The groups that follow the page read the page's block and its global LFO and EG: not yet here.
    if (! d.hasFixedAddress() || d.getSubParameter() != ParameterDescriptor::mainValueCode)
        return;

    auto* store = host.getSettingsStore();
    const int block = ParameterSections::blockForSection (d.getSection());
    if (store == nullptr || block == ParameterSections::noBlock)
        return;

    int64_t mainValue = 0;
    {
        const juce::ScopedLock sl (store->getPresetLock());
        const uint8_t* b = store->getActiveStoredPreset() + PatchLayout::blockStart (block);
        mainValue = (int64_t) (int32_t) readUint32 (PatchLayout::blockMainValueOffset, b) +
                    readInt16 (b + PatchLayout::blockOffsetValueByte);
    }

    // The pitch pages keep a scale three times as fine as their knobs.
    if (ParameterSections::isPitchSection (d.getSection()))
        mainValue /= 3;
    d.setValue ((int32_t) juce::jlimit ((int64_t) INT32_MIN, (int64_t) INT32_MAX, mainValue));
}

void MainComponent::sendParameterChange (ParameterDescriptor& d)
{
    // The rest of the addressing of the groups that follow the page (their LFO and EG) is not yet here.
    if (! d.hasFixedAddress())
        d.setSection (currentSection);

    activeDescriptor = &d;

    // A byte above 127 would break the NRPN it travels in and everything the synthesizer reads after it.
    if (! d.hasSendableMessage())
        return;

    uint8_t bytes[4];
    d.getMessageBytes (bytes);
    if (auto* processor = host.getMidiProcessor())
        processor->postRequest (RequestType::queueParameterChange, bytes, (int32_t) sizeof (bytes));
}

//==============================================================================
void MainComponent::resized()
{
    const int innerWidth = juce::jmax (getWidth() - 2 * panelMargin, 0);
    const int innerHeight = juce::jmax (getHeight() - 2 * panelMargin, 0);
    const juce::Rectangle<int> panel (panelMargin, panelMargin, innerWidth, innerHeight);

    for (auto* control : panelControls)
        control->layoutControls (panel);
}

//==============================================================================
// Controller mapping

MainComponent::MappingArea MainComponent::getMappingData() const
{
    MappingArea area{};
    if (auto* store = host.getSettingsStore())
    {
        const juce::ScopedLock sl (store->getPresetLock());
        std::memcpy (area.data(), store->getActiveWorking() + PatchLayout::mappingOffset, area.size());
    }
    return area;
}

int MainComponent::getMappingPage (int entry) const
{
    return getMappingEntryPage (entry, getMappingData().data());
}

int MainComponent::getMappingDestination (int entry) const
{
    return getMappingEntryDestination (entry, getMappingData().data());
}

void MainComponent::setMappingPage (int entry, int page)
{
    writeMapping (entry, page, setMappingEntryPage);
}

void MainComponent::setMappingDestination (int entry, int destination)
{
    writeMapping (entry, destination, setMappingEntryDestination);
}

void MainComponent::writeMapping (int entry, int value, void (*write) (uint8_t*, int, int))
{
    auto* store = host.getSettingsStore();
    if (store == nullptr || entry < 0 || entry >= PatchLayout::numMappingEntries)
        return;

    {
        // The one place where the editor restamps the current patch itself rather than leaving it to the
        // worker's next pass: a "store", a librarian copy or a patch send in between would otherwise take
        // a record that fails its checksum. The same bytes as the worker's restamp, in the same hold.
        uint8_t scratch[PatchLayout::checksummedBytes];
        const juce::ScopedLock sl (store->getPresetLock());
        auto* record = store->getActiveWorking();
        write (record + PatchLayout::mappingOffset, entry, value);
        stampPatchRecord (scratch, record);
    }

    // The worker's pass still updates the preset's modified mark.
    if (auto* processor = host.getMidiProcessor())
        processor->requestPatchCrcUpdate();
}

void MainComponent::refreshMappingRows()
{
    auto* setup = host.getPatchSetup();
    if (setup == nullptr)
        return;

    const auto area = getMappingData();
    for (int entry = 0; entry < PatchLayout::numMappingEntries; ++entry)
        setup->setMappingRow (entry, getMappingEntryPage (entry, area.data()),
                              getMappingEntryDestination (entry, area.data()));
}
