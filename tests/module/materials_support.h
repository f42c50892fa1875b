// Helpers of the material tests: a byte builder for hand-made material files
// (independent of the writer under test) and an environment that records what
// the lists show and answers their questions from a script.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "_Spolecny/_Materialy/CTorSezMaterialu.h"

namespace materials_test {

struct Bytes {
    std::vector<std::uint8_t> d;

    Bytes& u8(int v) {
        d.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Bytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(std::uint32_t v) { return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16)); }
    Bytes& u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32)); }
    Bytes& f32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    // An archive string with the UTF-16 marker (lengths below 255).
    Bytes& str(const std::u16string& s) {
        u8(0xFF).u16(0xFFFE).u8(static_cast<int>(s.size()));
        for (const char16_t c : s) u16(c);
        return *this;
    }
    // An archive string without the marker: single bytes of the code page.
    Bytes& ansi(const std::string& bytes) {
        u8(static_cast<int>(bytes.size()));
        for (const char c : bytes) u8(static_cast<unsigned char>(c));
        return *this;
    }
    // A text of capacity n: fixed (the whole buffer, zero-padded) or terminated (text and one 0).
    Bytes& text(const std::u16string& s, std::size_t n, bool fixed) {
        for (const char16_t c : s) u16(c);
        const std::size_t padding = fixed ? n - s.size() : 1;
        for (std::size_t i = 0; i < padding; ++i) u16(0);
        return *this;
    }
    Bytes& add(const Bytes& other) {
        d.insert(d.end(), other.d.begin(), other.d.end());
        return *this;
    }
};

// A profile record of the version given (reserved bytes filled, old label given).
inline Bytes profileRecord(int version, int dn, float inner, float wall, int width = 0,
                           const std::u16string& ursMaterial = u"", const std::u16string& ursAssembly = u"",
                           const std::u16string& oldLabel = u"old") {
    Bytes b;
    b.u8(version).u16(dn).f32(inner).f32(wall);
    if (version <= 6) b.u32(0xA5A5A5A5);
    if (version >= 5) b.u32(static_cast<std::uint32_t>(width));
    const bool fixed = version < 4;
    b.text(ursMaterial, 11, fixed);
    if (version >= 5) b.text(ursAssembly, 11, fixed);
    if (version <= 5) b.text(oldLabel, version <= 1 ? 11 : 15, version <= 3);
    return b;
}

struct MaterialFields {
    int mode = 1;  // description mode (versions 3+); for 0-2 a nonzero value is written as the by-DN flag = 0
    bool byDn = false;
    bool innerFormat = false;
    std::u16string prefix, suffix;
    std::u16string name = u"PE 100", description = u"Polyetylen", manufacturer = u"Pipelife";
    float roughness = 0.01f;
    int purposes = 4, locations = 2, pn = 3, sdr = 4;
    int kind = 0;
    std::u16string drawingName = u"PE";
};

inline Bytes materialRecord(int version, const MaterialFields& f, const std::vector<Bytes>& profiles) {
    Bytes b;
    b.u8(version);
    if (version <= 2) {
        b.u8(f.byDn ? 1 : 0);
    } else {
        b.u8(f.mode).u8(f.innerFormat ? 1 : 0);
        b.text(f.prefix, 7, version == 3).text(f.suffix, 7, version == 3);
    }
    b.str(f.name).str(f.description).str(f.manufacturer).f32(f.roughness);
    b.u16(f.purposes).u16(f.locations).u16(f.pn).u16(f.sdr);
    if (version >= 5) b.u8(f.kind);
    if (version <= 1) b.u64(profiles.size());
    for (const Bytes& p : profiles) b.add(p);
    if (version >= 2) b.u8(255);
    if (version == 6) b.str(f.drawingName);
    return b;
}

inline Bytes listRecord(int version, const std::vector<Bytes>& materials) {
    Bytes b;
    b.u8(version);
    if (version <= 1) b.u64(materials.size());
    for (const Bytes& m : materials) b.add(m);
    if (version >= 2) b.u8(255);
    if (version <= 2) b.u32(1).u32(2).u32(3);
    return b;
}

// Records what a list shows and answers its questions from a script.
struct Recorder : CTorProstredi {
    struct Question {
        std::wstring instruction, content, expanded;
        int buttons = 0;
        bool offersCheckBox = false;
    };
    std::vector<Question> questions;
    std::deque<int> answers;  // empty: answered as Escape
    std::vector<std::wstring> messages;
    std::vector<std::wstring> fileErrors;
    std::vector<std::string> reported;
    std::map<int, int> memory;
    std::filesystem::path installFolder, dataFolder;

    int Dotaz(const std::wstring& instrukce, const std::wstring& obsah, int tlacitka, bool nezobrazovat, Ikona ikona,
              const std::wstring& rozsireni) override {
        questions.push_back({instrukce, obsah, rozsireni, tlacitka, nezobrazovat});
        if (answers.empty()) return CTorProstredi::Dotaz(instrukce, obsah, tlacitka, nezobrazovat, ikona, rozsireni);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<int> Odpoved(int zprava) const override {
        const auto it = memory.find(zprava);
        if (it == memory.end()) return std::nullopt;
        return it->second;
    }
    void ZapamatujOdpoved(int zprava, int odpoved) override { memory.try_emplace(zprava, odpoved); }
    void ZapomenOdpoved(int zprava) override { memory.erase(zprava); }
    void Zprava(const std::wstring& text, const std::wstring& titulek, Ikona) override {
        messages.push_back(titulek + L": " + text);
    }
    void ChybaSouboru(const std::wstring& hlavni, const std::wstring& text) override {
        fileErrors.push_back(hlavni + L" | " + text);
    }
    void HlasVyjimku(const std::exception& e) override { reported.emplace_back(e.what()); }
    std::filesystem::path AdresarMaterialu(bool instalacni, bool zalozit) override {
        const std::filesystem::path folder = instalacni ? installFolder : dataFolder;
        if (zalozit) std::filesystem::create_directories(folder);
        return folder;
    }
};

inline std::filesystem::path tempFolder(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("toru-mat-" + name + "-" + std::to_string(::getpid()));
}

}  // namespace materials_test
