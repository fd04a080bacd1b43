#pragma once

/** The tabs in the order they are added; the index of the tab shown, -1 while there is no tab component. */
enum class TabIndex : int
{
    none = -1,
    editPatch = 0,
    editPatchSetup = 1,
    settings = 2,
    librarian = 3,
    firmware = 4
};
