#pragma once

/** Where a message that the worker hands to the transceiver came from, by the queue it was read from. */
enum class MessageSource : int
{
    daw = 0,   // a DAW or controller input (dawInFifo)
    duvra = 1, // a synthesizer input (duvraInFifo)
    editor = 2 // made by the editor (editorMidiFifo)
};
