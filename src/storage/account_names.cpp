#include "storage/account_names.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/uversion.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace korvane {

namespace {

std::u16string to_utf16(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                         nullptr, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

std::string to_utf8(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                       nullptr, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

std::u16string nfc16(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) throw std::runtime_error("the Unicode normaliser is not available");
    const auto length = static_cast<int32_t>(text.size());
    int32_t needed = unorm2_normalize(nfc, text.data(), length, nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text;
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(nfc, text.data(), length, out.data(), needed, &status);
    if (U_FAILURE(status)) return text;
    return out;
}

std::u16string folded16(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(text.size());
    const int32_t needed = u_strFoldCase(nullptr, 0, text.data(), length, U_FOLD_CASE_DEFAULT, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text;
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strFoldCase(out.data(), needed, text.data(), length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return text;
    return out;
}

struct SpoofCloser {
    void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// Opened once; after it is set up, ICU allows its checks from any thread at once.
const USpoofChecker* spoof_checker() {
    static const std::unique_ptr<USpoofChecker, SpoofCloser> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* made = uspoof_open(&status);
        if (U_FAILURE(status)) throw std::runtime_error("the look-alike check of names is not available");
        return std::unique_ptr<USpoofChecker, SpoofCloser>(made);
    }();
    return checker.get();
}

bool hidden(UChar32 c) {
    if (c == 0x20) return false;
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED:
            return true;
        default:
            break;
    }
    // Hangul fillers, variation selectors, combining grapheme joiner and the like.
    return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

}  // namespace

std::string nfc_name(std::string_view text) { return to_utf8(nfc16(to_utf16(text))); }

bool has_hidden_characters(std::string_view text) {
    const std::u16string u = to_utf16(text);
    const auto length = static_cast<int32_t>(u.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U16_NEXT(u.data(), i, length, c);
        if (hidden(c)) return true;
    }
    return false;
}

std::string name_skeleton(std::string_view text) {
    const std::u16string key = folded16(nfc16(to_utf16(text)));
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(key.size());
    const int32_t needed = uspoof_getSkeleton(spoof_checker(), 0, key.data(), length, nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return to_utf8(key);
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    uspoof_getSkeleton(spoof_checker(), 0, key.data(), length, out.data(), needed, &status);
    if (U_FAILURE(status)) return to_utf8(key);
    // The skeleton may hold upper-case letters again (a look-alike's prototype); fold once more.
    return to_utf8(folded16(out));
}

std::string name_skeleton_version() { return std::string("icu-") + U_ICU_VERSION; }

}  // namespace korvane
