// The registry store of the module's settings: per user values and the installation folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cad/registry/registry.h"

namespace CTorRegistry {

// The product key and the shared key; a group is appended to the product key.
inline constexpr std::wstring_view kKlicProduktu = L"Software\\Vorkasteln\\Tarbenovy Vuvazoz\\";
inline constexpr std::wstring_view kSdilenyKlic = L"Software\\Vorkasteln\\";

// Installation folders by their type (1..4); 0 names no folder.
enum TypCesty : int { kNull = 0, kInstallPath = 1, kDataPath = 2, kCommonInstallPath = 3, kCommonDataPath = 4 };

// Writes a text value (HKCU) under a full subkey.
void ZapisString(std::wstring_view subkey, std::wstring_view name, std::wstring_view text);
// Reads a text value; false when it is missing, not text or longer than 499 characters.
bool CtiString(cad::registry::Hive root, std::wstring_view subkey, std::wstring_view name, std::wstring& text);

// Binary values under the product key followed by the group.
void ZapisInt(std::wstring_view name, long value, std::wstring_view group);
void ZapisToggles(std::wstring_view name, unsigned short value, std::wstring_view group);
void ZapisBool(std::wstring_view name, bool value, std::wstring_view group);
void ZapisDouble(std::wstring_view name, double value, std::wstring_view group);
bool CtiInt(std::wstring_view name, long& value, std::wstring_view group);
bool CtiToggles(std::wstring_view name, unsigned short& value, std::wstring_view group);
bool CtiBool(std::wstring_view name, bool& value, std::wstring_view group);
bool CtiDouble(std::wstring_view name, double& value, std::wstring_view group);

// The installation folder of the type, with a trailing "/"; raises the installation error when neither hive has it.
std::wstring InstalacniCesta(int typ);
// Installation folder + sub-folder; the trailing "/" kept only on request; created on request.
std::wstring Adresar(std::wstring_view podadresar, int typ, bool ponechatOddelovac, bool zalozit);

}  // namespace CTorRegistry
