// The current pipe material of the working drawing: found lazily per drawing
// (by its fingerprint), remembered in the drawing's "Koty" values, chosen in the
// material selection dialog, or created from stored values when missing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "_Spolecny/_Materialy/CTorMaterial.h"

inline constexpr std::wstring_view kVychoziMaterial = L"PPR3, PN 16";
// The group of the current material's values in the drawing store.
inline constexpr std::wstring_view kSkupinaKoty = L"Koty";

// What the settings object keeps of the current material.
struct CTorAktualniMaterialStav {
    // A material created under a name that a listed material without the
    // internal-systems location holds: it cannot join the general list and
    // lives here while it is current.
    std::unique_ptr<CTorMaterial> mimoSeznam;
    CTorRef<CTorMaterial> material;
    std::wstring identitaVykresu;  // fingerprint GUID of the drawing the material was resolved for
    std::wstring nazev;            // the name last stored or read
};

// The current material of the working drawing; resolved again when another
// drawing is current or the material was destroyed. Raises CTorException when
// it cannot be created.
CTorMaterial& AktualniMaterial();

// Opens the material selection dialog (internal systems, all purposes) over the
// general list; on OK the chosen material becomes current and is stored. True when one was chosen.
bool VyberAktualniMaterial();

// Writes "CurMat", "CurMatDrsnost", "CurMatPN", "CurMatSDR" and "CurMatPop" to the drawing.
void UlozAktualniMaterial(const CTorMaterial& material);

// Creates the material from the drawing's values, else the registry's, else the
// defaults (0.01 mm, "PN 16", "SDr 7.4", D x t), with profiles DN 10 to DN 100,
// writes the general file and makes it current.
CTorMaterial& VytvorMaterialZUlozenych(std::wstring nazev);
