// General-style number text: integers as they are below 1e15, ten significant
// digits between 1e-9 and 1e11, otherwise scientific with five decimals.
#include "sheet/value/general_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace zorv::sheet {

namespace {

std::string to_chars_string(double x, std::chars_format fmt, int precision) {
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, x, fmt, precision);
    return std::string(buf, res.ptr);
}

void strip_trailing_zeros(std::string& s) {
    if (s.find('.') == std::string::npos) return;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
}

// floor(log10(ax)) for a finite positive ax, corrected against log10's rounding.
int decimal_exponent(double ax) {
    int e = static_cast<int>(std::floor(std::log10(ax)));
    if (std::pow(10.0, e) > ax) --e;
    else if (std::pow(10.0, e + 1) <= ax) ++e;
    return e;
}

}  // namespace

std::string number_to_general_text(double x, char decimal) {
    if (!std::isfinite(x)) return "#NUM!";
    if (x == 0) return "0";
    double ax = std::fabs(x);
    std::string text;
    if (ax < 1e15 && std::trunc(x) == x) {
        text = std::to_string(static_cast<std::int64_t>(x));
    } else if (ax >= 1e-9 && ax < 1e11) {
        int d = ax < 1 ? 10 : std::clamp(9 - decimal_exponent(ax), 0, 10);
        text = to_chars_string(x, std::chars_format::fixed, d);
        strip_trailing_zeros(text);
    } else {
        std::string sci = to_chars_string(x, std::chars_format::scientific, 5);
        std::size_t e = sci.find('e');
        std::string mantissa = sci.substr(0, e);
        strip_trailing_zeros(mantissa);
        std::string_view exp = std::string_view(sci).substr(e + 1);
        char sign = '+';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
            sign = exp[0];
            exp.remove_prefix(1);
        }
        while (exp.size() > 2 && exp[0] == '0') exp.remove_prefix(1);
        text = mantissa + "E" + sign + (exp.size() < 2 ? "0" : "") + std::string(exp);
    }
    if (decimal != '.') std::replace(text.begin(), text.end(), '.', decimal);
    return text;
}

}  // namespace zorv::sheet
