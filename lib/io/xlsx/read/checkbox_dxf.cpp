// Feature property bags (XFComplements -> XFComplement -> XFControls ->
// Checkbox chains) and the dxfs list, whose positions are the dxfIds.
#include "io/xlsx/read/checkbox_dxf.h"

#include <optional>

#include "io/text/value_parsers.h"
#include "io/xlsx/common/reader_routines.h"
#include "io/xml/xml_reader.h"

namespace zorv::io {

namespace {

constexpr std::string_view kBagRelType = "/office/2022/11/relationships/FeaturePropertyBag";

struct BagItem {
    std::string key;
    std::uint64_t bag = 0;
};
struct Bag {
    std::string type;
    std::vector<BagItem> items;
};

std::optional<std::uint64_t> first_item(const std::vector<Bag>& bags, std::uint64_t bag, std::string_view type,
                                        std::string_view key) {
    if (bag >= bags.size() || bags[bag].type != type) return std::nullopt;
    for (const auto& item : bags[bag].items)
        if (item.key == key) return item.bag;
    return std::nullopt;
}

}  // namespace

CheckboxComplements parse_feature_property_bags(std::string_view text) {
    text = xml_without_bom(text);
    std::vector<Bag> bags;
    bool inside_bag = false;
    std::string array_key;
    XmlReader reader{text};
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        if (auto* start = std::get_if<XmlStart>(&event)) {
            const std::string_view local = xml_local_name(start->name);
            if (local == "bag") {
                bags.push_back({xml_attr(start->attrs, "type").value_or(""), {}});
                inside_bag = true;
            } else if (inside_bag && local == "a") {
                array_key = xml_attr(start->attrs, "k").value_or("");
            } else if (inside_bag && local == "bagId") {
                std::string key = xml_attr(start->attrs, "k").value_or(array_key);
                const std::string value = xml_read_text(reader);
                if (auto id = parse_unsigned_u64(trim_ws(value)); id && !bags.empty())
                    bags.back().items.push_back({std::move(key), *id});
            }
        } else if (auto* empty = std::get_if<XmlEmpty>(&event)) {
            if (xml_local_name(empty->name) == "bag") bags.push_back({xml_attr(empty->attrs, "type").value_or(""), {}});
        } else if (auto* end = std::get_if<XmlEnd>(&event)) {
            const std::string_view local = xml_local_name(end->name);
            if (local == "bag") inside_bag = false;
            else if (local == "a") array_key.clear();
        }
    }
    CheckboxComplements set;
    for (const auto& bag : bags) {
        if (bag.type != "XFComplements") continue;
        std::uint32_t number = 0;
        for (const auto& item : bag.items) {
            if (item.key != "MappedFeaturePropertyBags") continue;
            const std::uint32_t i = number++;
            auto controls = first_item(bags, item.bag, "XFComplement", "XFControls");
            if (!controls) continue;
            auto control = first_item(bags, *controls, "XFControls", "CellControl");
            if (!control) continue;
            if (*control < bags.size() && bags[*control].type == "Checkbox") set.insert(i);
        }
    }
    return set;
}

Result<CheckboxComplements> read_feature_property_bags(const ZipArchive& archive,
                                                       const std::map<std::string, Relationship>& workbook_relationships) {
    std::string part = "xl/featurePropertyBag/featurePropertyBag.xml";
    for (const auto& [id, rel] : workbook_relationships)
        if (rel.type.ends_with(kBagRelType)) {
            part = resolve_part_target("xl", rel.target);
            break;
        }
    const auto text = ZORV_TRY(zip_read_optional_text(archive, part));
    if (!text) return CheckboxComplements{};
    return parse_feature_property_bags(*text);
}

std::vector<DxfFormat> read_dxf_formats(std::string_view styles_text) {
    std::vector<DxfFormat> list;
    const std::size_t at = styles_text.find("<dxfs");
    if (at == std::string_view::npos) return list;
    XmlReader reader{styles_text.substr(at)};
    bool in_dxf = false, in_font = false, in_fill = false;
    DxfFormat current;
    auto flag = [](std::string_view attrs) -> std::uint8_t {
        auto val = xml_attr(attrs, "val");
        return !val || *val == "true" || *val == "1" ? 1 : 0;
    };
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        if (auto* end = std::get_if<XmlEnd>(&event)) {
            const std::string_view local = xml_local_name(end->name);
            if (local == "dxf" && in_dxf) {
                list.push_back(current);
                in_dxf = false;
            } else if (local == "dxfs") {
                break;
            } else if (local == "font") {
                in_font = false;
            } else if (local == "fill") {
                in_fill = false;
            }
            continue;
        }
        const bool is_start = std::holds_alternative<XmlStart>(event);
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view name = opening->name, attrs = opening->attrs;
        const std::string_view local = xml_local_name(name);
        if (local == "dxf") {
            if (is_start) {
                in_dxf = true;
                current = DxfFormat{};
            } else {
                list.push_back(DxfFormat{});
            }
            continue;
        }
        if (!in_dxf) continue;
        if (local == "font") in_font = is_start;
        else if (local == "fill") in_fill = is_start;
        else if (in_font && local == "b") current.bold = flag(attrs);
        else if (in_font && local == "i") current.italic = flag(attrs);
        else if (in_font && local == "strike") current.strike = flag(attrs);
        else if (in_font && local == "u") {
            auto val = xml_attr(attrs, "val");
            current.underline = val && *val == "none" ? 0 : 1;
        } else if (in_font && local == "color") {
            auto rgb = xml_attr(attrs, "rgb");
            auto color = rgb ? parse_hex_color(*rgb) : std::nullopt;
            current.has_font_color = color ? 1 : 0;
            current.font_color = color.value_or(0);
        } else if (in_fill && local == "bgColor") {
            if (auto rgb = xml_attr(attrs, "rgb"))
                if (auto color = parse_hex_color(*rgb)) current.has_fill_color = 1, current.fill_color = *color;
        } else if (in_fill && local == "fgColor" && !current.has_fill_color) {
            if (auto rgb = xml_attr(attrs, "rgb"))
                if (auto color = parse_hex_color(*rgb)) current.has_fill_color = 1, current.fill_color = *color;
        }
    }
    return list;
}

}  // namespace zorv::io
