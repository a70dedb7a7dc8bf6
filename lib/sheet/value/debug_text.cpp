// The diagnostic text of a value (value_debug and operator<<). A lambda's
// body is a formula tree, which the formula layer above prints: it installs
// its printer here, and a literal node of a tree prints through value_debug.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "sheet/value/value.h"

namespace zorv::sheet {
namespace {

// Constant-initialised, so it is null (not garbage) for code that runs before
// dynamic initialisation has reached the installer.
constinit LambdaBodyPrinter body_printer = nullptr;

void debug_double(std::string& out, double x) {
    if (std::isnan(x)) { out += "NaN"; return; }
    if (std::isinf(x)) { out += x < 0 ? "-inf" : "inf"; return; }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    out += s;
    if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void debug_string(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') { out += "\\n"; continue; }
        out += c;
    }
    out += '"';
}

void debug_value(std::string& out, const Value& v);

void debug_matrix(std::string& out, const Matrix& m) {
    out += "Matrix { rows: " + std::to_string(m.rows) + ", cols: " + std::to_string(m.cols) + ", data: [";
    for (std::size_t i = 0; i < m.data.size(); ++i) {
        if (i) out += ", ";
        debug_value(out, m.data[i]);
    }
    out += "] }";
}

void debug_lambda(std::string& out, const Lambda& l) {
    out += "Lambda { params: [";
    for (std::size_t i = 0; i < l.params.size(); ++i) {
        if (i) out += ", ";
        debug_string(out, l.params[i] ? *l.params[i] : std::string());
    }
    out += "], body: ";
    if (!l.body) {
        out += "None";
    } else if (body_printer) {
        out += body_printer(*l.body);
    } else {
        out += "<no formula printer linked>";
    }
    out += ", captured: [";
    for (std::size_t i = 0; i < l.captured.size(); ++i) {
        if (i) out += ", ";
        out += '(';
        debug_string(out, l.captured[i].first ? *l.captured[i].first : std::string());
        out += ", ";
        debug_value(out, l.captured[i].second);
        out += ')';
    }
    out += "] }";
}

void debug_value(std::string& out, const Value& v) {
    switch (v.tag()) {
        case ValueTag::Empty: out += "Empty"; return;
        case ValueTag::Number: out += "Number("; debug_double(out, v.as_number()); break;
        case ValueTag::Text: out += "Text("; debug_string(out, v.as_text()); break;
        case ValueTag::Bool: out += v.as_bool() ? "Bool(true" : "Bool(false"; break;
        case ValueTag::Error: out += "Error("; out += cell_error_name(v.as_error()); break;
        case ValueTag::Array: out += "Array("; debug_matrix(out, *v.as_array()); break;
        case ValueTag::Lambda: out += "Lambda("; debug_lambda(out, *v.as_lambda()); break;
    }
    out += ')';
}

}  // namespace

void install_lambda_body_printer(LambdaBodyPrinter printer) { body_printer = printer; }

std::string value_debug(const Value& value) {
    std::string out;
    debug_value(out, value);
    return out;
}

std::ostream& operator<<(std::ostream& out, const Value& value) { return out << value_debug(value); }

}  // namespace zorv::sheet
