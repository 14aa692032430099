// assetgen: writes the saver's generated images, icon and resource scripts.
//   assetgen <resources-dir>            write every file (stale images and sounds are removed)
//   assetgen <resources-dir> --check    compare with what is there, write nothing
//   assetgen <out-dir> --sheets         contact sheets (PPM) for looking at the result
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tools/assets.h"

namespace {

// Appends the whole file to `out` in 64 KiB chunks without clearing it first. It returns false
// only when the file cannot be opened, and a read error simply ends the loop.
bool readFile(const std::string& path, std::vector<unsigned char>& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return true;
}

// The close result is checked too, because buffered bytes are flushed there, so true means every
// byte reached the file.
bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

// Collects paths such as "images/x.abm" from the images and sounds subdirectories, in the same
// form as File::path, skipping names starting with '.'. A missing directory contributes nothing.
std::set<std::string> listImages(const std::string& dir) {
  std::set<std::string> names;
  for (const char* sub : {"images", "sounds"}) {
    if (DIR* d = opendir((dir + "/" + sub).c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.insert(std::string(sub) + "/" + e->d_name);
      closedir(d);
    }
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: assetgen <resources-dir> [--check | --sheets]\n");
    return 2;
  }
  std::string dir = argv[1];
  // Only argv[2] is examined, and any other value there means a plain write.
  bool check = argc > 2 && strcmp(argv[2], "--check") == 0;
  bool sheets = argc > 2 && strcmp(argv[2], "--sheets") == 0;
  std::vector<assets::File> files;
  std::string error;
  if (!(sheets ? assets::contactSheets(files, error) : assets::generate(files, error))) {
    fprintf(stderr, "assetgen: %s\n", error.c_str());
    return 1;
  }
  // mkdir results are ignored: an existing directory is expected, and a real failure surfaces when
  // writing.
  mkdir(dir.c_str(), 0777);
  if (!sheets) {
    mkdir((dir + "/images").c_str(), 0777);
    mkdir((dir + "/sounds").c_str(), 0777);
  }
  // Every existing file starts out as stale, and the loop below erases each generated path,
  // leaving only files no longer produced.
  std::set<std::string> stale = sheets ? std::set<std::string>() : listImages(dir);
  int differ = 0;
  for (const auto& f : files) {
    stale.erase(f.path);
    std::string path = dir + "/" + f.path;
    if (check) {
      std::vector<unsigned char> have;
      // A missing file counts as differing.
      if (!readFile(path, have) || have != f.bytes) {
        printf("differs: %s\n", f.path.c_str());
        ++differ;
      }
    } else if (!writeFile(path, f.bytes)) {
      fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  for (const auto& s : stale) {
    if (check) {
      printf("not generated: %s\n", s.c_str());
      ++differ;
    } else {
      remove((dir + "/" + s).c_str());
    }
  }
  // One changed image plus one leftover sound gives differ 2 and exit status 1.
  if (check && differ) return 1;
  printf("assetgen: %zu files %s\n", files.size(), check ? "match" : "written");
  return 0;
}
