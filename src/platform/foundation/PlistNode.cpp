/*
 * Screens raw property-list bytes before libplist parses them, and reads libplist scalar nodes
 * into Value. plistBytesAreReadable chooses a checker by the "bplist00" header. Binary lists go
 * through BinaryPlistCheck, which validates the trailer and offset table, scans every object for
 * NUL string units and records container references, then measures nesting from the top object.
 * Anything else is scanned as XML text. The other helpers iterate arrays, turn bytes that are not
 * valid UTF-8 into UTF-8 by reading each byte as Latin-1, and read strings, numbers, booleans and
 * data.
 */
#include "platform/foundation/PlistNode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Strings.h"

namespace ns {

namespace {

// XML text: no NUL byte anywhere, and array and dictionary elements nested at most kMaxPlistDepth
// deep. The nesting is counted on the text, so a comment holding tags counts as well; no real list
// comes near the limit.
bool xmlPlistIsReadable(std::string_view text) {
    // A NUL anywhere refuses the text, which covers keys and strings alike.
    if (text.find('\0') != std::string_view::npos) {
        return false;
    }
    auto tagNamed = [&](std::size_t at, std::string_view name) {
        if (text.compare(at, name.size(), name) != 0) {
            return false;
        }
        const std::size_t after = at + name.size();
        // The name must be followed by '>', '/' or whitespace, so "<dictx>" is not taken for
        // "<dict". A name at the very end of the text does not count.
        return after < text.size() && (text[after] == '>' || text[after] == '/' || text[after] == ' ' ||
                                       text[after] == '\t' || text[after] == '\n' || text[after] == '\r');
    };
    int depth = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (tagNamed(at + 1, "array") || tagNamed(at + 1, "dict")) {
            const std::size_t end = text.find('>', at);
            if (end == std::string_view::npos) {
                return true;  // unfinished: libplist refuses it
            }
            // A self-closing "<dict/>" opens nothing. Every other opening tag adds one, so the
            // (kMaxPlistDepth+1)th open container in a row refuses the text.
            if (text[end - 1] != '/' && ++depth > kMaxPlistDepth) {
                return false;
            }
        } else if (tagNamed(at + 1, "/array") || tagNamed(at + 1, "/dict")) {
            // Stray closing tags never take the depth below zero, so they cannot make room for
            // extra openings later.
            depth = std::max(0, depth - 1);
        }
    }
    return true;
}

// A binary list ("bplist00"): every object of the offset table is looked at. Strings (ASCII, UTF-8
// and UTF-16) must hold no NUL unit; arrays, sets and dictionaries give the references along which
// the depth is measured from the top object.
class BinaryPlistCheck {
public:
    explicit BinaryPlistCheck(std::string_view bytes) : m_bytes(bytes) {}

    bool readable() {
        constexpr std::size_t kHeader = 8;
        constexpr std::size_t kTrailer = 32;
        // The bytes must hold at least the 8-byte header and the 32-byte trailer.
        if (m_bytes.size() < kHeader + kTrailer) {
            return false;
        }
        const std::size_t trailer = m_bytes.size() - kTrailer;
        // In the trailer, byte 6 is the offset-table entry size and byte 7 the reference size.
        // Then come three 8-byte big-endian fields: object count, top object index and
        // offset-table start.
        const unsigned offsetSize = byte(trailer + 6);
        m_refSize = byte(trailer + 7);
        const std::uint64_t count = bigEndian(trailer + 8, 8);
        const std::uint64_t top = bigEndian(trailer + 16, 8);
        const std::uint64_t table = bigEndian(trailer + 24, 8);
        // table >= trailer is tested before the division, so trailer - table cannot wrap. Dividing
        // instead of multiplying keeps a huge count from overflowing while it is held to the room
        // before the trailer.
        if (offsetSize < 1 || offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || count == 0 ||
            top >= count || table < kHeader || table >= trailer || count > (trailer - table) / offsetSize) {
            return false;
        }
        m_references.resize(count);
        m_container.resize(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            // Each offset must point between the header and the table. The count bound above keeps
            // every table entry read here before the trailer.
            const std::uint64_t offset = bigEndian(table + i * offsetSize, offsetSize);
            if (offset < kHeader || offset >= table || !readObject(i, offset)) {
                return false;
            }
        }
        // The references are complete only after every object was read, so the depth walk comes
        // last.
        return depthFrom(top) <= kMaxPlistDepth;
    }

private:
    unsigned byte(std::uint64_t at) const { return static_cast<unsigned char>(m_bytes[at]); }

    std::uint64_t bigEndian(std::uint64_t at, std::uint64_t size) const {
        std::uint64_t value = 0;
        for (std::uint64_t k = 0; k < size; ++k) {
            // Reads `size` bytes, most significant first. Every caller keeps size at 8 or less, so
            // nothing is shifted out.
            value = value << 8 | byte(at + k);
        }
        return value;
    }

    bool fits(std::uint64_t at, std::uint64_t size) const {
        // Written so that at + size cannot overflow. For example, at 10 in 12 bytes fits size 2
        // but not size 3.
        return at <= m_bytes.size() && size <= m_bytes.size() - at;
    }

    // The element count of the object whose marker is at `at`, and where its contents start.
    bool countOf(std::uint64_t at, std::uint64_t& count, std::uint64_t& contents) const {
        count = byte(at) & 0x0F;
        contents = at + 1;
        // A low nibble below 0xF is the count itself. 0xF means an integer object follows whose
        // low nibble is the log2 of its byte width: 0x11 followed by 0x01 0x00 gives count 256.
        if (count != 0x0F) {
            return true;
        }
        if (!fits(contents, 1) || (byte(contents) & 0xF0) != 0x10) {
            return false;
        }
        const std::uint64_t size = std::uint64_t{1} << (byte(contents) & 0x0F);
        // Widths 1, 2, 4 and 8 pass; a nibble of 4 or more would mean 16 bytes or more and is
        // refused.
        if (size > 8 || !fits(contents + 1, size)) {
            return false;
        }
        count = bigEndian(contents + 1, size);
        contents += 1 + size;
        return true;
    }

    bool readObject(std::uint64_t object, std::uint64_t at) {
        const unsigned type = byte(at) >> 4;
        std::uint64_t count = 0;
        std::uint64_t contents = 0;
        switch (type) {
            case 0x5:  // ASCII
            case 0x7:  // UTF-8
                // ASCII and UTF-8 counts are in bytes.
                return countOf(at, count, contents) && fits(contents, count) &&
                       m_bytes.substr(contents, count).find('\0') == std::string_view::npos;
            case 0x6:  // UTF-16, big-endian units
                // count > m_bytes.size() is tested first, so count * 2 cannot overflow. UTF-16
                // counts two-byte units, and a unit of two zero bytes is a NUL.
                if (!countOf(at, count, contents) || count > m_bytes.size() || !fits(contents, count * 2)) {
                    return false;
                }
                for (std::uint64_t k = 0; k < count; ++k) {
                    if (byte(contents + 2 * k) == 0 && byte(contents + 2 * k + 1) == 0) {
                        return false;
                    }
                }
                return true;
            case 0xA:    // array
            case 0xC:    // set
            case 0xD: {  // dictionary: the keys' references, then the values'
                if (!countOf(at, count, contents) || count > m_bytes.size()) {
                    return false;
                }
                // A dictionary holds count key references followed by count value references, so
                // it has twice as many references.
                const std::uint64_t refs = type == 0xD ? count * 2 : count;
                if (!fits(contents, refs * m_refSize)) {
                    return false;
                }
                // m_container drives the depth count: only arrays, sets and dictionaries add a
                // level.
                m_container[object] = true;
                std::vector<std::uint64_t>& references = m_references[object];
                references.reserve(refs);
                for (std::uint64_t k = 0; k < refs; ++k) {
                    const std::uint64_t ref = bigEndian(contents + k * m_refSize, m_refSize);
                    // A reference must name an entry of the offset table. m_references was sized
                    // to count before any object was read.
                    if (ref >= m_references.size()) {
                        return false;
                    }
                    references.push_back(ref);
                }
                return true;
            }
            // Any other type has no string units or references to check, and passes.
            default:
                return true;
        }
    }

    // The number of nested containers on the longest path down from `top`, walked without
    // recursion (the file decides how deep it goes) and given up past the limit. A reference cycle
    // counts as too deep.
    int depthFrom(std::uint64_t top) {
        // Each depth[] entry is kUnknown before a visit, kOnPath while its object is on the walk's
        // stack, and the finished depth afterwards.
        constexpr int kUnknown = -2;
        constexpr int kOnPath = -1;
        constexpr int kTooDeep = kMaxPlistDepth + 1;
        std::vector<int> depth(m_references.size(), kUnknown);
        // Each stack entry pairs an object with the index of its next child to visit.
        std::vector<std::pair<std::uint64_t, std::size_t>> path{{top, 0}};
        depth[top] = kOnPath;
        while (!path.empty()) {
            const std::uint64_t object = path.back().first;
            const std::vector<std::uint64_t>& children = m_references[object];
            if (path.back().second < children.size()) {
                const std::uint64_t child = children[path.back().second++];
                // Meeting an object that is still on the stack means a cycle.
                if (depth[child] == kOnPath) {
                    return kTooDeep;
                }
                // A finished child is not walked again, so a shared subtree is visited once.
                if (depth[child] == kUnknown) {
                    // Every object on the path is a container: only containers have children.
                    if (m_container[child] && static_cast<int>(path.size()) >= kMaxPlistDepth) {
                        return kTooDeep;
                    }
                    depth[child] = kOnPath;
                    path.emplace_back(child, 0);
                }
                continue;
            }
            // All children are finished at this point. A scalar child counts 0, so an array of
            // scalars has depth 1 and a dictionary holding that array has depth 2.
            int deepest = 0;
            for (const std::uint64_t child : children) {
                deepest = std::max(deepest, depth[child]);
            }
            depth[object] = m_container[object] ? deepest + 1 : 0;
            path.pop_back();
        }
        // A top object that is not a container has depth 0.
        return depth[top];
    }

    std::string_view m_bytes;
    unsigned m_refSize = 1;
    std::vector<std::vector<std::uint64_t>> m_references;
    std::vector<bool> m_container;
};

}  // namespace

bool plistBytesAreReadable(std::string_view bytes) {
    // Anything without the binary header, including empty input, is checked as XML.
    if (bytes.starts_with("bplist00")) {
        return BinaryPlistCheck(bytes).readable();
    }
    return xmlPlistIsReadable(bytes);
}

PlistArrayItems::PlistArrayItems(plist_t array) : m_array(array) {
    // The iterator is made once and freed by the destructor. next() passes on each item libplist
    // returns, and the null it returns after the last item ends the loop in fromNode.
    plist_array_new_iter(m_array, &m_iter);
}

PlistArrayItems::~PlistArrayItems() {
    std::free(m_iter);
}

plist_t PlistArrayItems::next() {
    plist_t item = nullptr;
    plist_array_next_item(m_array, m_iter, &item);
    return item;
}

std::string plistText(std::string_view bytes) {
    // Valid UTF-8 is returned unchanged.
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto unit = static_cast<unsigned char>(c);
        // Otherwise each byte is taken as a Latin-1 code point: below 0x80 it stays as is, and
        // above it becomes two UTF-8 bytes, for example 0xE9 becomes 0xC3 0xA9. That is why twice
        // the size is reserved.
        if (unit < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | unit >> 6);
            text += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return text;
}

std::optional<std::string> plistStringValue(plist_t node) {
    if (plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    // A string node without text reads as the empty string.
    if (text == nullptr) {
        return std::string();
    }
    // The length, not the end of the C string, bounds the text, so an embedded NUL is found and
    // refused.
    if (std::memchr(text, '\0', length) != nullptr) {
        return std::nullopt;
    }
    return plistText(std::string_view(text, length));
}

std::optional<Value> plistScalarValue(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            std::uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // libplist keeps signed integers in the same 64 bits.
            return Value(static_cast<std::int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            std::optional<std::string> text = plistStringValue(node);
            if (!text) {
                return std::nullopt;
            }
            return Value(std::move(*text));
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            std::uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            Value v =
                Value::data(std::string_view(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0));
            std::free(bytes);
            return v;
        }
        default:
            // Any other type gives nothing. fromNode handles dates, UIDs and containers itself.
            return std::nullopt;
    }
}

}  // namespace ns
