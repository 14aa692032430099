// Starting and stopping the native Linux saver's sound: the samples come from the resources
// compiled into the program and are mixed on an output thread of their own into ALSA's
// default device (44.1 kHz, 16-bit stereo, about 70 ms of buffering at most).
#pragma once
#include <cstdint>

#include "sound/sound.h"

// Loads the samples and opens the device. With sound off nothing is opened; without a
// device, or when it cannot be opened, everything stays silent and the saver runs on.
void initSound(SoundResourceReader read);

// Stops the output thread and closes the device, waiting at most about 100 ms; a device
// that does not answer in that time is left to the process exit.
void shutdownSound();

enum class SoundDeviceState { Off, None, Open };
SoundDeviceState soundDeviceState();

// Periods handed to the device, and the times it ran dry (a gap the listener heard).
uint32_t soundBuffersWritten();
uint32_t soundUnderruns();
