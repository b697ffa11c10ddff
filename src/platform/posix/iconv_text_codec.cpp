#include <iconv.h>
#include <uchardet/uchardet.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <memory>

#include "common/charset.h"
#include "platform/text_codec.h"
#include "platform/utf8.h"

namespace velmira {

namespace {

constexpr int kEncodingCount = 5;

const char* iconvName(Encoding e) {
    switch (e) {
        case Encoding::Cp932:
            return "CP932";  // not "SHIFT_JIS": that one rejects the Windows extensions
        case Encoding::EucJpMs:
            return "EUC-JP-MS";
        case Encoding::Iso2022Jp:
            return "ISO-2022-JP";
        case Encoding::Utf16Le:
            return "UTF-16LE";
        case Encoding::Utf8:
            return "UTF-8";
    }
    return "UTF-8";
}

// iconv descriptors carry conversion state, so one descriptor must never be used by two
// threads at once. Each thread keeps its own table, opened lazily and closed at thread exit;
// opening a descriptor costs far more than converting a short string (see bench/charset.cpp).
class CIconvCache {
public:
    ~CIconvCache() {
        for (iconv_t cd : table_) {
            if (cd != invalid()) iconv_close(cd);
        }
    }

    // The descriptor for from → to in its initial shift state, or (iconv_t)-1.
    iconv_t get(Encoding from, Encoding to) {
        iconv_t& cd = table_[index(from) * kEncodingCount + index(to)];
        if (cd == invalid()) {
            cd = iconv_open(iconvName(to), iconvName(from));
            if (cd == invalid()) return cd;
        } else {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        return cd;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    static std::size_t index(Encoding e) { return static_cast<std::size_t>(e); }

    std::array<iconv_t, kEncodingCount* kEncodingCount> table_ = [] {
        std::array<iconv_t, kEncodingCount * kEncodingCount> t{};
        t.fill(invalid());
        return t;
    }();
};

iconv_t descriptor(Encoding from, Encoding to) {
    thread_local CIconvCache cache;
    return cache.get(from, to);
}

// The '?' that stands for an unconvertible character, in the target encoding.
std::string_view questionMark(Encoding to) {
    using namespace std::string_view_literals;
    return to == Encoding::Utf16Le ? "?\0"sv : "?"sv;
}

bool inRange(unsigned char c, unsigned lo, unsigned hi) {
    return c >= lo && c <= hi;
}

// Bytes of the source character at `p` that a lossy conversion replaces by one '?'. Only the
// bytes that really belong to the broken character are taken, so that an ASCII byte after a
// stray lead byte survives.
std::size_t badCharLength(const unsigned char* p, std::size_t left, Encoding from) {
    const unsigned char c = p[0];
    switch (from) {
        case Encoding::Cp932:
            if ((inRange(c, 0x81, 0x9F) || inRange(c, 0xE0, 0xFC)) && left >= 2 &&
                (inRange(p[1], 0x40, 0x7E) || inRange(p[1], 0x80, 0xFC)))
                return 2;
            return 1;
        case Encoding::EucJpMs:
            if (c == 0x8F && left >= 3 && inRange(p[1], 0xA1, 0xFE) && inRange(p[2], 0xA1, 0xFE))
                return 3;
            if ((inRange(c, 0xA1, 0xFE) || c == 0x8E) && left >= 2 && inRange(p[1], 0xA1, 0xFE))
                return 2;
            return 1;
        case Encoding::Utf16Le:
            return left >= 2 ? 2 : 1;
        case Encoding::Utf8: {
            std::size_t want = 1;
            if (inRange(c, 0xC2, 0xDF)) want = 2;
            if (inRange(c, 0xE0, 0xEF)) want = 3;
            if (inRange(c, 0xF0, 0xF4)) want = 4;
            std::size_t n = 1;
            while (n < want && n < left && (p[n] & 0xC0) == 0x80)
                ++n;
            return n;
        }
        case Encoding::Iso2022Jp:
            return 1;
    }
    return 1;
}

// Runs iconv over the whole input, growing the output as needed. With `lossy` unset, the
// first invalid or unrepresentable character fails the conversion.
std::optional<std::string> runIconv(std::string_view in, Encoding from, Encoding to, bool lossy) {
    iconv_t cd = descriptor(from, to);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (!lossy) return std::nullopt;
        return std::string(in.size(), '?');
    }

    std::string out;
    out.resize(in.size() * 2 + 16);
    std::size_t used = 0;
    auto* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    bool flushing = false;

    for (;;) {
        char* dst = out.data() + used;
        std::size_t dstLeft = out.size() - used;
        const std::size_t r = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft)
                                       : iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = static_cast<std::size_t>(dst - out.data());
        if (r != static_cast<std::size_t>(-1)) {
            if (flushing) break;
            flushing = true;  // return a stateful output (ISO-2022-JP) to its initial state
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ: invalid input or a character the target cannot hold; EINVAL: the input
        // ends inside a character.
        if (!lossy) return std::nullopt;
        const bool truncated = errno == EINVAL;
        // Back to the initial shift state before a plain '?' goes out.
        for (;;) {
            dst = out.data() + used;
            dstLeft = out.size() - used;
            if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1)) {
                used = static_cast<std::size_t>(dst - out.data());
                break;
            }
            out.resize(out.size() * 2);
        }
        const std::string_view mark = questionMark(to);
        if (out.size() - used < mark.size()) out.resize(out.size() * 2 + mark.size());
        out.replace(used, mark.size(), mark);
        used += mark.size();
        const std::size_t skip =
            truncated ? srcLeft
                      : badCharLength(reinterpret_cast<const unsigned char*>(src), srcLeft, from);
        src += skip;
        srcLeft -= skip;
        // The decoder may hold a shift state that the skipped bytes would have changed.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
}

// UTF-8 input is checked by our own validator, not by iconv: glibc's decoder lets sequences
// beyond U+10FFFF through when the target is UTF-8 too.
std::optional<std::string> run(std::string_view in, Encoding from, Encoding to, bool lossy) {
    if (from != Encoding::Utf8) return runIconv(in, from, to, lossy);
    if (isValidUtf8(in)) {
        if (to == Encoding::Utf8) return std::string(in);
        return runIconv(in, from, to, lossy);
    }
    if (!lossy) return std::nullopt;
    const std::string cleaned = replaceInvalidUtf8(in);
    if (to == Encoding::Utf8) return cleaned;
    return runIconv(cleaned, from, to, lossy);
}

class CIconvTextCodec : public ITextCodec {
public:
    std::optional<std::string> convert(std::string_view in, Encoding from, Encoding to) override {
        return run(in, from, to, false);
    }

    std::string convertLossy(std::string_view in, Encoding from, Encoding to) override {
        return *run(in, from, to, true);
    }

    std::string detect(std::string_view bytes) override {
        std::unique_ptr<uchardet, decltype(&uchardet_delete)> ud(uchardet_new(), &uchardet_delete);
        if (!ud) return {};
        if (uchardet_handle_data(ud.get(), bytes.data(), bytes.size()) != 0) return {};
        uchardet_data_end(ud.get());
        const char* name = uchardet_get_charset(ud.get());
        return name ? std::string(name) : std::string();
    }
};

std::atomic<ITextCodec*> gCodec{nullptr};

ITextCodec& systemCodec() {
    static const std::unique_ptr<ITextCodec> codec = createSystemTextCodec();
    return *codec;
}

bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

Encoding encodingOfCharset(int charset) {
    switch (charset) {
        case 1:
            return Encoding::EucJpMs;
        case 2:
            return Encoding::Utf8;
        default:
            return Encoding::Cp932;
    }
}

std::unique_ptr<ITextCodec> createSystemTextCodec() {
    return std::make_unique<CIconvTextCodec>();
}

ITextCodec& textCodec() {
    ITextCodec* c = gCodec.load(std::memory_order_acquire);
    return c ? *c : systemCodec();
}

void setTextCodec(ITextCodec* codec) {
    gCodec.store(codec, std::memory_order_release);
}

bool looksLikeUtf8(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
    return equalsAsciiNoCase(textCodec().detect(bytes), "UTF-8");
}

std::optional<std::string> charsetToUtf8(std::string_view in, int charset) {
    const Encoding from = encodingOfCharset(charset);
    if (from == Encoding::Utf8) {
        if (!isValidUtf8(in)) return std::nullopt;
        return std::string(in);
    }
    return textCodec().convert(in, from, Encoding::Utf8);
}

std::optional<std::string> utf8ToCharset(std::string_view in, int charset) {
    const Encoding to = encodingOfCharset(charset);
    if (to == Encoding::Utf8) {
        if (!isValidUtf8(in)) return std::nullopt;
        return std::string(in);
    }
    return textCodec().convert(in, Encoding::Utf8, to);
}

std::string charsetToUtf8Lossy(std::string_view in, int charset) {
    const Encoding from = encodingOfCharset(charset);
    if (from == Encoding::Utf8 && isValidUtf8(in)) return std::string(in);
    return textCodec().convertLossy(in, from, Encoding::Utf8);
}

std::string fixedTextInProcessCharset(std::string_view utf8) {
    const int charset = processCharset();
    if (charset != kCharsetUtf8) {
        if (auto converted = utf8ToCharset(utf8, charset)) return *converted;
    }
    return std::string(utf8);
}

}  // namespace velmira
