/*
 * Converts between UTF-8 and a second encoding, which the code treats as GB18030 for any value
 * other than UTF8. UTF-8 input is only checked and copied; GB18030 goes through a new strict ICU
 * converter on each call, by way of UTF-16. Any failure along the way gives nullopt, never partly
 * converted text.
 */
#include "platform/net/TextEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

#include "platform/foundation/Strings.h"

namespace net {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A GB18030 converter that stops at the first byte sequence it cannot map, instead of putting a
// substitution character in its place: text that does not decode must be reported, not garbled.
Converter openStrictGb18030() {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open("gb18030", &status));
    if (U_FAILURE(status) || !converter) {
        return nullptr;
    }
    // The status carries over, so a failure in either setter is caught by the one check below.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return converter;
}

}  // namespace

std::optional<std::string> decodeText(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::UTF8) {
        if (!ns::isValidUtf8(bytes)) {
            return std::nullopt;
        }
        return std::string(bytes);
    }
    // A new converter per call, closed by Converter on return, so calls share no converter state.
    Converter converter = openStrictGb18030();
    if (!converter) {
        return std::nullopt;
    }
    // GB18030 takes one to four bytes per character, so the UTF-16 text is never longer.
    std::u16string utf16(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(utf16.data()),
                                         static_cast<int32_t>(utf16.size()), bytes.data(),
                                         static_cast<int32_t>(bytes.size()), &status);
    // With the stop callbacks, a byte sequence that cannot be mapped makes this a failure instead
    // of a substitution.
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // The length counts the UTF-16 units written, without any terminator.
    utf16.resize(static_cast<std::size_t>(length));
    return ns::fromUtf16(utf16);
}

std::optional<std::string> encodeText(std::string_view utf8, TextEncoding encoding) {
    // Checked first, so input that is not valid UTF-8 fails for both encodings.
    if (!ns::isValidUtf8(utf8)) {
        return std::nullopt;
    }
    if (encoding == TextEncoding::UTF8) {
        return std::string(utf8);
    }
    Converter converter = openStrictGb18030();
    if (!converter) {
        return std::nullopt;
    }
    const std::u16string utf16 = ns::toUtf16(utf8);
    // Each UTF-16 unit gives at most four GB18030 bytes, so this buffer holds any result.
    std::string out(utf16.size() * 4 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                                           reinterpret_cast<const UChar*>(utf16.data()),
                                           static_cast<int32_t>(utf16.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace net
