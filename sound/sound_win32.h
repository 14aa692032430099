// Starting and stopping the saver's sound: the samples come from the program's WAV
// resources and are mixed on an output thread of their own into the default wave-out
// device (44.1 kHz, 16-bit stereo, three buffers of about 23 ms).
#pragma once
#include <windows.h>

#include "sound/sound.h"

// Loads the samples and opens the device. Without a device, or when it cannot be opened,
// everything stays silent and the saver runs as before. The window is kept for nothing
// but the caller's record: the output thread needs no window.
void initSound(HWND window);

// The same with the samples read through read instead of the program's resources.
void initSoundWith(SoundResourceReader read);

// Plays a WAV resource of the program (a setup click) through the system, without a
// default sound when it is missing; the wiring hands it to the sound module's ClickPlayer.
void playSoundResource(int id);

// Stops the output thread and closes the device, waiting at most about 100 ms; a device
// that does not answer in that time is left to the process exit.
void shutdownSound();

// What the last initSound found: sound turned off (the device is not even looked for), no
// device (or it refused to open), or the device open and fed by the output thread.
enum class SoundDeviceState { Off, None, Open };
SoundDeviceState soundDeviceState();

// How many buffers the output thread has handed to the device since it was opened; 0
// without a device.
uint32_t soundBuffersWritten();

// How often the output thread found every buffer played (a gap the listener heard) since
// the device was opened; 0 without a device.
uint32_t soundUnderruns();
