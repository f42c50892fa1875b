// A small JSON value with its reader and writer, for the readable form of material
// files (the delivered source of the standard file, `toru materials export/import`).
// No dependency on the CAD host. Texts are UTF-8; numbers keep their source text so
// that a 32-bit float is converted once, straight from the digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "_Spolecny/CTorException.h"

// A JSON text that cannot be read, or a value of the wrong kind; the text names the line.
class CTorJsonChyba : public CTorEasyExcept {
public:
    using CTorEasyExcept::CTorEasyExcept;
};

class CTorJson {
public:
    enum class Druh { Null, Logicky, Cislo, Text, Pole, Objekt };
    using Cleny = std::vector<std::pair<std::string, CTorJson>>;
    using Prvky = std::vector<CTorJson>;

    CTorJson() = default;
    static CTorJson Logicky(bool hodnota);
    // A number from its JSON text ("12.5", "-3", "1e-05"); not checked here.
    static CTorJson Cislo(std::string text);
    static CTorJson Cislo(float hodnota);  // the shortest text that reads back as the same float
    static CTorJson Cislo(std::int64_t hodnota);
    static CTorJson Text(std::string utf8);
    static CTorJson Pole();
    static CTorJson Objekt();

    Druh Typ() const { return druh_; }
    bool JeNull() const { return druh_ == Druh::Null; }
    // The source line of the value (0 for a value made in memory), for messages.
    int Radek() const { return radek_; }

    // Accessors raise CTorJsonChyba naming the line when the value is of another kind.
    bool JakoLogicky() const;
    const std::string& JakoText() const;
    const Prvky& JakoPole() const;
    const Cleny& JakoObjekt() const;
    // Numbers: exact conversions; raise for a number that does not fit the type.
    float JakoFloat() const;
    std::int64_t JakoCele() const;
    const std::string& JakoCisloText() const;  // a number's source text
    bool JeCislo() const { return druh_ == Druh::Cislo; }
    bool JeText() const { return druh_ == Druh::Text; }

    // Object members: the member of that key or null; members keep their order.
    const CTorJson* Clen(std::string_view klic) const;
    void Pridej(std::string klic, CTorJson hodnota);
    // Array items.
    void Pridej(CTorJson hodnota);

private:
    friend class CTorJsonCteni;
    [[noreturn]] void Spatne(const wchar_t* ocekavano) const;

    Druh druh_ = Druh::Null;
    bool logicky_ = false;
    std::string text_;  // a text's UTF-8 or a number's source text
    Prvky prvky_;
    Cleny cleny_;
    int radek_ = 0;
};

// Reads one JSON value (RFC 8259) filling the whole text; raises CTorJsonChyba
// "Chybný JSON na řádku %i, sloupci %i: ..." for anything else, duplicate keys included.
CTorJson CtiJson(std::string_view text);

// Writes the value with two-space indentation, ending with a newline. An object whose
// members are all scalars or arrays of scalars, and an array of scalars, stay on one
// line, so each profile of a material file is one line.
std::string PisJson(const CTorJson& hodnota);
