// The saver's own pictures, drawn from stroke definitions: four glyph sets and their
// low-detail copies, two letter fonts, two sprites, the setup window's strips and close
// button, and the program icon. Everything is computed, so the output is the same bytes
// on every run with the same zlib.
#pragma once
#include <string>
#include <vector>

namespace assets {

// One generated file: its path relative to the resources folder and its bytes.
struct File {
  std::string path;
  std::vector<unsigned char> bytes;
};

// Builds every file (images/*.abm, images/*.bmp, icon.ico, images.rc, icon.rc).
// Returns false with a message when an image cannot be encoded.
bool generate(std::vector<File>& out, std::string& error);

// Contact sheets for looking at the result (binary PPM): the glyph sets as the saver
// shows them (green on black), and the letters, sprites, strips, buttons and icon.
bool contactSheets(std::vector<File>& out, std::string& error);

// The characters that have letter images, in code order.
const char* letterCharacters();

constexpr int kGlyphCount = 55;

}  // namespace assets
