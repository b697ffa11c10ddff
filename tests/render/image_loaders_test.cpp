/*
 * Tests CImageLoaders, which picks registered loaders for a file name or an open file. Each real
 * loader is wrapped in CSpyLoader, which appends "tag:fileName" to a shared log and then
 * delegates, so each test can check which loaders ran on which file and in what order. CFakeFiles
 * serves the in-memory files and records every name it was asked to open. Registry builds a fresh
 * setup with the PNG, JPEG and PSD loaders in that order. As with every loader call here, a false
 * return means success and a true return means failure.
 */
#include "render/image_loaders.h"

#include <gtest/gtest.h>

#include "common/charset.h"
#include "image_fixtures.h"
#include "render/jpeg_image.h"
#include "render/png_image.h"
#include "render/psd_image.h"

namespace velmira {
namespace {

using test::CFakeFiles;
using test::encodeJpeg;
using test::encodePng;
using test::flatSamples;
using test::PngFixture;

// Wraps a loader and logs which loader saw which file.
class CSpyLoader : public IImageLoader {
public:
    // log_ is held by reference, so the vector must outlive the spy; Registry keeps the log and
    // the spies in the same object.
    CSpyLoader(std::shared_ptr<IImageLoader> inner, std::string tag, std::vector<std::string>& log)
        : inner_(std::move(inner)), tag_(std::move(tag)), log_(log) {}
    void extensions(std::vector<std::string>& out) const override { inner_->extensions(out); }
    bool load(ISurface& surface, CFile& file) override {
        log_.push_back(tag_ + ":" + file.fileName());
        return inner_->load(surface, file);
    }

private:
    std::shared_ptr<IImageLoader> inner_;
    std::string tag_;
    std::vector<std::string>& log_;
};

// Declaration order matters: files and log are constructed before loaders, because loaders
// receives files and the spies added in the constructor point at log.
struct Registry {
    std::shared_ptr<CFakeFiles> files = std::make_shared<CFakeFiles>();
    std::vector<std::string> log;
    CImageLoaders loaders{files};

    Registry() {
        loaders.addLoader(std::make_shared<CSpyLoader>(std::make_shared<CPng>(), "png", log));
        loaders.addLoader(std::make_shared<CSpyLoader>(std::make_shared<CJpg>(), "jpg", log));
        loaders.addLoader(std::make_shared<CSpyLoader>(std::make_shared<CPsdLoader>(), "psd", log));
    }
};

// Function-local statics encode each fixture only once and share it across all tests.
const std::string& pngBytes() {
    // A 2 x 2, colour type 0 (grayscale) 8-bit image, which loads into the mask format.
    static const std::string bytes = encodePng(PngFixture{2, 2, 0, 8, {1, 2, 3, 4}});
    return bytes;
}
const std::string& jpgBytes() {
    static const std::string bytes = encodeJpeg(8, 8, 3, flatSamples(8, 8, {9, 9, 9}));
    return bytes;
}

TEST(CImageLoaders, NameWithoutExtensionTriesEachLoadersExtensionsInOrder) {
    {
        Registry r;
        r.files->add("bg\\room.png", pngBytes());
        r.files->add("bg\\room.jpg", jpgBytes());
        CSurface s;
        // The bare name is opened first and fails; "bg\\room.png" then succeeds, so the search
        // stops there and room.jpg is never opened.
        ASSERT_FALSE(r.loaders.loadByName(s, "bg\\room"));
        EXPECT_EQ(s.format(), kSurfaceFormatMask);  // the grayscale PNG
        EXPECT_EQ(r.files->opened(), (std::vector<std::string>{"bg\\room", "bg\\room.png"}));
    }
    {
        Registry r;
        r.files->add("bg.jpg", jpgBytes());
        CSurface s;
        ASSERT_FALSE(r.loaders.loadByName(s, "bg"));
        EXPECT_EQ(s.format(), kSurfaceFormatOpaque);
        // The open order shows that both of the PNG loader's extensions, "png" and "PNG", are
        // tried before the JPEG loader's.
        EXPECT_EQ(r.files->opened(),
                  (std::vector<std::string>{"bg", "bg.png", "bg.PNG", "bg.jpg"}));
        // Only the jpg spy logs, so a loader is called only for a name that actually opened.
        EXPECT_EQ(r.log, std::vector<std::string>{"jpg:bg.jpg"});
    }
    {
        // A file that opens but fails goes on to the next extension.
        Registry r;
        r.files->add("bg.png", "damaged");
        r.files->add("bg.PNG", pngBytes());
        CSurface s;
        ASSERT_FALSE(r.loaders.loadByName(s, "bg"));
        EXPECT_EQ(r.log, (std::vector<std::string>{"png:bg.png", "png:bg.PNG"}));
    }
}

// Per the log below, the extension chooses which loader runs first, and the others are tried in
// registration order only if it fails.
TEST(CImageLoaders, ExtensionPicksTheFirstLoaderButContentDecides) {
    Registry r;
    r.files->add("a.jpg", jpgBytes());
    r.files->add("lie.jpg", pngBytes());  // a PNG under a JPEG name
    r.files->add("lie.Jpg", pngBytes());  // extensions match case-sensitively
    r.files->add("junk.png", "this is not an image");
    CSurface s;
    ASSERT_FALSE(r.loaders.loadByName(s, "a.jpg"));
    EXPECT_EQ(r.log, std::vector<std::string>{"jpg:a.jpg"});
    r.log.clear();
    // The PNG content fails in the JPEG loader, and the PNG loader then succeeds on the same file.
    ASSERT_FALSE(r.loaders.loadByName(s, "lie.jpg"));
    EXPECT_EQ(r.log, (std::vector<std::string>{"jpg:lie.jpg", "png:lie.jpg"}));
    r.log.clear();
    ASSERT_FALSE(r.loaders.loadByName(s, "lie.Jpg"));
    // "Jpg" matches no loader's extension, so the loaders start in registration order and the PNG
    // loader succeeds first.
    EXPECT_EQ(r.log, std::vector<std::string>{"png:lie.Jpg"});
    r.log.clear();
    EXPECT_TRUE(r.loaders.loadByName(s, "junk.png"));
    // Every loader fails, in registration order, and the call returns true.
    EXPECT_EQ(r.log, (std::vector<std::string>{"png:junk.png", "jpg:junk.png", "psd:junk.png"}));
    EXPECT_TRUE(r.loaders.loadByName(s, "missing"));

    // load() on an open file: every loader, each from the start.
    CMemoryFile f = test::memoryFile(jpgBytes());
    // Starting at offset 5 skips the JPEG start-of-image marker, so success shows the file is read
    // from its beginning.
    f.seek(5, 0);
    EXPECT_FALSE(r.loaders.load(s, f));
}

TEST(CImageLoaders, AddLoaderRefusesEmptyAndDuplicates) {
    CImageLoaders loaders(std::make_shared<CFakeFiles>());
    auto png = std::make_shared<CPng>();
    // A null loader and a second add of the same pointer are both refused, leaving exactly one
    // entry.
    EXPECT_TRUE(loaders.addLoader(nullptr));
    EXPECT_FALSE(loaders.addLoader(png));
    EXPECT_FALSE(loaders.addLoader(png));
    EXPECT_EQ(loaders.loaders().size(), 1u);
}

// The extension comes from the last path component only, and both '\\' and '/' count as
// separators. A dot inside a directory name or a trailing dot gives an empty extension. The
// charset argument lets a double-byte character whose trail byte equals '\\' be kept whole instead
// of being split as a separator.
TEST(CImageLoaders, ExtensionOfTheLastComponent) {
    struct Case {
        const char* name;
        int charset;
        const char* extension;
    };
    const Case cases[] = {
        {"bg\\room.png", kCharsetShiftJis, "png"},
        {"bg.d\\room", kCharsetShiftJis, ""},
        {"a.tar.gz", kCharsetShiftJis, "gz"},
        {"dot.", kCharsetShiftJis, ""},
        {"bg/room.png", kCharsetShiftJis, "png"},
        // 0x95 0x5C is one Shift_JIS character whose second byte looks like a backslash.
        {"a.b\x95\x5C"
         "c",
         kCharsetShiftJis,
         "b\x95\x5C"
         "c"},
        {"\x95\x5C.jpg", kCharsetShiftJis, "jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imageNameExtension(c.name, c.charset), c.extension) << c.name;
}

}  // namespace
}  // namespace velmira
