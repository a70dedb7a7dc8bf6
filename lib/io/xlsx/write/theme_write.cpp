// xl/theme/theme1.xml from the workbook's theme record. The model holds the
// twelve scheme colours and the two Latin fonts; the format scheme is fixed.
#include "io/xlsx/write/theme_write.h"

#include "io/text/value_parsers.h"
#include "io/xml/xml_escape.h"

namespace zorv::io {

namespace {

std::string font_or(std::string_view font, std::string_view fallback) {
    return xml_escape(font.empty() ? fallback : font).to_string();
}

// Three entries per list, as the format requires.
constexpr std::string_view kFormatScheme =
    "<a:fmtScheme name=\"Office\"><a:fillStyleLst>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "</a:fillStyleLst><a:lnStyleLst>"
    "<a:ln w=\"6350\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
    "<a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
    "<a:ln w=\"19050\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
    "</a:lnStyleLst><a:effectStyleLst>"
    "<a:effectStyle><a:effectLst/></a:effectStyle>"
    "<a:effectStyle><a:effectLst/></a:effectStyle>"
    "<a:effectStyle><a:effectLst/></a:effectStyle>"
    "</a:effectStyleLst><a:bgFillStyleLst>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "</a:bgFillStyleLst></a:fmtScheme>";

}  // namespace

std::string write_theme_xml(const sheet::Theme& theme) {
    static const char* names[12] = {"dk1", "lt1", "dk2", "lt2", "accent1", "accent2",
                                    "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
    const std::string name = font_or(theme.name, "Office Theme");
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out += "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"" + name + "\">";
    out += "<a:themeElements><a:clrScheme name=\"" + name + "\">";
    for (int i = 0; i < 12; ++i) {
        out += std::string("<a:") + names[i] + "><a:srgbClr val=\"" + hex_color_text(theme.colors[i]) + "\"/></a:" + names[i] + ">";
    }
    out += "</a:clrScheme><a:fontScheme name=\"" + name + "\">";
    out += "<a:majorFont><a:latin typeface=\"" + font_or(theme.major_font, "Calibri Light") +
           "\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont>";
    out += "<a:minorFont><a:latin typeface=\"" + font_or(theme.minor_font, "Calibri") +
           "\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme>";
    out += kFormatScheme;
    out += "</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
    return out;
}

}  // namespace zorv::io
