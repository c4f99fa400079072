#include "storage/account_names.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <memory>
#include <optional>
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

// NFKC: full-width letters and digits, ligatures, superscripts and other compatibility
// forms become the plain characters they stand for.
std::u16string nfkc16(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
    if (U_FAILURE(status)) throw std::runtime_error("the Unicode normaliser is not available");
    const auto length = static_cast<int32_t>(text.size());
    int32_t needed = unorm2_normalize(nfkc, text.data(), length, nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text;
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(nfkc, text.data(), length, out.data(), needed, &status);
    if (U_FAILURE(status)) return text;
    return out;
}

// Drops the combining marks that composition left on their own (an accent on a digit, a
// second accent on a letter): they hardly change how a name looks. Only marks that may go
// on any script: the vowel signs of Indic scripts are letters of their script's names.
std::u16string without_loose_marks(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U16_NEXT(text.data(), i, length, c);
        UErrorCode status = U_ZERO_ERROR;
        const bool mark = (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
        if (mark && uscript_getScript(c, &status) == USCRIPT_INHERITED && U_SUCCESS(status)) continue;
        out.append(text, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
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

std::vector<UChar32> code_points_of(std::string_view text) {
    const std::u16string u = to_utf16(text);
    const auto length = static_cast<int32_t>(u.size());
    std::vector<UChar32> out;
    out.reserve(u.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U16_NEXT(u.data(), i, length, c);
        out.push_back(c);
    }
    return out;
}

constexpr UChar32 ZWNJ = 0x200C;
constexpr UChar32 ZWJ = 0x200D;
constexpr UChar32 BLACK_FLAG = 0x1F3F4;
constexpr UChar32 CANCEL_TAG = 0xE007F;

bool variation_selector(UChar32 c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }
bool tag_character(UChar32 c) { return c >= 0xE0020 && c <= 0xE007E; }

bool emoji_character(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) || u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER);
}

bool letter_or_mark(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0; }

// Scripts whose spelling needs the zero-width (non-)joiner between letters: Arabic letters
// that must not join, Indic half forms and conjuncts.
bool joining_script(UScriptCode s) {
    switch (s) {
        case USCRIPT_ARABIC:
        case USCRIPT_SYRIAC:
        case USCRIPT_MONGOLIAN:
        case USCRIPT_NKO:
        case USCRIPT_DEVANAGARI:
        case USCRIPT_BENGALI:
        case USCRIPT_GURMUKHI:
        case USCRIPT_GUJARATI:
        case USCRIPT_ORIYA:
        case USCRIPT_TAMIL:
        case USCRIPT_TELUGU:
        case USCRIPT_KANNADA:
        case USCRIPT_MALAYALAM:
        case USCRIPT_SINHALA:
            return true;
        default:
            return false;
    }
}

UScriptCode script_of(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(c, &status);
    return U_FAILURE(status) ? USCRIPT_INVALID_CODE : s;
}

// For each code point of a text for others, whether it is refused. A kept joiner, selector
// or tag is judged by its neighbours, so the whole text is looked at at once.
std::vector<bool> refused_in_text(const std::vector<UChar32>& cps) {
    const std::size_t n = cps.size();
    std::vector<bool> refused(n, false);
    // The last code point that shows something, its index, and the script of the last letter.
    std::optional<std::size_t> base;
    UScriptCode letter_script = USCRIPT_INVALID_CODE;
    bool selector_taken = false;  // the base has its one variation selector
    for (std::size_t i = 0; i < n; ++i) {
        const UChar32 c = cps[i];
        const UChar32 next = i + 1 < n ? cps[i + 1] : -1;
        const bool prev_is_base = base && *base + 1 == i;
        const bool after_base_or_selector = base && (*base + 1 == i || (*base + 2 == i && selector_taken));
        if (c == 0x3000) {
            // Japanese and Chinese input types it as the blank between words.
        } else if (variation_selector(c)) {
            refused[i] = !prev_is_base;
            if (!refused[i]) selector_taken = true;
            continue;
        } else if (c == ZWJ && after_base_or_selector && emoji_character(cps[*base]) && next >= 0 && emoji_character(next)) {
            continue;
        } else if ((c == ZWJ || c == ZWNJ) && after_base_or_selector && letter_or_mark(cps[*base]) && next >= 0 &&
                   letter_or_mark(next) && joining_script(letter_script) &&
                   (script_of(next) == letter_script || script_of(next) == USCRIPT_INHERITED)) {
            continue;
        } else if (tag_character(c) || c == CANCEL_TAG) {
            // A subdivision flag: the black flag, tag letters, the cancel tag.
            std::size_t start = i;
            while (start > 0 && tag_character(cps[start - 1])) --start;
            std::size_t end = i;
            while (end < n && tag_character(cps[end])) ++end;
            const bool flag = start > 0 && cps[start - 1] == BLACK_FLAG && end < n && cps[end] == CANCEL_TAG &&
                              end > start && !refused[start - 1];
            refused[i] = !flag;
            if (!refused[i] && c == CANCEL_TAG) {
                base = i;  // a selector or joiner may follow the whole flag
                selector_taken = false;
            }
            continue;
        } else if (hidden(c)) {
            refused[i] = true;
            continue;
        }
        base = i;
        selector_taken = false;
        if (letter_or_mark(c)) {
            const UScriptCode s = script_of(c);
            if (s != USCRIPT_INHERITED && s != USCRIPT_COMMON) letter_script = s;
        } else {
            letter_script = USCRIPT_INVALID_CODE;
        }
    }
    return refused;
}

}  // namespace

bool has_hidden_text_characters(std::string_view text) {
    const std::vector<bool> refused = refused_in_text(code_points_of(text));
    return std::find(refused.begin(), refused.end(), true) != refused.end();
}

std::string visible_text(std::string_view text) {
    const std::vector<UChar32> cps = code_points_of(text);
    const std::vector<bool> refused = refused_in_text(cps);
    std::u16string out;
    out.reserve(cps.size());
    for (std::size_t i = 0; i < cps.size(); ++i) {
        UChar32 c = cps[i];
        if (refused[i]) {
            if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) continue;
            c = 0x20;
        }
        if (U_IS_BMP(c)) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return to_utf8(out);
}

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

namespace {

std::u16string skeleton16(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(text.size());
    const int32_t needed = uspoof_getSkeleton(spoof_checker(), 0, text.data(), length, nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text;
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    uspoof_getSkeleton(spoof_checker(), 0, text.data(), length, out.data(), needed, &status);
    if (U_FAILURE(status)) return text;
    return out;
}

std::u16string plain16(std::string_view text) { return without_loose_marks(nfkc16(to_utf16(text))); }

}  // namespace

std::string name_skeleton(std::string_view text) {
    // The skeleton may hold upper-case letters again (a look-alike's prototype); fold once more.
    return to_utf8(folded16(skeleton16(folded16(plain16(text)))));
}

std::string written_skeleton(std::string_view text) {
    // Folded and mapped once more, so that small letters that look alike (rn and m) meet as
    // they do in name_skeleton().
    return to_utf8(folded16(skeleton16(folded16(skeleton16(plain16(text))))));
}

// The second part names the rule: stored skeletons of an earlier rule are made again too.
std::string name_skeleton_version() { return std::string("icu-") + U_ICU_VERSION + "/compatibility-marks-written"; }

}  // namespace korvane
