// Protection elements of the worksheet and workbook parts. An attribute of
// sheetProtection that is true means the action is locked, so an allowance
// bit is set exactly when its attribute is not true (or absent and allowed
// by default).
#include "io/xlsx/read/protection_read.h"

#include <algorithm>
#include <optional>
#include <string>

#include "io/xlsx/common/protection_attributes.h"
#include "io/xlsx/common/reader_routines.h"
#include "sheet/addr/addr.h"

namespace zorv::io {

namespace {

// Optional "+", then hexadecimal digits (leading zeros allowed) up to FFFF.
std::optional<uint16_t> parse_legacy_hash(std::string_view text) {
    text = trim_ws(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint32_t value = 0;
    for (const char ch : text) {
        uint32_t digit;
        if (ch >= '0' && ch <= '9') digit = static_cast<uint32_t>(ch - '0');
        else if (ch >= 'a' && ch <= 'f') digit = static_cast<uint32_t>(ch - 'a') + 10;
        else if (ch >= 'A' && ch <= 'F') digit = static_cast<uint32_t>(ch - 'A') + 10;
        else return std::nullopt;
        value = value * 16 + digit;
        if (value > 0xFFFF) return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

void mark_skipped(sheet::SkippedContent& skipped, const std::string& kind) {
    if (std::find(skipped.kinds.begin(), skipped.kinds.end(), kind) == skipped.kinds.end())
        skipped.kinds.push_back(kind);
}

}  // namespace

sheet::ProtectionHashes read_protection_hashes(std::string_view attrs, std::string_view prefix) {
    sheet::ProtectionHashes hashes;
    if (auto password = xml_attr(attrs, prefixed_attr_name(prefix, "password")))
        if (auto value = parse_legacy_hash(*password)) hashes.emplace_back(sheet::LegacyHash{*value});
    auto algorithm = xml_attr(attrs, prefixed_attr_name(prefix, "algorithmName"));
    auto hash = xml_attr(attrs, prefixed_attr_name(prefix, "hashValue"));
    auto salt = xml_attr(attrs, prefixed_attr_name(prefix, "saltValue"));
    if (algorithm && hash && salt) {
        sheet::SaltedHash salted{std::move(*algorithm), std::move(*hash), std::move(*salt), 0};
        if (auto spins = xml_attr(attrs, prefixed_attr_name(prefix, "spinCount")))
            salted.spin_count = parse_unsigned_u32(trim_ws(*spins)).value_or(0);
        hashes.emplace_back(std::move(salted));
    }
    return hashes;
}

void read_sheet_protection(std::string_view attrs, sheet::Sheet& sheet) {
    if (!xml_bool(xml_attr(attrs, "sheet"))) {
        sheet.protection.reset();
        return;
    }
    sheet::SheetProtection protection;
    protection.allowances = 0;
    for (const ProtectionAction& action : kProtectionActions) {
        const std::optional<std::string> value = xml_attr(attrs, action.name);
        const bool allowed = value ? !xml_bool(value) : action.allowed_when_absent;
        if (allowed) protection.allowances |= action.bit;
    }
    protection.hashes = read_protection_hashes(attrs);
    sheet.protection = std::move(protection);
}

void read_protected_range(XmlReader& reader, std::string_view attrs, bool is_start, sheet::Sheet& sheet) {
    sheet::AllowedEditRange range;
    range.title = xml_attr(attrs, "name").value_or("");
    range.hashes = read_protection_hashes(attrs);
    if (auto descriptor = xml_attr(attrs, "securityDescriptor")) {
        range.security_descriptors.push_back(std::move(*descriptor));
        range.descriptor_attribute = true;
    }
    if (is_start) {
        int depth = 1;
        while (depth > 0) {
            const XmlEvent event = xml_next_event(reader);
            if (std::holds_alternative<XmlEof>(event)) break;
            if (std::holds_alternative<XmlEnd>(event)) {
                --depth;
            } else if (const auto* start = std::get_if<XmlStart>(&event)) {
                if (xml_local_name(start->name) == "securityDescriptor" && depth == 1) {
                    range.security_descriptors.push_back(xml_read_text(reader));
                } else {
                    ++depth;
                }
            } else if (const auto* empty = std::get_if<XmlEmpty>(&event)) {
                if (xml_local_name(empty->name) == "securityDescriptor" && depth == 1)
                    range.security_descriptors.emplace_back();
            }
        }
    }
    const std::optional<std::string> sqref = xml_attr(attrs, "sqref");
    std::optional<std::vector<sheet::CellRange>> ranges = sqref ? sheet::parse_range_list(*sqref) : std::nullopt;
    if (!ranges) {
        mark_skipped(sheet.skipped, "protected ranges");
        return;
    }
    range.ranges = std::move(*ranges);
    sheet.edit_ranges.push_back(std::move(range));
}

void read_workbook_protection(std::string_view attrs, sheet::Workbook& workbook) {
    sheet::ProtectionHashes hashes = read_protection_hashes(attrs, "workbook");
    sheet::WorkbookLocks locks;
    if (xml_bool(xml_attr(attrs, "lockStructure"))) {
        sheet::SheetProtection protection;
        protection.hashes = std::move(hashes);
        workbook.structure_protection = std::move(protection);
    } else {
        workbook.structure_protection.reset();
        locks.workbook_hashes = std::move(hashes);
    }
    locks.lock_windows = xml_bool(xml_attr(attrs, "lockWindows"));
    locks.lock_revision = xml_bool(xml_attr(attrs, "lockRevision"));
    locks.revisions_hashes = read_protection_hashes(attrs, "revisions");
    locks.workbook_password_character_set = xml_attr(attrs, "workbookPasswordCharacterSet");
    locks.revisions_password_character_set = xml_attr(attrs, "revisionsPasswordCharacterSet");
    workbook.workbook_locks = std::move(locks);
}

}  // namespace zorv::io
