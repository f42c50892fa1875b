// The module's version, shown by the load line and the About box.
#pragma once

inline constexpr const wchar_t* kVerzeText = L"2026";
inline constexpr int kVerze = 2026;
inline constexpr int kSestaveni = 3;
inline constexpr const wchar_t* kDatumSestaveni = L"Mar 31 2026";
inline constexpr const wchar_t* kCilovyHostitel = L"BricsCAD 2022";
