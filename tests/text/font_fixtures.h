#pragma once

// Fonts for the font tests: an installed Japanese font file found through fontconfig (the
// set-up installs the IPA fonts), a tiny bitmap-only font, and a log that keeps its lines.

#include <fontconfig/fontconfig.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/scenario_log.h"
#include "support/temp_dir.h"

namespace velmira::test {

// The file of the installed face `family` (with Japanese coverage), or "" when fontconfig
// finds none of that family.
inline std::string findInstalledFontFile(const char* family) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string path;
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* matched = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
            std::string_view(reinterpret_cast<const char*>(matched)) == family)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return path;
}

// The IPA Gothic file and its bytes, looked up once.
inline const std::string& installedFontFile() {
    static const std::string path = findInstalledFontFile("IPAGothic");
    return path;
}

inline const std::string& installedFontBytes() {
    static const std::string bytes =
        installedFontFile().empty() ? std::string() : readFile(installedFontFile());
    return bytes;
}

// An 8-pixel font of bitmaps only (no design units), holding "A".
inline std::string bitmapOnlyFont() {
    return "STARTFONT 2.1\n"
           "FONT -velmira-test-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
           "SIZE 8 75 75\n"
           "FONTBOUNDINGBOX 8 8 0 -1\n"
           "STARTPROPERTIES 4\n"
           "FONT_ASCENT 7\n"
           "FONT_DESCENT 1\n"
           "CHARSET_REGISTRY \"ISO10646\"\n"
           "CHARSET_ENCODING \"1\"\n"
           "ENDPROPERTIES\n"
           "CHARS 1\n"
           "STARTCHAR A\n"
           "ENCODING 65\n"
           "SWIDTH 500 0\n"
           "DWIDTH 8 0\n"
           "BBX 8 8 0 -1\n"
           "BITMAP\n18\n24\n42\n7E\n42\n42\n42\n00\n"
           "ENDCHAR\n"
           "ENDFONT\n";
}

class CLogLines : public IScenarioLog {
public:
    void log(int level, std::string_view text) override { lines.emplace_back(level, text); }
    std::vector<std::pair<int, std::string>> lines;
};

}  // namespace velmira::test
