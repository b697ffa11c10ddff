#include <fontconfig/fontconfig.h>

#include <mutex>

#include "text/system_font_finder.h"

namespace velmira {

namespace {

// Only the pointer type changes; fontconfig reads the same bytes.
const FcChar8* fcText(const char* s) {
    return reinterpret_cast<const FcChar8*>(s);
}

// fontconfig with a configuration of its own, released with the finder. The configuration
// (reading fontconfig's files and font caches, a noticeable part of start-up) is loaded when
// a system face is first asked for, so games that bring their own fonts never pay for it.
class CFontconfigFinder : public ISystemFontFinder {
public:
    CFontconfigFinder() = default;
    ~CFontconfigFinder() override {
        if (config_) FcConfigDestroy(config_);
    }
    CFontconfigFinder(const CFontconfigFinder&) = delete;
    CFontconfigFinder& operator=(const CFontconfigFinder&) = delete;

    std::vector<std::string> installedFamilies() override {
        std::vector<std::string> names;
        if (!loaded()) return names;
        FcPattern* all = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = FcFontList(config_, all, objects);
        if (fonts) {
            for (int i = 0; i < fonts->nfont; ++i) {
                FcChar8* name = nullptr;
                // Each family value of a face is added at positions 0, 1, …, so one face can add
                // several names and names can repeat across faces.
                for (int n = 0;
                     FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
                    names.emplace_back(reinterpret_cast<const char*>(name));
            }
            FcFontSetDestroy(fonts);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(all);
        return names;
    }

    std::optional<CSystemFontMatch> match(const std::string& family, bool bold, bool italic,
                                          bool substitute) override {
        if (!loaded()) return std::nullopt;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, fcText(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Faces named by games are mostly Japanese Windows faces: a stand-in must have the
        // Japanese characters.
        if (substitute) FcPatternAddString(pattern, FC_LANG, fcText("ja"));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Configuration rules are applied first, then defaults fill whatever is still unset,
        // before matching.
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // fontconfig returns its closest font even for a family that is not installed, so the
        // family reported can differ from the one asked for.
        FcPattern* found = FcFontMatch(config_, pattern, &result);
        FcPatternDestroy(pattern);
        if (!found) return std::nullopt;
        std::optional<CSystemFontMatch> out;
        FcChar8* file = nullptr;
        // These strings point into `found`, so they are copied before it is destroyed; a match
        // without a file gives std::nullopt.
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
            out.emplace();
            out->file = reinterpret_cast<const char*>(file);
            FcChar8* name = nullptr;
            if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch)
                out->family = reinterpret_cast<const char*>(name);
            int index = 0;
            if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
                out->index = index;
        }
        FcPatternDestroy(found);
        return out;
    }

private:
    bool loaded() {
        // call_once makes concurrent first calls load once; the rest wait for it.
        std::call_once(load_, [this] { config_ = FcInitLoadConfigAndFonts(); });
        return config_ != nullptr;
    }

    std::once_flag load_;
    FcConfig* config_ = nullptr;
};

}  // namespace

std::shared_ptr<ISystemFontFinder> systemFontFinder() {
    static std::once_flag once;
    static std::shared_ptr<ISystemFontFinder> finder;
    // The finder is made on the first call and shared by every caller for the life of the process.
    std::call_once(once, [] { finder = std::make_shared<CFontconfigFinder>(); });
    return finder;
}

}  // namespace velmira
