// Survey point import: "nactiGPS" (WGS-84 latitude and longitude, converted to
// S-JTSK) and "nactiJTSK" (S-JTSK coordinates) read a semicolon-separated file
// and draw each point in model space as a small circle with its label.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class SurveyMode { Gps, Jtsk };

struct SurveyPoint {
    double latitude = 0.0;   // degrees (GPS)
    double longitude = 0.0;  // degrees (GPS)
    double X = 0.0;          // S-JTSK southing, metres
    double Y = 0.0;          // S-JTSK westing, metres
    double Z = 0.0;          // height, metres
    std::int32_t code = 0;
    std::int32_t number = 0;
    std::wstring name;
};

// One line of a survey file: decimal commas read as points, fields split at ";".
// Raises std::invalid_argument (or std::out_of_range) for a real field that is not a number.
SurveyPoint ParseSurveyPointLine(std::string line, SurveyMode mode);
// WGS-84 latitude and longitude (degrees) and height (metres) to S-JTSK (X, Y) in metres.
std::pair<double, double> WgsToJtsk(double latitude, double longitude, double height);
// A survey line that is no point: its number (from 1) and its text.
struct SurveyLineError {
    int line = 0;
    std::string text;
};
// Reads the points of a survey file's bytes (cleared first); the first line that
// is no point ends the reading, and what was read before it stays.
std::optional<SurveyLineError> ReadSurveyPoints(std::istream& in, std::vector<SurveyPoint>& points, SurveyMode mode);
// Reads the file into points (cleared first). True when it was read to its end; a
// failure is shown in a box and what was read before it stays.
bool ReadSurveyPointFile(const std::filesystem::path& file, std::vector<SurveyPoint>& points, SurveyMode mode);
// Draws each point in model space of the working drawing: a circle of radius 0.5
// and its label "name - Z m", coloured by its code.
void DrawSurveyPoints(const std::vector<SurveyPoint>& points);
// The body of both commands: the file dialog, reading, drawing.
void ImportSurveyPoints(SurveyMode mode);

void PrikazNactiGps();
void PrikazNactiJtsk();
