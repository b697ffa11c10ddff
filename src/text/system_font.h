#pragma once

#include <memory>
#include <string>

#include "text/font.h"
#include "text/freetype_face.h"
#include "text/system_font_finder.h"

namespace velmira {

// Faces installed on the system, found by the system's font service and drawn with
// FreeType as 8-bit grey bitmaps. A face that is not installed (the Windows faces games
// name, "ＭＳ ゴシック" above all) is served by the face the service picks for it, with
// Japanese coverage; the stand-in is logged once per face name.
class CSystemFont : public CFont {
public:
    // The installed faces are asked of `finder` once, when the first source is made.
    explicit CSystemFont(std::shared_ptr<ISystemFontFinder> finder,
                         int encoding = processCharset());
    ~CSystemFont() override;

    // Names arrive in the source's encoding and are converted to UTF-8 for the service.
    bool open(const std::string& face, int charset, int size, bool bold, bool italic,
              bool monochrome) override;
    // A blank glyph (a space) is as wide as the face's average character, a full-width
    // space twice as wide; other blank characters and characters the face lacks fail.
    bool getGlyph(std::uint16_t code, CGlyphBitmap& glyph) override;

    const std::string& faceName() const { return name_; }
    // The family that serves the face (UTF-8).
    const std::string& family() const { return family_; }
    int ascent() const { return ascent_; }
    int averageCharWidth() const { return averageWidth_; }

    // Forgets the installed faces, the shared faces and the stand-ins already logged, for
    // tests.
    static void forgetFaces();

private:
    // Fills the process-wide set of installed faces the first time a face is opened.
    void listInstalledFaces();
    std::shared_ptr<ISystemFontFinder> finder_;
    std::string name_;
    std::string family_;
    bool bold_ = false;
    bool italic_ = false;
    bool monochrome_ = false;
    bool embolden_ = false;
    bool slant_ = false;
    int ascent_ = 0;
    int averageWidth_ = 0;
    std::shared_ptr<CFreeTypeFace> face_;
};

}  // namespace velmira
