/*
 * Converts text between UTF-8 and GB18030 through ICU, compresses answers as gzip or zlib streams
 * and inflates either, and splits, decodes and encodes the parts of request addresses. GB18030
 * converters are opened per call and closed by a unique_ptr deleter, while the compressors live
 * one per thread and format and are reset for each answer. Encoders and compressors report failure
 * as an empty string; fromGb18030 and gunzip report it as nullopt.
 */
#include "Codec.h"

#include <unicode/ucnv.h>
#include <zlib.h>

#include <memory>

namespace services {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// With `strict`, an illegal or unmappable byte sequence stops the conversion with an error instead
// of being replaced, so the caller can reject the input; a converter that fails to open gives
// nullptr.
Converter openGb18030(bool strict) {
    UErrorCode status = U_ZERO_ERROR;
    Converter conv(ucnv_open("GB18030", &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    if (strict) {
        status = U_ZERO_ERROR;
        ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    return conv;
}

// A compressor per thread and format, reset between answers: setting one up allocates a few
// hundred kilobytes, which cost more than compressing a chapter.
class Compressor {
public:
    // windowBits 15 gives a zlib wrapper and 15 + 16 a gzip wrapper; if setup fails, every
    // compress call returns an empty string and the destructor skips deflateEnd.
    explicit Compressor(int windowBits) {
        m_ready = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8,
                               Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Compressor() {
        if (m_ready) {
            deflateEnd(&m_stream);
        }
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    std::string compress(std::string_view data) {
        // Resetting keeps the state allocated for the previous answer but starts a fresh stream,
        // so answers share no history.
        if (!m_ready || deflateReset(&m_stream) != Z_OK) {
            return {};
        }
        std::string out;
        // deflateBound is the worst case for one Z_FINISH call, and 32 more bytes add room, so
        // deflate must finish in this one call; anything but Z_STREAM_END counts as failure.
        out.resize(deflateBound(&m_stream, static_cast<uLong>(data.size())) + 32);
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        m_stream.avail_in = static_cast<uInt>(data.size());
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data());
        m_stream.avail_out = static_cast<uInt>(out.size());
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END) {
            return {};
        }
        out.resize(m_stream.total_out);
        return out;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string toGb18030(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    // First guess of twice the input plus 16 bytes; when that overflows, ucnv_convert reports the
    // size it needs in n and the conversion runs again into a buffer of exactly that size.
    std::string out(utf8.size() * 2 + 16, '\0');
    int32_t n = ucnv_convert("GB18030", "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                             static_cast<int32_t>(utf8.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(n));
        status = U_ZERO_ERROR;
        n = ucnv_convert("GB18030", "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                         static_cast<int32_t>(utf8.size()), &status);
    }
    // Input that is not UTF-8 fails here and gives an empty string, the same as an empty input.
    if (U_FAILURE(status)) {
        return {};
    }
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> fromGb18030(std::string_view bytes) {
    if (bytes.empty()) {
        return std::string();
    }
    auto conv = openGb18030(true);
    if (!conv) {
        return std::nullopt;
    }
    // Each GB18030 sequence of one, two or four bytes yields at most two UTF-16 units, so one unit
    // per input byte plus one is enough.
    std::u16string utf16(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n =
        ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    utf16.resize(static_cast<size_t>(n));
    // Each UTF-16 unit becomes at most three UTF-8 bytes, and a surrogate pair becomes four bytes
    // for two units, so three bytes per unit plus one suffice.
    std::string out(utf16.size() * 3 + 1, '\0');
    status = U_ZERO_ERROR;
    n = ucnv_convert("UTF-8", "UTF-16LE", out.data(), static_cast<int32_t>(out.size()),
                     reinterpret_cast<const char*>(utf16.data()), static_cast<int32_t>(utf16.size() * 2),
                     &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(n));
    return out;
}

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four; a stray continuation byte or 0xF8 and above gives 0 and fails.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            return false;
        }
        if (len == 2 && c < 0xC2) {
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += len;
    }
    return true;
}

std::string gzipCompress(std::string_view data) {
    // thread_local gives each thread its own compressor, so no locking is needed and the costly
    // setup happens once per thread.
    thread_local Compressor gzip(15 + 16);
    return gzip.compress(data);
}
std::string deflateCompress(std::string_view data) {
    thread_local Compressor deflate(15);
    return deflate.compress(data);
}

std::optional<std::string> gunzip(std::string_view data) {
    z_stream zs{};
    // 15 + 32 lets zlib detect either a gzip or a zlib header, so this also inflates
    // deflateCompress output.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) {
        return std::nullopt;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
        // When inflate cannot progress and all input is used, the stream ended early; the loop
        // stops with rc not Z_STREAM_END, so truncated or empty input gives nullopt.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a '%' followed by two hex digits is decoded; "%zz" or a '%' too close to the end is
        // copied as is. Example: "a%2Fb" gives "a/b".
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexDigit(text[i + 1]);
            int lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string percentEncode(std::string_view bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::optional<std::string> Target::value(std::string_view name) const {
    // Names compare with the stored, still-escaped name; the first matching item wins, so a
    // repeated name returns its first value.
    for (const auto& [k, v] : query) {
        if (k == name) {
            return percentDecode(v);
        }
    }
    return std::nullopt;
}

std::string Target::valueOr(std::string_view name, std::string_view fallback) const {
    auto v = value(name);
    return v ? *v : std::string(fallback);
}

Target splitTarget(std::string_view target) {
    Target t;
    auto q = target.find('?');
    t.path = std::string(target.substr(0, q));
    if (q == std::string_view::npos) {
        return t;
    }
    std::string_view rest = target.substr(q + 1);
    // Example: "/p?a=1&&b" gives path "/p" and items ("a","1") and ("b",""); an empty item between
    // two '&' is skipped, and only the first '=' splits an item.
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view item = rest.substr(0, amp);
        auto eq = item.find('=');
        if (!item.empty()) {
            if (eq == std::string_view::npos) {
                t.query.emplace_back(std::string(item), std::string());
            } else {
                t.query.emplace_back(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
            }
        }
        if (amp == std::string_view::npos) {
            break;
        }
        rest = rest.substr(amp + 1);
    }
    return t;
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace services
