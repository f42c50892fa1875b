// toru materials: the material database kept outside the CAD program.
//
//   toru materials list [--file F.trp]
//   toru materials show NAME [--file F.trp]
//   toru materials export OUT.json [--file F.trp]      (OUT "-" is standard output)
//   toru materials import IN.json [--file F.trp]
//
// Without --file each works on the general material file of TORU_HOME
// (CommonDataPath/Materialy/Potrubi_2026.trp); when it is missing the standard file is
// read and saved as the general one, as the module does. Import replaces the file's
// materials with those of the JSON file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/_Materialy/CTorMaterialJson.h"
#include "app/commands.h"
#include "cad/registry/home.h"
#include "cad/registry/registry.h"

#ifndef TORU_SOURCE_DATA_DIR
#define TORU_SOURCE_DATA_DIR ""
#endif

namespace toru::app {

namespace {

namespace fs = std::filesystem;

constexpr const char* kMaterialsUsage =
    "usage:\n"
    "  toru materials list [--file F.trp]\n"
    "  toru materials show NAME [--file F.trp]\n"
    "  toru materials export OUT.json [--file F.trp]\n"
    "  toru materials import IN.json [--file F.trp]\n"
    "Without --file: the general material file of TORU_HOME.\n";

int usageError(const std::string& what) {
    std::cerr << "toru materials: " << what << "\n" << kMaterialsUsage;
    return kExitUsage;
}

int failure(const std::string& what) {
    std::cerr << "toru materials: " << what << "\n";
    return kExitFileError;
}

// What the lists tell their user goes to standard error; the folders come from the registry.
class ToolEnvironment : public CTorProstredi {
public:
    explicit ToolEnvironment(const cad::registry::Registry* registry) : registry_(registry) {}

    int Dotaz(const std::wstring& instrukce, const std::wstring& obsah, int tlacitka, bool nabidnoutNezobrazovat,
              Ikona ikona, const std::wstring& rozsireni) override {
        tell(instrukce + L"\n" + obsah);
        return CTorProstredi::Dotaz(instrukce, obsah, tlacitka, nabidnoutNezobrazovat, ikona, rozsireni);
    }
    void Zprava(const std::wstring& text, const std::wstring& titulek, Ikona) override { tell(titulek + L": " + text); }
    void ChybaSouboru(const std::wstring& hlavniText, const std::wstring& text) override {
        tell(hlavniText + L"\n" + text);
    }
    void HlasVyjimku(const std::exception& e) override { std::cerr << "toru materials: " << e.what() << "\n"; }

    fs::path AdresarMaterialu(bool instalacni, bool zalozit) override {
        if (!registry_) return CTorProstredi::AdresarMaterialu(instalacni, zalozit);
        fs::path folder;
        try {
            folder = cad::registry::installationPath(*registry_, instalacni ? 3 : 4) / WideNaUtf8(kAdresarMaterialu);
        } catch (const cad::registry::InstallationPathError&) {
            return CTorProstredi::AdresarMaterialu(instalacni, zalozit);
        }
        std::error_code error;
        if (zalozit) fs::create_directories(folder, error);
        if (error) throw std::runtime_error("cannot create the folder " + folder.string() + ": " + error.message());
        return folder;
    }

private:
    // Box texts on one line.
    static void tell(const std::wstring& text) {
        std::string line;
        for (const char c : WideNaUtf8(text)) {
            if (c != '\n') line += c;
            else if (!line.empty() && line.back() != ' ') line += ' ';
        }
        std::cerr << "toru materials: " << line << "\n";
    }

    const cad::registry::Registry* registry_;
};

struct Options {
    std::string sub;
    std::vector<std::string> operands;
    std::optional<fs::path> file;
};

std::optional<int> parse(const std::vector<std::string>& args, Options& options) {
    if (args.empty()) return usageError("a subcommand is missing");
    options.sub = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--file") {
            if (i + 1 >= args.size()) return usageError("--file needs a file");
            options.file = args[++i];
        } else if (args[i].size() > 1 && args[i][0] == '-' && args[i] != "-") {
            return usageError("unknown option " + args[i]);
        } else {
            options.operands.push_back(args[i]);
        }
    }
    const std::size_t wanted = options.sub == "list" ? 0 : 1;
    if (options.sub != "list" && options.sub != "show" && options.sub != "export" && options.sub != "import") {
        return usageError("unknown subcommand " + options.sub);
    }
    if (options.operands.size() != wanted) return usageError("wrong number of arguments for " + options.sub);
    return std::nullopt;
}

// The registry of TORU_HOME with its installation values; nullopt (reported) when it cannot be used.
std::optional<cad::registry::HostStart> startHome() {
    try {
        cad::registry::Home home;
        home.root = cad::registry::homeFolderFromEnvironment();
        home.shippedData = cad::registry::shippedDataFolder(cad::registry::executablePath(), TORU_SOURCE_DATA_DIR);
        cad::registry::HostStart start = cad::registry::startHost(home);
        for (const std::string& warning : start.warnings) std::cerr << "toru: warning: " << warning << "\n";
        return start;
    } catch (const std::exception& error) {
        std::cerr << "toru materials: " << error.what() << "\n";
        return std::nullopt;
    }
}

// Loads the list from --file or the general file; an exit status when it cannot.
std::optional<int> load(const Options& options, CTorSezMaterialu& list) {
    if (options.file) {
        switch (list.NactiSoubor(*options.file)) {
            case CTorSezMaterialu::Cteni::Ok: return std::nullopt;
            case CTorSezMaterialu::Cteni::NelzeOtevrit: return failure("cannot open " + options.file->string());
            case CTorSezMaterialu::Cteni::Chyba: return failure("cannot read " + options.file->string());
        }
    }
    if (!list.Nacti(false)) return failure("cannot load the general material file");
    return std::nullopt;
}

std::string czechCount(std::size_t count) {
    const char* word = count == 1 ? "profil" : (count >= 2 && count <= 4) ? "profily" : "profilů";
    return std::to_string(count) + " " + word;
}

// A scalar or an array of scalars of the JSON form, as a person reads it.
std::string plain(const CTorJson& value) {
    switch (value.Typ()) {
        case CTorJson::Druh::Null: return "(nenastaveno)";
        case CTorJson::Druh::Logicky: return value.JakoLogicky() ? "ano" : "ne";
        case CTorJson::Druh::Cislo: return value.JakoCisloText();
        case CTorJson::Druh::Text: return value.JakoText();
        case CTorJson::Druh::Pole: {
            std::string text;
            for (const CTorJson& item : value.JakoPole()) text += (text.empty() ? "" : ", ") + plain(item);
            return text;
        }
        case CTorJson::Druh::Objekt: break;
    }
    return {};
}

std::string tableLabel(int index, bool pn) {
    if (pn) return index >= 0 && index < static_cast<int>(kTabulkaPN.size()) ? WideNaUtf8(kTabulkaPN[index].popis) : "?";
    return index >= 0 && index < static_cast<int>(kTabulkaSDR.size()) ? WideNaUtf8(kTabulkaSDR[index].popis) : "?";
}

int list(const CTorSezMaterialu& materials) {
    for (const auto& [name, material] : materials.Materialy()) {
        std::string range;
        if (!material->Profily().empty()) {
            range = WideNaUtf8(material->Profily().begin()->second->Popis());
            if (material->PocetProfilu() > 1) range += " až " + WideNaUtf8(material->Profily().rbegin()->second->Popis());
        }
        std::cout << WideNaUtf8(name) << "\t" << tableLabel(material->PN(), true) << "\t"
                  << tableLabel(material->SDR(), false) << "\t" << czechCount(material->PocetProfilu()) << "\t"
                  << range << "\t" << WideNaUtf8(material->Popis()) << "\n";
    }
    return kExitOk;
}

// The material's keys, one a line, then one line per profile beginning with its label.
int show(const CTorSezMaterialu& materials, const std::string& name) {
    const CTorMaterial* material = materials.Najdi(Utf8NaWide(name));
    if (!material) return failure("no material named \"" + name + "\"");
    const CTorJson json = MaterialNaJson(*material);
    for (const auto& [key, value] : json.JakoObjekt()) {
        if (value.Typ() == CTorJson::Druh::Pole && key == "profily") continue;
        std::cout << key << ": " << plain(value) << "\n";
    }
    const CTorJson& profiles = *json.Clen("profily");
    std::size_t index = 0;
    for (const auto& [dn, profile] : material->Profily()) {
        std::cout << WideNaUtf8(profile->Popis()) << "\t" << WideNaUtf8(profile->KratkyPopis()) << "\t"
                  << WideNaUtf8(kTabulkaDN[static_cast<std::size_t>(dn)].popis) << "\tD "
                  << CTorJson::Cislo(static_cast<float>(profile->Vnejsi())).JakoCisloText();
        for (const auto& [key, value] : profiles.JakoPole()[index].JakoObjekt()) {
            if (key == "DN" || (value.JeText() && value.JakoText().empty())) continue;
            std::cout << "\t" << key << " " << plain(value);
        }
        std::cout << "\n";
        ++index;
    }
    return kExitOk;
}

int exportTo(const CTorSezMaterialu& materials, const std::string& out) {
    const std::string text = ExportujMaterialy(materials);
    if (out == "-") {
        std::cout << text;
        return kExitOk;
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) return failure("cannot write " + out);
    std::cout << "Exported " << materials.Pocet() << " materials to " << out << "\n";
    return kExitOk;
}

int importFrom(const Options& options, CTorSezMaterialu& materials) {
    const std::string& in = options.operands[0];
    std::ifstream file(in, std::ios::binary);
    if (!file) return failure("cannot open " + in);
    std::ostringstream text;
    text << file.rdbuf();
    try {
        ImportujMaterialy(text.str(), materials);
    } catch (const CTorEasyExcept& e) {
        return failure(in + ": " + WideNaUtf8(e.Text()));
    }
    if (materials.Pocet() == 0) return failure(in + " holds no materials; nothing written");
    if (options.file) {
        if (!materials.UlozSoubor(*options.file)) return failure("cannot write " + options.file->string());
        std::cout << "Imported " << materials.Pocet() << " materials into " << options.file->string() << "\n";
        return kExitOk;
    }
    if (!materials.Uloz()) return failure("cannot write the general material file");
    std::cout << "Imported " << materials.Pocet() << " materials into the general material file\n";
    return kExitOk;
}

}  // namespace

int materialsCommand(const std::vector<std::string>& args) {
    Options options;
    if (const auto status = parse(args, options)) return *status;

    // The registry is needed for the general file only.
    std::optional<cad::registry::HostStart> start;
    if (!options.file) {
        start = startHome();
        if (!start) return kExitFileError;
    }
    ToolEnvironment environment(start ? &start->registry : nullptr);
    CTorSezMaterialu materials(&environment);
    try {
        if (options.sub == "import") return importFrom(options, materials);
        if (const auto status = load(options, materials)) return *status;
        if (options.sub == "list") return list(materials);
        if (options.sub == "show") return show(materials, options.operands[0]);
        return exportTo(materials, options.operands[0]);
    } catch (const std::exception& error) {
        return failure(error.what());
    } catch (const CTorEasyExcept& error) {
        return failure(WideNaUtf8(error.Text()));
    }
}

}  // namespace toru::app
