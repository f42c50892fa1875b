// The byte archive of material files: little-endian primitives, archive strings
// (UTF-16 with the 0xFF 0xFFFE marker, or single bytes in Windows-1250 without it)
// and texts of a fixed capacity. No dependency on the CAD host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A damaged or truncated archive (the file/archive failure of the reading side,
// as opposed to a CTorException of the model).
class CTorArchivChyba : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One archive, opened either for loading (over bytes) or for storing (into bytes).
class CTorArchiv {
public:
    // An archive for storing.
    CTorArchiv() = default;
    // An archive for loading the bytes given (copied).
    explicit CTorArchiv(std::span<const std::uint8_t> data);

    bool JeUkladani() const { return ukladani_; }
    bool JeNacitani() const { return !ukladani_; }

    // Reading; a read past the end raises CTorArchivChyba.
    std::uint8_t CtiU8();
    std::uint16_t CtiU16();
    std::int16_t CtiI16();
    std::uint32_t CtiU32();
    std::int32_t CtiI32();
    std::uint64_t CtiU64();
    float CtiF32();
    void Preskoc(std::size_t pocet);
    // An archive string, marked (UTF-16LE) or unmarked (Windows-1250 bytes).
    std::wstring CtiRetezec();
    // A text of capacity N: terminated (units up to and including the first 0 unit,
    // at most N; raises CTorException "Načítaný řetězec není ukončen nulou" without one)
    // or fixed (exactly N units, the text up to the first 0 unit). At most N - 1 characters.
    std::wstring CtiText(std::size_t kapacita, bool ukonceny);

    std::size_t Pozice() const { return pozice_; }
    std::size_t Zbyva() const { return data_.size() - pozice_; }

    // Writing.
    void ZapisU8(std::uint8_t hodnota);
    void ZapisU16(std::uint16_t hodnota);
    void ZapisI16(std::int16_t hodnota) { ZapisU16(static_cast<std::uint16_t>(hodnota)); }
    void ZapisU32(std::uint32_t hodnota);
    void ZapisI32(std::int32_t hodnota) { ZapisU32(static_cast<std::uint32_t>(hodnota)); }
    void ZapisU64(std::uint64_t hodnota);
    void ZapisF32(float hodnota);
    // Always marked as UTF-16.
    void ZapisRetezec(std::wstring_view text);
    // The text's UTF-16 units and one 0 unit (a text of capacity N holds at most N - 1 units;
    // raises CTorException "Chyba při kopírování řetězce" when longer).
    void ZapisText(std::wstring_view text, std::size_t kapacita);

    // The bytes stored (or loaded).
    const std::vector<std::uint8_t>& Data() const { return data_; }

private:
    const std::uint8_t* Vezmi(std::size_t pocet);
    std::size_t CtiDelku();
    std::size_t CtiDelku(bool& znackaUtf16);
    void ZapisDelku(std::uint64_t delka);

    bool ukladani_ = true;
    std::vector<std::uint8_t> data_;
    std::size_t pozice_ = 0;
};

// UTF-16 code units of a wide text (characters above U+FFFF become surrogate pairs) and back.
std::u16string NaUtf16(std::wstring_view text);
std::wstring ZUtf16(std::u16string_view units);
// Windows-1250 bytes to a wide text (the code page of unmarked archive strings).
std::wstring ZCp1250(std::string_view bytes);
