// Protection elements as written: an action attribute is true when the action
// is locked, and only attributes that differ from the schema's default are
// written, so a protection allowing exactly the defaults carries none.
#include "io/xlsx/write/protection_write.h"

#include <cstdio>
#include <variant>

#include "io/xlsx/common/protection_attributes.h"
#include "io/xlsx/write/cell_values_write.h"
#include "io/xml/xml_escape.h"

namespace zorv::io {

namespace {

void write_attr(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += xml_escape(value).str();
    out += '"';
}

}  // namespace

void write_protection_hash_attrs(std::string& out, const sheet::ProtectionHashes& hashes, std::string_view prefix) {
    for (const sheet::ProtectionHash& hash : hashes) {
        if (const auto* legacy = std::get_if<sheet::LegacyHash>(&hash)) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(legacy->value));
            write_attr(out, prefixed_attr_name(prefix, "password"), digits);
        } else if (const auto* salted = std::get_if<sheet::SaltedHash>(&hash)) {
            write_attr(out, prefixed_attr_name(prefix, "algorithmName"), salted->algorithm_name);
            write_attr(out, prefixed_attr_name(prefix, "hashValue"), salted->hash_value);
            write_attr(out, prefixed_attr_name(prefix, "saltValue"), salted->salt_value);
            write_attr(out, prefixed_attr_name(prefix, "spinCount"), std::to_string(salted->spin_count));
        }
    }
}

void write_sheet_protection(std::string& out, const sheet::Sheet& sheet) {
    if (!sheet.protection) return;
    const sheet::SheetProtection& protection = *sheet.protection;
    out += "<sheetProtection";
    write_protection_hash_attrs(out, protection.hashes);
    out += " sheet=\"1\"";
    for (const ProtectionAction& action : kProtectionActions) {
        const bool allowed = (protection.allowances & action.bit) != 0;
        if (allowed == action.allowed_when_absent) continue;
        out += ' ';
        out += action.name;
        out += allowed ? "=\"0\"" : "=\"1\"";
    }
    out += "/>";
}

void write_protected_ranges(std::string& out, const sheet::Sheet& sheet) {
    if (sheet.edit_ranges.empty()) return;
    out += "<protectedRanges>";
    for (const sheet::AllowedEditRange& range : sheet.edit_ranges) {
        out += "<protectedRange";
        write_protection_hash_attrs(out, range.hashes);
        write_attr(out, "sqref", sqref_text(range.ranges));
        write_attr(out, "name", range.title);
        std::size_t first_child = 0;
        if (range.descriptor_attribute && !range.security_descriptors.empty()) {
            write_attr(out, "securityDescriptor", range.security_descriptors.front());
            first_child = 1;
        }
        if (first_child == range.security_descriptors.size()) {
            out += "/>";
            continue;
        }
        out += '>';
        for (std::size_t i = first_child; i < range.security_descriptors.size(); ++i) {
            out += "<securityDescriptor>";
            out += xml_escape_text(range.security_descriptors[i]).str();
            out += "</securityDescriptor>";
        }
        out += "</protectedRange>";
    }
    out += "</protectedRanges>";
}

void write_workbook_protection(std::string& out, const sheet::Workbook& workbook) {
    const sheet::WorkbookLocks& locks = workbook.workbook_locks;
    if (!workbook.structure_protection && locks == sheet::WorkbookLocks{}) return;
    out += "<workbookProtection";
    write_protection_hash_attrs(
        out, workbook.structure_protection ? workbook.structure_protection->hashes : locks.workbook_hashes,
        "workbook");
    if (locks.workbook_password_character_set)
        write_attr(out, "workbookPasswordCharacterSet", *locks.workbook_password_character_set);
    write_protection_hash_attrs(out, locks.revisions_hashes, "revisions");
    if (locks.revisions_password_character_set)
        write_attr(out, "revisionsPasswordCharacterSet", *locks.revisions_password_character_set);
    if (workbook.structure_protection) out += " lockStructure=\"1\"";
    if (locks.lock_windows) out += " lockWindows=\"1\"";
    if (locks.lock_revision) out += " lockRevision=\"1\"";
    out += "/>";
}

}  // namespace zorv::io
