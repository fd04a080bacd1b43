/*
 * The program's entry point, which JUCE's macro builds around the application class.
 */
#include "DuvraEditApplication.h"

START_JUCE_APPLICATION (DuvraEditApplication)
