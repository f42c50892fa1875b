#include "_Spolecny/_Materialy/CTorJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "_Spolecny/CTorFunkce.h"

namespace {

std::wstring Format(const wchar_t* format, int a, int b, const std::wstring& text) {
    wchar_t buffer[512];
    std::swprintf(buffer, std::size(buffer), format, a, b, text.c_str());
    return buffer;
}

// JSON has no words for these floats; they are written as texts and read back from them.
constexpr std::pair<std::string_view, float> kNeciselne[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"Infinity", std::numeric_limits<float>::infinity()},
    {"-Infinity", -std::numeric_limits<float>::infinity()},
};

}  // namespace

// ---------------------------------------------------------------- values

CTorJson CTorJson::Logicky(bool hodnota) {
    CTorJson j;
    j.druh_ = Druh::Logicky;
    j.logicky_ = hodnota;
    return j;
}

CTorJson CTorJson::Cislo(std::string text) {
    CTorJson j;
    j.druh_ = Druh::Cislo;
    j.text_ = std::move(text);
    return j;
}

CTorJson CTorJson::Cislo(float hodnota) {
    if (std::isnan(hodnota)) return Text(std::string(kNeciselne[0].first));
    if (std::isinf(hodnota)) return Text(std::string(kNeciselne[hodnota > 0 ? 1 : 2].first));
    char buffer[64];
    const auto [konec, chyba] = std::to_chars(buffer, buffer + sizeof buffer, hodnota);
    return Cislo(std::string(buffer, konec));
}

CTorJson CTorJson::Cislo(std::int64_t hodnota) { return Cislo(std::to_string(hodnota)); }

CTorJson CTorJson::Text(std::string utf8) {
    CTorJson j;
    j.druh_ = Druh::Text;
    j.text_ = std::move(utf8);
    return j;
}

CTorJson CTorJson::Pole() {
    CTorJson j;
    j.druh_ = Druh::Pole;
    return j;
}

CTorJson CTorJson::Objekt() {
    CTorJson j;
    j.druh_ = Druh::Objekt;
    return j;
}

void CTorJson::Spatne(const wchar_t* ocekavano) const {
    wchar_t buffer[256];
    std::swprintf(buffer, std::size(buffer), L"Chybná hodnota na řádku %i: očekáváno %ls", radek_, ocekavano);
    throw CTorJsonChyba(buffer);
}

bool CTorJson::JakoLogicky() const {
    if (druh_ != Druh::Logicky) Spatne(L"true nebo false");
    return logicky_;
}

const std::string& CTorJson::JakoText() const {
    if (druh_ != Druh::Text) Spatne(L"text");
    return text_;
}

const CTorJson::Prvky& CTorJson::JakoPole() const {
    if (druh_ != Druh::Pole) Spatne(L"pole");
    return prvky_;
}

const CTorJson::Cleny& CTorJson::JakoObjekt() const {
    if (druh_ != Druh::Objekt) Spatne(L"objekt");
    return cleny_;
}

float CTorJson::JakoFloat() const {
    if (druh_ == Druh::Text) {
        for (const auto& [slovo, hodnota] : kNeciselne) {
            if (text_ == slovo) return hodnota;
        }
    }
    if (druh_ != Druh::Cislo) Spatne(L"číslo");
    float hodnota = 0.0f;
    const char* konec = text_.data() + text_.size();
    const auto [kde, chyba] = std::from_chars(text_.data(), konec, hodnota);
    if (chyba != std::errc() || kde != konec) Spatne(L"číslo v rozsahu 32bitového čísla s plovoucí čárkou");
    return hodnota;
}

std::int64_t CTorJson::JakoCele() const {
    if (druh_ != Druh::Cislo) Spatne(L"celé číslo");
    std::int64_t hodnota = 0;
    const char* konec = text_.data() + text_.size();
    const auto [kde, chyba] = std::from_chars(text_.data(), konec, hodnota);
    if (chyba != std::errc() || kde != konec) Spatne(L"celé číslo");
    return hodnota;
}

const std::string& CTorJson::JakoCisloText() const {
    if (druh_ != Druh::Cislo) Spatne(L"číslo");
    return text_;
}

const CTorJson* CTorJson::Clen(std::string_view klic) const {
    for (const auto& [k, v] : cleny_) {
        if (k == klic) return &v;
    }
    return nullptr;
}

void CTorJson::Pridej(std::string klic, CTorJson hodnota) { cleny_.emplace_back(std::move(klic), std::move(hodnota)); }

void CTorJson::Pridej(CTorJson hodnota) { prvky_.push_back(std::move(hodnota)); }

// ---------------------------------------------------------------- reading

class CTorJsonCteni {
public:
    explicit CTorJsonCteni(std::string_view text) : text_(text) {}

    CTorJson Cti() {
        Mezery();
        CTorJson hodnota = Hodnota(0);
        Mezery();
        if (pozice_ != text_.size()) Chyba(L"za hodnotou následuje další text");
        return hodnota;
    }

private:
    // Deep nesting is refused rather than risking the stack.
    static constexpr int kMaxHloubka = 64;

    [[noreturn]] void Chyba(const std::wstring& co) const {
        int radek = 1, sloupec = 1;
        for (std::size_t i = 0; i < pozice_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++radek;
                sloupec = 1;
            } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
                ++sloupec;
            }
        }
        throw CTorJsonChyba(Format(L"Chybný JSON na řádku %i, sloupci %i: %ls", radek, sloupec, co));
    }

    int Radek() const {
        int radek = 1;
        for (std::size_t i = 0; i < pozice_; ++i) radek += text_[i] == '\n';
        return radek;
    }

    bool Konec() const { return pozice_ >= text_.size(); }
    char Znak() const { return Konec() ? '\0' : text_[pozice_]; }

    void Mezery() {
        while (!Konec() && (Znak() == ' ' || Znak() == '\t' || Znak() == '\n' || Znak() == '\r')) ++pozice_;
    }

    void Ocekavej(char znak, const wchar_t* co) {
        if (Znak() != znak) Chyba(co);
        ++pozice_;
    }

    CTorJson Hodnota(int hloubka) {
        if (hloubka > kMaxHloubka) Chyba(L"příliš hluboké vnoření");
        const int radek = Radek();
        CTorJson hodnota = HodnotaBezRadku(hloubka);
        hodnota.radek_ = radek;
        return hodnota;
    }

    CTorJson HodnotaBezRadku(int hloubka) {
        switch (Znak()) {
            case '{': return Objekt(hloubka);
            case '[': return Pole(hloubka);
            case '"': return CTorJson::Text(Retezec());
            case 't': Slovo("true"); return CTorJson::Logicky(true);
            case 'f': Slovo("false"); return CTorJson::Logicky(false);
            case 'n': Slovo("null"); return CTorJson();
            default: break;
        }
        if (Znak() == '-' || (Znak() >= '0' && Znak() <= '9')) return CTorJson::Cislo(Cislo());
        if (Konec()) Chyba(L"text skončil, očekávána hodnota");
        Chyba(L"očekávána hodnota");
    }

    void Slovo(std::string_view slovo) {
        if (text_.substr(pozice_, slovo.size()) != slovo) Chyba(L"neznámé slovo");
        pozice_ += slovo.size();
    }

    CTorJson Objekt(int hloubka) {
        CTorJson objekt = CTorJson::Objekt();
        ++pozice_;
        Mezery();
        if (Znak() == '}') {
            ++pozice_;
            return objekt;
        }
        for (;;) {
            Mezery();
            if (Znak() != '"') Chyba(L"očekáván klíč v uvozovkách");
            std::string klic = Retezec();
            if (objekt.Clen(klic)) Chyba(L"klíč \"" + Utf8NaWide(klic) + L"\" je uveden dvakrát");
            Mezery();
            Ocekavej(':', L"očekávána dvojtečka");
            Mezery();
            objekt.Pridej(std::move(klic), Hodnota(hloubka + 1));
            Mezery();
            if (Znak() == ',') {
                ++pozice_;
                continue;
            }
            Ocekavej('}', L"očekávána čárka nebo }");
            return objekt;
        }
    }

    CTorJson Pole(int hloubka) {
        CTorJson pole = CTorJson::Pole();
        ++pozice_;
        Mezery();
        if (Znak() == ']') {
            ++pozice_;
            return pole;
        }
        for (;;) {
            Mezery();
            pole.Pridej(Hodnota(hloubka + 1));
            Mezery();
            if (Znak() == ',') {
                ++pozice_;
                continue;
            }
            Ocekavej(']', L"očekávána čárka nebo ]");
            return pole;
        }
    }

    std::string Cislo() {
        const std::size_t zacatek = pozice_;
        auto cislice = [this] {
            const std::size_t od = pozice_;
            while (Znak() >= '0' && Znak() <= '9') ++pozice_;
            return pozice_ > od;
        };
        if (Znak() == '-') ++pozice_;
        if (Znak() == '0') {
            ++pozice_;
        } else if (!cislice()) {
            Chyba(L"chybné číslo");
        }
        if (Znak() == '.') {
            ++pozice_;
            if (!cislice()) Chyba(L"chybné číslo");
        }
        if (Znak() == 'e' || Znak() == 'E') {
            ++pozice_;
            if (Znak() == '+' || Znak() == '-') ++pozice_;
            if (!cislice()) Chyba(L"chybné číslo");
        }
        return std::string(text_.substr(zacatek, pozice_ - zacatek));
    }

    unsigned Hex4() {
        unsigned kod = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Znak();
            unsigned cislice = 0;
            if (c >= '0' && c <= '9') {
                cislice = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                cislice = static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                cislice = static_cast<unsigned>(c - 'A' + 10);
            } else {
                Chyba(L"chybná sekvence \\u");
            }
            kod = kod * 16 + cislice;
            ++pozice_;
        }
        return kod;
    }

    static void PridejUtf8(std::string& vystup, char32_t kod) {
        if (kod < 0x80) {
            vystup += static_cast<char>(kod);
        } else if (kod < 0x800) {
            vystup += static_cast<char>(0xC0 | (kod >> 6));
            vystup += static_cast<char>(0x80 | (kod & 0x3F));
        } else if (kod < 0x10000) {
            vystup += static_cast<char>(0xE0 | (kod >> 12));
            vystup += static_cast<char>(0x80 | ((kod >> 6) & 0x3F));
            vystup += static_cast<char>(0x80 | (kod & 0x3F));
        } else {
            vystup += static_cast<char>(0xF0 | (kod >> 18));
            vystup += static_cast<char>(0x80 | ((kod >> 12) & 0x3F));
            vystup += static_cast<char>(0x80 | ((kod >> 6) & 0x3F));
            vystup += static_cast<char>(0x80 | (kod & 0x3F));
        }
    }

    char32_t Unikod() {
        const unsigned prvni = Hex4();
        if (prvni < 0xD800 || prvni > 0xDFFF) return prvni;
        if (prvni > 0xDBFF) Chyba(L"osamocená náhradní polovina \\u");
        if (text_.substr(pozice_, 2) != "\\u") Chyba(L"osamocená náhradní polovina \\u");
        pozice_ += 2;
        const unsigned druha = Hex4();
        if (druha < 0xDC00 || druha > 0xDFFF) Chyba(L"osamocená náhradní polovina \\u");
        return 0x10000 + ((prvni - 0xD800) << 10) + (druha - 0xDC00);
    }

    std::string Retezec() {
        ++pozice_;
        std::string vysledek;
        for (;;) {
            if (Konec()) Chyba(L"neukončený text");
            const char c = text_[pozice_++];
            if (c == '"') return vysledek;
            if (static_cast<unsigned char>(c) < 0x20) Chyba(L"řídicí znak v textu");
            if (c != '\\') {
                vysledek += c;
                continue;
            }
            const char e = Znak();
            ++pozice_;
            switch (e) {
                case '"': vysledek += '"'; break;
                case '\\': vysledek += '\\'; break;
                case '/': vysledek += '/'; break;
                case 'b': vysledek += '\b'; break;
                case 'f': vysledek += '\f'; break;
                case 'n': vysledek += '\n'; break;
                case 'r': vysledek += '\r'; break;
                case 't': vysledek += '\t'; break;
                case 'u': PridejUtf8(vysledek, Unikod()); break;
                default: --pozice_; Chyba(L"chybná sekvence \\");
            }
        }
    }

    std::string_view text_;
    std::size_t pozice_ = 0;
};

CTorJson CtiJson(std::string_view text) {
    // A UTF-8 byte order mark, as some editors write one, is not part of the value.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return CTorJsonCteni(text).Cti();
}

// ---------------------------------------------------------------- writing

namespace {

void PisText(std::string& vystup, const std::string& text) {
    vystup += '"';
    for (const char c : text) {
        switch (c) {
            case '"': vystup += "\\\""; break;
            case '\\': vystup += "\\\\"; break;
            case '\n': vystup += "\\n"; break;
            case '\r': vystup += "\\r"; break;
            case '\t': vystup += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                    vystup += buffer;
                } else {
                    vystup += c;
                }
        }
    }
    vystup += '"';
}

bool JeSkalar(const CTorJson& j) { return j.Typ() != CTorJson::Druh::Pole && j.Typ() != CTorJson::Druh::Objekt; }

bool JePoleSkalaru(const CTorJson& j) {
    if (j.Typ() != CTorJson::Druh::Pole) return false;
    for (const CTorJson& prvek : j.JakoPole()) {
        if (!JeSkalar(prvek)) return false;
    }
    return true;
}

bool NaJednomRadku(const CTorJson& j) {
    if (JeSkalar(j) || JePoleSkalaru(j)) return true;
    if (j.Typ() != CTorJson::Druh::Objekt) return false;
    for (const auto& [klic, clen] : j.JakoObjekt()) {
        if (!JeSkalar(clen) && !JePoleSkalaru(clen)) return false;
    }
    return true;
}

void Pis(std::string& vystup, const CTorJson& j, int odsazeni) {
    const bool radek = NaJednomRadku(j);
    const std::string dovnitr(static_cast<std::size_t>(radek ? 0 : odsazeni + 2), ' ');
    const char* oddelovac = radek ? ", " : ",\n";
    switch (j.Typ()) {
        case CTorJson::Druh::Null: vystup += "null"; return;
        case CTorJson::Druh::Logicky: vystup += j.JakoLogicky() ? "true" : "false"; return;
        case CTorJson::Druh::Cislo: vystup += j.JakoCisloText(); return;
        case CTorJson::Druh::Text: PisText(vystup, j.JakoText()); return;
        case CTorJson::Druh::Pole: {
            const auto& prvky = j.JakoPole();
            vystup += prvky.empty() ? "[" : radek ? "[" : "[\n";
            for (std::size_t i = 0; i < prvky.size(); ++i) {
                vystup += dovnitr;
                Pis(vystup, prvky[i], odsazeni + 2);
                if (i + 1 < prvky.size()) vystup += oddelovac;
            }
            if (!prvky.empty() && !radek) vystup += "\n" + std::string(static_cast<std::size_t>(odsazeni), ' ');
            vystup += "]";
            return;
        }
        case CTorJson::Druh::Objekt: {
            const auto& cleny = j.JakoObjekt();
            vystup += cleny.empty() ? "{" : radek ? "{" : "{\n";
            for (std::size_t i = 0; i < cleny.size(); ++i) {
                vystup += dovnitr;
                PisText(vystup, cleny[i].first);
                vystup += ": ";
                Pis(vystup, cleny[i].second, odsazeni + 2);
                if (i + 1 < cleny.size()) vystup += oddelovac;
            }
            if (!cleny.empty() && !radek) vystup += "\n" + std::string(static_cast<std::size_t>(odsazeni), ' ');
            vystup += "}";
            return;
        }
    }
}

}  // namespace

std::string PisJson(const CTorJson& hodnota) {
    std::string vystup;
    Pis(vystup, hodnota, 0);
    vystup += '\n';
    return vystup;
}
