// The saver's own sounds, synthesised: an ambient hum that loops without a seam, six
// landing ticks, six leaving whooshes (the last also closes the console start; the first
// tick opens its beam) and the setup window's click and confirmation. Integer noise and
// fixed formulas make the same bytes on every run.
#pragma once
#include <vector>

#include "tools/assets.h"

namespace assets {

// Adds sounds/*.wav and sounds.rc (WAV 2000-2006, 2011-2016; WAVE 2021, 2023).
void generateSounds(std::vector<File>& out);

// A 16-bit mono PCM WAV file of the given samples (-1 .. +1, clipped).
std::vector<unsigned char> wavFile(const std::vector<float>& samples, int rate);

}  // namespace assets
