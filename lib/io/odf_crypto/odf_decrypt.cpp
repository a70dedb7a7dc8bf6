// Password-protected ODF packages back to plain ones. The manifest walk is
// forgiving (a malformed manifest ends the walk, not the call); entries are
// decrypted smallest first so a wrong password costs one small entry.
#include "io/odf_crypto/odf_decrypt.h"

#include <map>
#include <set>

#include "io/crypto/base64.h"
#include "io/odf_crypto/odf_entry_decrypt.h"
#include "io/xml/xml_reader.h"
#include "io/zip/zip_reader.h"
#include "io/zip/zip_writer.h"

namespace zorv::io {
namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A 32-bit unsigned decimal with an optional "+", blanks around it allowed; else the fallback.
std::uint32_t parse_u32(const std::optional<std::string>& text, std::uint32_t fallback) {
    if (!text) return fallback;
    std::string_view value = *text;
    while (!value.empty() && is_ascii_space(value.front())) value.remove_prefix(1);
    while (!value.empty() && is_ascii_space(value.back())) value.remove_suffix(1);
    if (!value.empty() && value[0] == '+') value.remove_prefix(1);
    if (value.empty()) return fallback;
    std::uint64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return fallback;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        if (number > 0xFFFFFFFFull) return fallback;
    }
    return static_cast<std::uint32_t>(number);
}

Result<CryptoBytes> base64_attr(std::string_view attrs, std::string_view name) {
    return base64_decode(xml_attr(attrs, name).value_or(""));
}

DecryptResult<std::vector<OdfEncryptionData>> read_manifest_records(std::string_view manifest) {
    std::vector<OdfEncryptionData> records;
    std::string current_path;
    XmlReader reader{manifest, 0};
    while (true) {
        const XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view name = opening->name, attrs = opening->attrs;
        const std::string_view local = xml_local_name(name);
        auto text = [&](std::string_view attr) { return xml_attr(attrs, attr).value_or(""); };
        if (local == "file-entry") {
            current_path = text("full-path");
        } else if (local == "encryption-data") {
            OdfEncryptionData record;
            record.full_path = current_path;
            record.checksum_type = text("checksum-type");
            record.checksum = ZORV_TRY(base64_attr(attrs, "checksum"));
            records.push_back(std::move(record));
        } else if (records.empty()) {
            continue;
        } else if (local == "algorithm") {
            records.back().algorithm_name = text("algorithm-name");
            records.back().initialisation_vector = ZORV_TRY(base64_attr(attrs, "initialisation-vector"));
        } else if (local == "start-key-generation") {
            records.back().start_key_generation_name = text("start-key-generation-name");
        } else if (local == "key-derivation") {
            OdfEncryptionData& record = records.back();
            record.key_derivation_name = text("key-derivation-name");
            record.iteration_count = parse_u32(xml_attr(attrs, "iteration-count"), 0);
            record.salt = ZORV_TRY(base64_attr(attrs, "salt"));
            record.key_size = parse_u32(xml_attr(attrs, "key-size"), 16);
            record.argon2_iterations = parse_u32(xml_attr(attrs, "argon2-iterations"), 0);
            record.argon2_memory = parse_u32(xml_attr(attrs, "argon2-memory"), 0);
            record.argon2_lanes = parse_u32(xml_attr(attrs, "argon2-lanes"), 0);
        }
    }
    return records;
}

// One record per entry: a manifest naming an entry twice gets its last record, the
// one whose result the package keeps, so earlier duplicates cost no derivation.
std::vector<OdfEncryptionData> last_record_per_entry(std::vector<OdfEncryptionData> records) {
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < records.size(); ++i) last[records[i].full_path] = i;
    std::vector<OdfEncryptionData> kept;
    kept.reserve(last.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        if (last[records[i].full_path] == i) kept.push_back(std::move(records[i]));
    return kept;
}

// The derivation work of all records, each distinct key counted once.
std::uint64_t planned_derivation_cost(const std::vector<OdfEncryptionData>& records) {
    std::set<OdfKeyCacheKey> seen;
    std::uint64_t total = 0;
    for (const OdfEncryptionData& record : records)
        if (seen.insert(odf_key_cache_key(record)).second) total += odf_key_derivation_cost(record);
    return total;
}

// Names in central-directory order with every "mimetype" first.
std::vector<std::string> names_mimetype_first(const ZipArchive& archive) {
    std::vector<std::string> names;
    for (const ZipEntry& entry : archive.entries)
        if (entry.name == "mimetype") names.push_back(entry.name);
    for (const ZipEntry& entry : archive.entries)
        if (entry.name != "mimetype") names.push_back(entry.name);
    return names;
}

bool has_white_space(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (is_ascii_space(static_cast<char>(c))) return true;
        // Unicode white space beyond ASCII (NEL, NBSP, U+1680, U+2000..U+200A, U+2028/9, U+202F, U+205F, U+3000).
        const std::string_view rest = text.substr(i);
        for (std::string_view wide : {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                      "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"})
            if (rest.substr(0, wide.size()) == wide) return true;
        if (rest.size() >= 3 && rest.substr(0, 2) == "\xE2\x80" && static_cast<unsigned char>(rest[2]) >= 0x80 &&
            static_cast<unsigned char>(rest[2]) <= 0x8A)
            return true;
    }
    return false;
}

}  // namespace

std::string strip_encryption_data(std::string_view manifest) {
    constexpr std::string_view kName = "encryption-data";
    std::string out;
    std::string_view rest = manifest;
    while (true) {
        const std::size_t m = rest.find(kName);
        if (m == std::string_view::npos) break;
        const std::size_t lt = rest.rfind('<', m);
        if (lt == std::string_view::npos) break;
        const std::string_view between = rest.substr(lt + 1, m - lt - 1);
        if (has_white_space(between) || between.find_first_of("/>") != std::string_view::npos) {
            out.append(rest.substr(0, m + kName.size()));
            rest.remove_prefix(m + kName.size());
            continue;
        }
        out.append(rest.substr(0, lt));
        const std::size_t gt = rest.find('>', m);
        if (gt == std::string_view::npos) return out;
        if (gt >= 1 && rest[gt - 1] == '/') {
            rest.remove_prefix(gt + 1);
            continue;
        }
        const std::size_t end_name = rest.find(kName, gt + 1);
        if (end_name == std::string_view::npos) return out;
        const std::size_t end_gt = rest.find('>', end_name + kName.size());
        if (end_gt == std::string_view::npos) return out;
        rest.remove_prefix(end_gt + 1);
    }
    out.append(rest);
    return out;
}

DecryptResult<CryptoBytes> decrypt_odf_package(ByteView package, std::string_view password, CancelFlag cancel,
                                               OdfDecryptStats* stats) {
    OdfDecryptStats unused;
    OdfDecryptStats& counted = stats ? *stats : unused;
    counted = {};
    const ZipArchive archive = ZORV_TRY(zip_read_archive(package));
    const std::string manifest = ZORV_TRY(zip_read_text(archive, "META-INF/manifest.xml"));
    std::vector<OdfEncryptionData> records = last_record_per_entry(ZORV_TRY(read_manifest_records(manifest)));
    counted.cost_planned = planned_derivation_cost(records);
    if (counted.cost_planned > kOdfKeyDerivationCostLimit) return decrypt_message("key derivation too costly");
    sort_by_content_length(archive, records, [](const OdfEncryptionData& record) { return record.full_path; });

    OdfDecryptContext context;
    context.password = std::string(password);
    context.cancel = cancel;
    struct CountDerivations {
        OdfDecryptStats& stats;
        const OdfDecryptContext& context;
        ~CountDerivations() { stats.derivations_run = context.derivations_run; }
    } count_derivations{counted, context};
    std::map<std::string, CryptoBytes> results;
    for (const OdfEncryptionData& record : records) {
        const CryptoBytes stored = ZORV_TRY(zip_read_entry(archive, record.full_path));
        results[record.full_path] = ZORV_TRY(decrypt_odf_entry(context, record, stored));
    }
    if (const auto whole = results.find("encrypted-package"); whole != results.end()) return std::move(whole->second);

    ZipWriter writer;
    for (const std::string& name : names_mimetype_first(archive)) {
        if (const auto found = results.find(name); found != results.end()) {
            zip_add_entry(writer, name, found->second, true);
            results.erase(found);
        } else if (name.empty()) {
            continue;
        } else if (name == "META-INF/manifest.xml") {
            zip_add_entry(writer, name, std::string_view(strip_encryption_data(manifest)), true);
        } else if (name == "mimetype" || name.back() == '/' || name.rfind("META-INF/", 0) == 0) {
            const CryptoBytes content = ZORV_TRY(zip_read_entry(archive, name));
            zip_add_entry(writer, name, content, name != "mimetype");
        }
        // Anything else stored in the clear (thumbnails) is left out of the plain package.
    }
    return zip_finish(std::move(writer));
}

}  // namespace zorv::io
