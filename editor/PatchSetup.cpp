#include "PatchSetup.h"

PatchSetup::PatchSetup() = default;

PatchSetup::~PatchSetup() = default;
