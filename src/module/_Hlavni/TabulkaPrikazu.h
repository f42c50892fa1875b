// The commands the module registers with the host.
#pragma once

#include <string_view>
#include <vector>

struct Prikaz {
    std::string_view globalni;
    std::string_view mistni;
    int priznaky;  // 2: the command takes the pick-first set
    void (*obsluha)();
};

inline constexpr std::string_view kSkupinaUtilit = "TORU_utility";
inline constexpr std::string_view kSkupinaNastaveni = "TORU_nastaveniUtilit";

// The main group's commands, in order of registration.
const std::vector<Prikaz>& PrikazyUtilit();
// The settings group: "muset" alone.
const std::vector<Prikaz>& PrikazyNastaveni();

// Opens the settings dialog ("muset" and the first-run question).
void SpustNastaveni();
