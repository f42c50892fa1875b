#include "app/json.h"

#include "cad/dxf/tag.h"

namespace toru::app {

namespace {

void quote(std::string& out, const std::string& s) {
    out += '"';
    for (const char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

void Json::set(std::string key, Json value) {
    auto& members = std::get<Members>(value_);
    for (auto& [k, v] : members) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    members.emplace_back(std::move(key), std::move(value));
}

void Json::push(Json value) { std::get<Items>(value_).push_back(std::move(value)); }

std::string Json::dump() const {
    std::string out;
    dumpTo(out);
    return out;
}

void Json::dumpTo(std::string& out) const {
    if (std::holds_alternative<std::nullptr_t>(value_)) out += "null";
    else if (const auto* s = std::get_if<std::string>(&value_)) quote(out, *s);
    else if (const auto* i = std::get_if<std::int64_t>(&value_)) out += std::to_string(*i);
    else if (const auto* d = std::get_if<double>(&value_)) out += cad::dxf::formatReal(*d);
    else if (const auto* b = std::get_if<bool>(&value_)) out += *b ? "true" : "false";
    else if (const auto* members = std::get_if<Members>(&value_)) {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : *members) {
            if (!first) out += ',';
            first = false;
            quote(out, key);
            out += ':';
            value.dumpTo(out);
        }
        out += '}';
    } else if (const auto* items = std::get_if<Items>(&value_)) {
        out += '[';
        for (std::size_t i = 0; i < items->size(); ++i) {
            if (i) out += ',';
            (*items)[i].dumpTo(out);
        }
        out += ']';
    }
}

std::string Json::text() const {
    std::string out;
    textTo(out, 0);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void Json::textTo(std::string& out, int indent) const {
    const std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
    if (const auto* members = std::get_if<Members>(&value_)) {
        for (const auto& [key, value] : *members) {
            const bool nested = std::holds_alternative<Members>(value.value_) &&
                                !std::get<Members>(value.value_).empty();
            out += pad + key + ":";
            if (nested) {
                out += "\n";
                value.textTo(out, indent + 1);
            } else {
                out += " ";
                std::string inner;
                value.dumpTo(inner);
                out += inner + "\n";
            }
        }
        return;
    }
    std::string inner;
    dumpTo(inner);
    out += pad + inner + "\n";
}

}  // namespace toru::app
