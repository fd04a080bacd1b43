/*
 * Builds and destroys the librarian tab, which so far holds nothing.
 */
#include "PatchPatternSequence.h"

PatchPatternSequence::PatchPatternSequence() = default;

PatchPatternSequence::~PatchPatternSequence() = default;
