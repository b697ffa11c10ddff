/*
 * Test helpers that run the velmira executable as a child process and return its exit status and
 * captured output. TempDir creates a unique scratch folder, and its destructor deletes it.
 * runVelmiraAt uses one TempDir to hold the child's stdout and stderr files. runGame uses another
 * as the child's home, runtime folder, data folder and working folder, and as the place for the
 * --input script. writeSolidPng and readPng move PNG images between files and CSurface through
 * CPng.
 */
#include "run_velmira.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "render/png_image.h"

namespace velmira::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "velmira-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so each TempDir object
    // gets its own fresh path.
    path_ = ::mkdtemp(tmpl.data());
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner rights are added back to the folder first so that remove_all can still delete it if a
    // test took those rights away. The error_code overloads keep any failure from throwing out of
    // the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& relative, const std::string& bytes) const {
    const fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

bool TempDir::exists(const std::string& relative) const {
    return fs::exists(fs::path(path_) / relative);
}

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

RunResult runVelmira(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const std::string& cwd) {
    return runVelmiraAt(VELMIRA_BINARY, args, env, cwd);
}

RunResult runVelmiraAt(const std::string& binary, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& cwd) {
    TempDir io;
    const std::string outPath = io.path() + "/out", errPath = io.path() + "/err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // In the child, exit code 126 marks a failure to set up the working folder or the stream
        // redirections. Exit code 127 below marks a failed execv.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        if (!std::freopen(outPath.c_str(), "wb", stdout) ||
            !std::freopen(errPath.c_str(), "wb", stderr) || !std::freopen("/dev/null", "rb", stdin))
            ::_exit(126);
        for (const auto& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    RunResult r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit yields the child's own exit code. A death by signal yields 128 plus the signal
    // number, so signal 9 becomes 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Both files are read here, before io goes out of scope and deletes them together with its
    // folder.
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    return r;
}

void writeSolidPng(const TempDir& dir, const std::string& relative, int width, int height,
                   std::uint32_t argb) {
    CSurface image;
    // create and save report failure with a true value. Either failure ends the function without
    // writing any file.
    if (image.create(width, height, kSurfaceFormatAlpha, false)) return;
    image.lock();
    image.fill(argb);
    CPng png;
    COutputBuffer out(1024);
    if (png.save(image, out, 6)) return;
    dir.write(relative, std::string(reinterpret_cast<const char*>(out.data()), out.size()));
}

bool readPng(const std::string& path, CSurface& image) {
    const std::string bytes = slurp(path);
    CPng png;
    return png.decode(image, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

RunResult runGame(const TempDir& game, const std::vector<std::string>& options,
                  const std::string& input) {
    TempDir home;
    std::vector<std::string> args = {"--headless", "--dump-vars", "-"};
    if (!input.empty()) {
        home.write("input.txt", input);
        args.insert(args.end(), {"--input", home.path() + "/input.txt"});
    }
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(game.path());
    return runVelmira(args,
                      {"XDG_RUNTIME_DIR=" + home.path(), "XDG_DATA_HOME=" + home.path() + "/data",
                       "HOME=" + home.path()},
                      home.path());
}

}  // namespace velmira::test
