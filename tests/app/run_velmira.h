#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/surface.h"

namespace velmira::test {

// A scratch folder, removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Writes `bytes` to path()/relative, creating folders on the way.
    void write(const std::string& relative, const std::string& bytes) const;
    bool exists(const std::string& relative) const;

private:
    std::string path_;
};

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the velmira executable with `args`, extra environment entries ("NAME=value") and
// the working directory `cwd`, and collects its output.
RunResult runVelmira(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const std::string& cwd);
// The same with another copy of the executable (a game shipped beside its own binary).
RunResult runVelmiraAt(const std::string& binary, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& cwd);

// Runs the game folder `game` headless with `--dump-vars -` (the dump is on standard output)
// and `options`, in a fresh home, runtime and data folder. `input` is the --input script.
RunResult runGame(const TempDir& game, const std::vector<std::string>& options,
                  const std::string& input = "");

// Writes a PNG of `width` x `height` pixels of the colour `argb` to dir/relative.
void writeSolidPng(const TempDir& dir, const std::string& relative, int width, int height,
                   std::uint32_t argb);
// Reads the PNG at `path` into `image`; true on failure.
bool readPng(const std::string& path, CSurface& image);

}  // namespace velmira::test
