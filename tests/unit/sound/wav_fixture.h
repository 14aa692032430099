// Builds small WAV files in memory for the sound tests, with every header field open to
// damage.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct WavFormat {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  int blockAlign = -1;  // -1: the right value
  int fmtSize = 16;
};

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putTag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

inline std::vector<uint8_t> fmtChunk(const WavFormat& s) {
  std::vector<uint8_t> b;
  putTag(b, "fmt ");
  put32(b, uint32_t(s.fmtSize));
  const uint16_t align = s.blockAlign >= 0 ? uint16_t(s.blockAlign) : uint16_t(s.channels * s.bits / 8);
  std::vector<uint8_t> body;
  put16(body, s.format);
  put16(body, s.channels);
  put32(body, s.rate);
  put32(body, s.rate * align);
  put16(body, align);
  put16(body, s.bits);
  body.resize(size_t(s.fmtSize), 0);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

inline std::vector<uint8_t> chunk(const char* tag, const std::vector<uint8_t>& body, int claimed = -1) {
  std::vector<uint8_t> b;
  putTag(b, tag);
  put32(b, claimed >= 0 ? uint32_t(claimed) : uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
  return b;
}

inline std::vector<uint8_t> riff(std::initializer_list<std::vector<uint8_t>> chunks) {
  std::vector<uint8_t> b;
  putTag(b, "RIFF");
  put32(b, 0);
  putTag(b, "WAVE");
  for (const auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
  const uint32_t size = uint32_t(b.size() - 8);
  memcpy(&b[4], &size, 4);
  return b;
}

// 16-bit samples (interleaved when stereo).
inline std::vector<uint8_t> pcm16(std::initializer_list<int> values) {
  std::vector<uint8_t> b;
  for (int v : values) put16(b, uint16_t(int16_t(v)));
  return b;
}

// A whole 16-bit file of constant value v (-1 .. +1) for frames frames.
inline std::vector<uint8_t> constantWav(float v, int frames, int channels = 1, uint32_t rate = 44100) {
  WavFormat s;
  s.channels = uint16_t(channels);
  s.rate = rate;
  std::vector<uint8_t> data;
  const int16_t x = int16_t(v * 32768.0f > 32767.0f ? 32767 : v * 32768.0f);
  for (int i = 0; i < frames * channels; ++i) put16(data, uint16_t(x));
  return riff({fmtChunk(s), chunk("data", data)});
}

// The program's sound resources, by id, for tests that start the sound; tests replace or
// damage single entries.
inline std::map<int, std::vector<uint8_t>>& soundResources() {
  static std::map<int, std::vector<uint8_t>> resources;
  return resources;
}

// A SoundResourceReader over soundResources().
inline bool readSoundResource(int id, const char* type, const uint8_t** data, size_t* size) {
  auto& resources = soundResources();
  auto it = resources.find(id);
  if (it == resources.end() || std::string(type) != "WAV") return false;
  *data = it->second.data();
  *size = it->second.size();
  return true;
}

// Every sample a distinct constant, so the output tells which one played: ambient 0.5
// stereo, set A slot k 0.01 k, set B slot k 0.1 + 0.01 k.
inline void fillDistinctSoundResources() {
  auto& resources = soundResources();
  resources.clear();
  resources[2000] = constantWav(0.5f, 4410, 2);
  for (int k = 1; k <= 6; ++k) {
    resources[2000 + k] = constantWav(0.01f * k, 4410);
    resources[2010 + k] = constantWav(0.1f + 0.01f * k, 4410, 1, 22050);
  }
}
