// Rich text containers: a depth count over the pull events; text only from t
// elements outside phonetic runs; properties only inside rPr.
#include "io/xlsx/read/rich_text_read.h"

#include <charconv>

#include "io/text/value_parsers.h"
#include "io/xlsx/common/reader_routines.h"

namespace zorv::io {

namespace {

bool flag_value(std::string_view attrs) {
    auto val = xml_attr(attrs, "val");
    if (!val) return true;
    return !(*val == "false" || *val == "0");
}

void apply_property(sheet::RichRun& run, std::string_view name, std::string_view attrs,
                    const std::array<std::uint32_t, 12>& theme_colors) {
    if (name == "b") run.bold = flag_value(attrs);
    else if (name == "i") run.italic = flag_value(attrs);
    else if (name == "strike") run.strike = flag_value(attrs);
    else if (name == "u") {
        auto val = xml_attr(attrs, "val");
        run.underline = !(val && *val == "none");
    } else if (name == "sz") {
        run.size.reset();
        if (auto val = xml_attr(attrs, "val"))
            if (auto size = parse_decimal(trim_ws(*val))) run.size = static_cast<float>(*size);
    } else if (name == "rFont") {
        auto val = xml_attr(attrs, "val");
        run.font = val ? sheet::make_shared_text(*val) : nullptr;
    } else if (name == "color") {
        const XlsxColor color = read_color_attrs(attrs, theme_colors);
        if (color.kind == XlsxColorKind::None) run.color.reset();
        else run.color = color.rgb;
    } else if (name == "vertAlign") {
        auto val = xml_attr(attrs, "val");
        run.vert_align = val && *val == "superscript" ? 1 : val && *val == "subscript" ? 2 : 0;
    }
}

}  // namespace

RichTextRead read_rich_text_runs(XmlReader& reader, const std::array<std::uint32_t, 12>& theme_colors) {
    RichTextRead result;
    sheet::RichRuns runs;
    std::optional<sheet::RichRun> current;
    int depth = 1;
    bool phonetic = false;
    bool in_properties = false;
    while (depth > 0) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        if (auto* start = std::get_if<XmlStart>(&event)) {
            const std::string_view name = xml_local_name(start->name);
            if (name == "t" && !phonetic) {
                std::string text = decode_x_escapes(xml_read_text(reader));
                sheet::RichRun run = current.value_or(sheet::RichRun{});
                run.len = text.size();
                runs.push_back(std::move(run));
                result.text += text;
                continue;
            }
            ++depth;
            if (name == "r") current.reset();
            else if (name == "rPh") phonetic = true;
            else if (name == "rPr") {
                current = sheet::RichRun{};
                in_properties = true;
            } else if (in_properties) {
                if (!current) current = sheet::RichRun{};
                apply_property(*current, name, start->attrs, theme_colors);
            }
        } else if (auto* empty = std::get_if<XmlEmpty>(&event)) {
            const std::string_view name = xml_local_name(empty->name);
            if (name == "r") current.reset();
            else if (name == "rPr") current = sheet::RichRun{};
            else if (in_properties && name != "t") {
                if (!current) current = sheet::RichRun{};
                apply_property(*current, name, empty->attrs, theme_colors);
            }
        } else if (auto* end = std::get_if<XmlEnd>(&event)) {
            --depth;
            const std::string_view name = xml_local_name(end->name);
            if (name == "rPh") phonetic = false;
            else if (name == "rPr") in_properties = false;
        }
    }
    result.runs = sheet::rich_runs_merge(std::move(runs));
    return result;
}

}  // namespace zorv::io
