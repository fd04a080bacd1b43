/*
 * Defines each saved setting once: its key in the settings file, its value type, its default, and
 * whether a change must be passed to the MIDI side. Rows are looked up by the enumerator's number,
 * and a compile-time check stops the build if any row is out of place. Adding a setting means
 * appending an enumerator, raising numSettings and appending its row at the same position.
 */
#pragma once

#include <array>

/** The user settings the program keeps between runs. The numbering is internal; the keys are what the
    settings file holds and must never change. */
enum class SettingId
{
    hideNonDuvra,
    forwardSysExToDaw,
    pluginGuiSize,
    windowWidth,
    windowHeight,
    bgColour,
    screenShotColour,
    defaultPath,
    toolTips,
    thruEnabled,
    midiSendRate,
    autoConnectDuvra,
    liveScreenshot,
    autoPageChange,
    presetPatchNumber,
    showOnlyMonitor,
    midiBasicChannel
};

enum class SettingType
{
    boolean,
    integer,
    text
};

struct SettingDefinition
{
    SettingId id;
    const char* key;
    SettingType type;
    int defaultNumber; // bool and int settings
    const char* defaultText;
    bool reachesProcessor; // a change must be passed on to the MIDI side at once
};

// Must match both the enumerator count and the row count. Extra initializers fail to compile, and
// missing ones are zero-filled with id hideNonDuvra, which the order check below rejects.
constexpr int numSettings = 17;

constexpr std::array<SettingDefinition, numSettings> settingDefinitions{ {
    { SettingId::hideNonDuvra, "hideNonDuvra", SettingType::boolean, 1, "", true },
    { SettingId::forwardSysExToDaw, "forwardSysExtoDAW", SettingType::boolean, 0, "", true },
    { SettingId::pluginGuiSize, "pluginGUIsize", SettingType::integer, 3, "", false },
    { SettingId::windowWidth, "windowWidth", SettingType::integer, 800, "", false },
    { SettingId::windowHeight, "windowHeight", SettingType::integer, 600, "", false },
    { SettingId::bgColour, "bgColour", SettingType::text, 0, "dddddd", false },
    { SettingId::screenShotColour, "screenShotColour", SettingType::integer, 0, "", false },
    { SettingId::defaultPath, "defaultPath", SettingType::text, 0, "", false },
    { SettingId::toolTips, "toolTips", SettingType::boolean, 1, "", false },
    { SettingId::thruEnabled, "thruEnabled", SettingType::boolean, 0, "", true },
    { SettingId::midiSendRate, "MIDIsendRate", SettingType::integer, 3, "", true },
    { SettingId::autoConnectDuvra, "autoConnectDuvra", SettingType::boolean, 1, "", true },
    { SettingId::liveScreenshot, "liveScreenshot", SettingType::boolean, 0, "", true },
    { SettingId::autoPageChange, "autoPageChange", SettingType::boolean, 0, "", true },
    { SettingId::presetPatchNumber, "presetPatchNumber", SettingType::integer, 0, "", false },
    { SettingId::showOnlyMonitor, "showOnlyMonitor", SettingType::boolean, 0, "", true },
    { SettingId::midiBasicChannel, "midiBasicChannel", SettingType::integer, 1, "", false },
} };

constexpr bool settingTableIsInIdOrder() noexcept
{
    // Row i must carry the enumerator whose value is i. For example, swapping the windowWidth and
    // windowHeight rows puts id 4 in row 3 and fails the build.
    for (int i = 0; i < numSettings; ++i)
        if (static_cast<int> (settingDefinitions[(size_t) i].id) != i)
            return false;
    return true;
}
static_assert (settingTableIsInIdOrder(), "the table is indexed by SettingId");

/** The definition of a setting; nullptr for a number that names none. */
constexpr const SettingDefinition* findSettingDefinition (SettingId id) noexcept
{
    const auto index = static_cast<int> (id);
    // A value cast from outside the enumeration, such as 17 or -1, falls outside 0..16 and yields
    // nullptr rather than reading past the table.
    return index >= 0 && index < numSettings ? &settingDefinitions[(size_t) index] : nullptr;
}
