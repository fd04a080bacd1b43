#include "Firmware.h"

Firmware::Firmware() = default;

Firmware::~Firmware() = default;
