#include "_Spolecny/CTorFunkce.h"

#include <unicode/unistr.h>

std::wstring Utf8NaWide(std::string_view text) {
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::wstring wide;
    wide.reserve(static_cast<std::size_t>(unicode.length()));
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        wide.push_back(static_cast<wchar_t>(c));
        i += U16_LENGTH(c);
    }
    return wide;
}

std::string WideNaUtf8(std::wstring_view text) {
    icu::UnicodeString unicode;
    for (const wchar_t c : text) unicode.append(static_cast<UChar32>(c));
    std::string utf8;
    unicode.toUTF8String(utf8);
    return utf8;
}
