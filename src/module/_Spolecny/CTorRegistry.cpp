#include "_Spolecny/CTorRegistry.h"

#include <system_error>

#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "cad/editor/session.h"
#include "cad/registry/typed_values.h"

namespace CTorRegistry {

namespace {

constexpr std::string_view kTorModule = "CTorRegistry";
constexpr std::size_t kMaxDelkaTextu = 500;  // wide characters with the terminating zero

using cad::registry::Hive;

cad::registry::Registry& Registr() { return cad::editor::host().registry(); }

std::string KlicSkupiny(std::wstring_view group) { return WideNaUtf8(std::wstring(kKlicProduktu) + std::wstring(group)); }

// Runs a registry write; a failure becomes the module's exception with the system error code.
template <class Write>
void Zapis(std::wstring_view failure, Write write) {
    try {
        write();
    } catch (const cad::registry::RegistryError& e) {
        TOR_THROW_CODE(failure, e.code());
    } catch (const std::invalid_argument&) {
        TOR_THROW_CODE(failure, static_cast<int>(std::errc::invalid_argument));
    }
}

}  // namespace

void ZapisString(std::wstring_view subkey, std::wstring_view name, std::wstring_view text) {
    const std::string key = WideNaUtf8(subkey);
    Zapis(L"Nelze otevřít klíč,nastavení nebude uloženo", [&] { Registr().createKey(Hive::User, key); });
    Zapis(L"Nelze uložit TCHAR hodnotu do klíče registru",
          [&] { cad::registry::writeString(Registr(), Hive::User, key, WideNaUtf8(name), WideNaUtf8(text)); });
}

bool CtiString(Hive root, std::wstring_view subkey, std::wstring_view name, std::wstring& text) {
    const auto value = cad::registry::readString(Registr(), root, WideNaUtf8(subkey), WideNaUtf8(name));
    if (!value) return false;
    std::wstring wide = Utf8NaWide(*value);
    if (wide.size() + 1 > kMaxDelkaTextu) return false;
    text = std::move(wide);
    return true;
}

void ZapisInt(std::wstring_view name, long value, std::wstring_view group) {
    const std::string key = KlicSkupiny(group);
    Zapis(L"Nelze otevřít klíč,nastavení nebude uloženo", [&] { Registr().createKey(Hive::User, key); });
    Zapis(L"Nelze uložit DWORD hodnotu do klíče registru", [&] {
        cad::registry::writeInt32(Registr(), Hive::User, key, WideNaUtf8(name), static_cast<std::int32_t>(value));
    });
}

void ZapisToggles(std::wstring_view name, unsigned short value, std::wstring_view group) {
    const std::string key = KlicSkupiny(group);
    Zapis(L"Nelze otevřít klíč,nastavení nebude uloženo", [&] { Registr().createKey(Hive::User, key); });
    Zapis(L"Nelze uložit DWORD hodnotu do klíče registru",
          [&] { cad::registry::writeToggles(Registr(), Hive::User, key, WideNaUtf8(name), value); });
}

void ZapisBool(std::wstring_view name, bool value, std::wstring_view group) {
    const std::string key = KlicSkupiny(group);
    Zapis(L"Nelze otevřít klíč,nastavení nebude uloženo", [&] { Registr().createKey(Hive::User, key); });
    Zapis(L"Nelze uložit DWORD hodnotu do klíče registru",
          [&] { cad::registry::writeBool(Registr(), Hive::User, key, WideNaUtf8(name), value); });
}

void ZapisDouble(std::wstring_view name, double value, std::wstring_view group) {
    const std::string key = KlicSkupiny(group);
    Zapis(L"Nelze otevřít klíč,nastavení nebude uloženo", [&] { Registr().createKey(Hive::User, key); });
    Zapis(L"Nelze uložit DWORD hodnotu do klíče registru",
          [&] { cad::registry::writeDouble(Registr(), Hive::User, key, WideNaUtf8(name), value); });
}

bool CtiInt(std::wstring_view name, long& value, std::wstring_view group) {
    const auto read = cad::registry::readInt32(Registr(), Hive::User, KlicSkupiny(group), WideNaUtf8(name));
    if (read) value = *read;
    return read.has_value();
}

bool CtiToggles(std::wstring_view name, unsigned short& value, std::wstring_view group) {
    const auto read = cad::registry::readToggles(Registr(), Hive::User, KlicSkupiny(group), WideNaUtf8(name));
    if (read) value = *read;
    return read.has_value();
}

bool CtiBool(std::wstring_view name, bool& value, std::wstring_view group) {
    const auto read = cad::registry::readBool(Registr(), Hive::User, KlicSkupiny(group), WideNaUtf8(name));
    if (read) value = *read;
    return read.has_value();
}

bool CtiDouble(std::wstring_view name, double& value, std::wstring_view group) {
    const auto read = cad::registry::readDouble(Registr(), Hive::User, KlicSkupiny(group), WideNaUtf8(name));
    if (read) value = *read;
    return read.has_value();
}

std::wstring InstalacniCesta(int typ) {
    static constexpr const wchar_t* kHodnoty[] = {L"NULL", L"InstallPath", L"DataPath", L"CommonInstallPath",
                                                  L"CommonDataPath"};
    const std::wstring_view klic = typ <= kDataPath ? kKlicProduktu : kSdilenyKlic;
    std::wstring cesta;
    const bool nalezeno = typ >= kInstallPath && typ <= kCommonDataPath &&
                          (CtiString(Hive::Machine, klic, kHodnoty[typ], cesta) ||
                           CtiString(Hive::User, klic, kHodnoty[typ], cesta));
    if (!nalezeno) {
        TOR_THROW(L"Nelze načíst Install/Data Path z registru Windows (z HKLM ani z HKCU), chyba instalace programu");
    }
    if (cesta.empty() || cesta.back() != L'/') cesta += L'/';
    return cesta;
}

std::wstring Adresar(std::wstring_view podadresar, int typ, bool ponechatOddelovac, bool zalozit) {
    std::wstring cesta = InstalacniCesta(typ) + std::wstring(podadresar);
    if (cesta.back() != L'/') cesta += L'/';
    if (zalozit) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(WideNaUtf8(cesta)), error);
        if (error) TOR_THROW_CODE(L"Adresář nelze založit", error.value());
    }
    if (!ponechatOddelovac) cesta.pop_back();
    return cesta;
}

}  // namespace CTorRegistry
