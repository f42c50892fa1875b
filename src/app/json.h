// A small JSON value for the tool's machine-readable output.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace toru::app {

class Json {
public:
    using Members = std::vector<std::pair<std::string, Json>>;
    using Items = std::vector<Json>;

    Json() : value_(nullptr) {}
    explicit Json(std::string s) : value_(std::move(s)) {}
    explicit Json(const char* s) : value_(std::string(s)) {}
    explicit Json(std::int64_t i) : value_(i) {}
    explicit Json(double d) : value_(d) {}
    explicit Json(bool b) : value_(b) {}

    static Json object() { Json j; j.value_ = Members{}; return j; }
    static Json array() { Json j; j.value_ = Items{}; return j; }

    // Members keep the order they were set in.
    void set(std::string key, Json value);
    template <class T>
    void set(std::string key, T value) { set(std::move(key), Json(value)); }
    void push(Json value);

    std::string dump() const;  // compact JSON
    std::string text() const;  // indented "key: value" lines for people

private:
    void dumpTo(std::string& out) const;
    void textTo(std::string& out, int indent) const;

    std::variant<std::nullptr_t, std::string, std::int64_t, double, bool, Members, Items> value_;
};

}  // namespace toru::app
