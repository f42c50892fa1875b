// The material lists inside the module: the host's boxes, answer memory and
// installation folders behind CTorProstredi, and the general list owned by the
// settings object.
#pragma once

#include "_Spolecny/_Materialy/CTorSezMaterialu.h"

// The question box and message boxes of the module, the answer memory of the
// settings object, the reporter, and the folders from the registry.
class CTorProstrediModulu : public CTorProstredi {
public:
    int Dotaz(const std::wstring& instrukce, const std::wstring& obsah, int tlacitka, bool nabidnoutNezobrazovat,
              Ikona ikona, const std::wstring& rozsireni) override;
    std::optional<int> Odpoved(int zprava) const override;
    void ZapamatujOdpoved(int zprava, int odpoved) override;
    void ZapomenOdpoved(int zprava) override;
    void Zprava(const std::wstring& text, const std::wstring& titulek, Ikona ikona) override;
    void ChybaSouboru(const std::wstring& hlavniText, const std::wstring& text) override;
    void HlasVyjimku(const std::exception& e) override;
    std::filesystem::path AdresarMaterialu(bool instalacni, bool zalozit) override;
};

// The module's environment (holds no state of its own); give it to every list made in the module.
CTorProstredi& ProstrediModulu();

// The general list: created on first use and loaded from the general file (with its fallbacks),
// owned by the settings object until the module unloads. Raises CTorException without a settings object.
CTorSezMaterialu& ObecnySeznam();
