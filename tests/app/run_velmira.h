#pragma once

#include <string>
#include <vector>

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

}  // namespace velmira::test
