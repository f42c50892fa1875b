#include "_Spolecny/_Materialy/CTorArchiv.h"

#include <unicode/unistr.h>

#include <bit>
#include <cstring>

#include "_Spolecny/CTorException.h"

namespace {

constexpr std::string_view kTorModule = "CTorArchiv";

// Length escapes of archive strings.
constexpr std::uint8_t kDelka16 = 0xFF;
constexpr std::uint16_t kZnackaUtf16 = 0xFFFE;
constexpr std::uint16_t kDelka32 = 0xFFFF;
constexpr std::uint32_t kDelka64 = 0xFFFFFFFF;

template <class T>
T ZBajtu(const std::uint8_t* p) {
    T hodnota = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) hodnota |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
    return hodnota;
}

}  // namespace

CTorArchiv::CTorArchiv(std::span<const std::uint8_t> data) : ukladani_(false), data_(data.begin(), data.end()) {}

const std::uint8_t* CTorArchiv::Vezmi(std::size_t pocet) {
    if (ukladani_) throw CTorArchivChyba("archiv je otevřen pro zápis");
    if (pocet > Zbyva()) throw CTorArchivChyba("neočekávaný konec archivu");
    const std::uint8_t* p = data_.data() + pozice_;
    pozice_ += pocet;
    return p;
}

std::uint8_t CTorArchiv::CtiU8() { return *Vezmi(1); }
std::uint16_t CTorArchiv::CtiU16() { return ZBajtu<std::uint16_t>(Vezmi(2)); }
std::int16_t CTorArchiv::CtiI16() { return static_cast<std::int16_t>(CtiU16()); }
std::uint32_t CTorArchiv::CtiU32() { return ZBajtu<std::uint32_t>(Vezmi(4)); }
std::int32_t CTorArchiv::CtiI32() { return static_cast<std::int32_t>(CtiU32()); }
std::uint64_t CTorArchiv::CtiU64() { return ZBajtu<std::uint64_t>(Vezmi(8)); }
float CTorArchiv::CtiF32() { return std::bit_cast<float>(CtiU32()); }
void CTorArchiv::Preskoc(std::size_t pocet) { Vezmi(pocet); }

std::size_t CTorArchiv::CtiDelku() {
    bool znacka = false;
    const std::size_t delka = CtiDelku(znacka);
    if (znacka) throw CTorArchivChyba("neplatná délka řetězce");
    return delka;
}

std::size_t CTorArchiv::CtiDelku(bool& znackaUtf16) {
    znackaUtf16 = false;
    const std::uint8_t delka8 = CtiU8();
    if (delka8 < kDelka16) return delka8;
    const std::uint16_t delka16 = CtiU16();
    if (delka16 == kZnackaUtf16) {
        znackaUtf16 = true;
        return 0;
    }
    if (delka16 < kDelka32) return delka16;
    const std::uint32_t delka32 = CtiU32();
    if (delka32 < kDelka64) return delka32;
    const std::uint64_t delka64 = CtiU64();
    // A length beyond what is left can only come from a damaged file.
    if (delka64 > Zbyva()) throw CTorArchivChyba("neplatná délka řetězce");
    return static_cast<std::size_t>(delka64);
}

std::wstring CTorArchiv::CtiRetezec() {
    bool utf16 = false;
    std::size_t delka = CtiDelku(utf16);
    // 0xFF 0xFFFE marks a UTF-16 string; its length follows.
    if (utf16) delka = CtiDelku();
    if (!utf16) {
        const std::uint8_t* p = Vezmi(delka);
        return ZCp1250(std::string_view(reinterpret_cast<const char*>(p), delka));
    }
    if (delka > Zbyva() / 2) throw CTorArchivChyba("neočekávaný konec archivu");
    std::u16string jednotky(delka, u'\0');
    for (std::size_t i = 0; i < delka; ++i) jednotky[i] = static_cast<char16_t>(CtiU16());
    return ZUtf16(jednotky);
}

std::wstring CTorArchiv::CtiText(std::size_t kapacita, bool ukonceny) {
    std::u16string jednotky;
    if (ukonceny) {
        for (std::size_t i = 0; i < kapacita; ++i) {
            const char16_t c = static_cast<char16_t>(CtiU16());
            if (c == 0) return ZUtf16(jednotky);
            jednotky.push_back(c);
        }
        TOR_THROW(L"Načítaný řetězec není ukončen nulou");
    }
    bool konec = false;
    for (std::size_t i = 0; i < kapacita; ++i) {
        const char16_t c = static_cast<char16_t>(CtiU16());
        if (c == 0) konec = true;
        if (!konec) jednotky.push_back(c);
    }
    // The field's buffer holds N - 1 characters and its 0.
    if (jednotky.size() >= kapacita) jednotky.resize(kapacita - 1);
    return ZUtf16(jednotky);
}

void CTorArchiv::ZapisU8(std::uint8_t hodnota) { data_.push_back(hodnota); }

void CTorArchiv::ZapisU16(std::uint16_t hodnota) {
    for (int i = 0; i < 2; ++i) data_.push_back(static_cast<std::uint8_t>(hodnota >> (8 * i)));
}

void CTorArchiv::ZapisU32(std::uint32_t hodnota) {
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<std::uint8_t>(hodnota >> (8 * i)));
}

void CTorArchiv::ZapisU64(std::uint64_t hodnota) {
    for (int i = 0; i < 8; ++i) data_.push_back(static_cast<std::uint8_t>(hodnota >> (8 * i)));
}

void CTorArchiv::ZapisF32(float hodnota) { ZapisU32(std::bit_cast<std::uint32_t>(hodnota)); }

void CTorArchiv::ZapisDelku(std::uint64_t delka) {
    if (delka < kDelka16) return ZapisU8(static_cast<std::uint8_t>(delka));
    ZapisU8(kDelka16);
    if (delka < kZnackaUtf16) return ZapisU16(static_cast<std::uint16_t>(delka));
    ZapisU16(kDelka32);
    if (delka < kDelka64) return ZapisU32(static_cast<std::uint32_t>(delka));
    ZapisU32(kDelka64);
    ZapisU64(delka);
}

void CTorArchiv::ZapisRetezec(std::wstring_view text) {
    const std::u16string jednotky = NaUtf16(text);
    ZapisU8(kDelka16);
    ZapisU16(kZnackaUtf16);
    ZapisDelku(jednotky.size());
    for (const char16_t c : jednotky) ZapisU16(c);
}

void CTorArchiv::ZapisText(std::wstring_view text, std::size_t kapacita) {
    const std::u16string jednotky = NaUtf16(text);
    if (jednotky.size() >= kapacita) TOR_THROW(L"Chyba při kopírování řetězce");
    for (const char16_t c : jednotky) ZapisU16(c);
    ZapisU16(0);
}

std::u16string NaUtf16(std::wstring_view text) {
    std::u16string jednotky;
    jednotky.reserve(text.size());
    for (const wchar_t znak : text) {
        const auto c = static_cast<std::uint32_t>(znak);
        if (c <= 0xFFFF) {
            jednotky.push_back(static_cast<char16_t>(c));
            continue;
        }
        const std::uint32_t v = c - 0x10000;
        jednotky.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        jednotky.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
    return jednotky;
}

std::wstring ZUtf16(std::u16string_view units) {
    std::wstring text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        const bool par = c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                         units[i + 1] <= 0xDFFF;
        if (!par) {
            text.push_back(static_cast<wchar_t>(c));
            continue;
        }
        text.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
        ++i;
    }
    return text;
}

std::wstring ZCp1250(std::string_view bytes) {
    const icu::UnicodeString unicode(bytes.data(), static_cast<int32_t>(bytes.size()), "windows-1250");
    std::u16string jednotky(static_cast<std::size_t>(unicode.length()), u'\0');
    for (int32_t i = 0; i < unicode.length(); ++i) jednotky[static_cast<std::size_t>(i)] = unicode.charAt(i);
    return ZUtf16(jednotky);
}
