// Helpers for engine tests of saved games: the body of a save file, and the scenario lines
// that save, load what they saved and save again.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "save/save_container.h"

namespace velmira::test {

// The uncompressed body of a save file (empty when it does not read).
inline std::string saveBodyOf(const std::string& path) {
    CSaveContainer file;
    std::string error;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (decodeSaveContainer(bytes, file, error)) return {};
    return std::string(reinterpret_cast<const char*>(file.body.data()), file.body.size());
}

// Saves to "first.dat", loads it, and saves the loaded game to "second.dat": the two bodies
// are equal when a load brings back everything a save writes.
inline const char* const kSaveLoadSaveLines =
    "[var name=\"g.slot\" data=\"first.dat\"]\n"
    "*top\n"
    "[save file=\"$g.slot\"]\n"
    "[if estimate=\"$g.slot=='first.dat'\"][var name=\"g.slot\" "
    "data=\"load\"][load file=\"first.dat\"][/if]\n"
    "[if estimate=\"$g.slot=='load'\"][var name=\"g.slot\" "
    "data=\"second.dat\"][jump label=\"top\"][/if]\n";

}  // namespace velmira::test
