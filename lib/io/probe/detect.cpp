// Format recognition. The content tests run in a fixed order and the first
// signature found decides, even when its container then fails to open; each test
// reads only what decides (a few streams, the "mimetype" entry, the first 16 KiB).
#include "io/probe/detect.h"

#include <array>
#include <cstring>

#include "io/bin_crypto/legacy_crypto.h"
#include "io/text/utf8.h"
#include "io/xml/xml_reader.h"
#include "io/zip/zip_reader.h"
#include "sheet/value/ascii_text.h"

namespace zorv::io {
namespace {

constexpr std::uint8_t kCfbSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

struct ExtensionFormat {
    std::string_view extension;
    FileFormat format;
};

constexpr ExtensionFormat kExtensionFormats[] = {
    {"xlsx", FileFormat::Xlsx}, {"xlsm", FileFormat::Xlsx}, {"xltx", FileFormat::Xlsx}, {"xltm", FileFormat::Xlsx},
    {"ods", FileFormat::Ods}, {"ots", FileFormat::Ods},
    {"csv", FileFormat::Csv},
    {"tsv", FileFormat::Tsv}, {"tab", FileFormat::Tsv},
    {"docx", FileFormat::Docx}, {"docm", FileFormat::Docx}, {"dotx", FileFormat::Docx}, {"dotm", FileFormat::Docx},
    {"odt", FileFormat::Odt}, {"ott", FileFormat::Odt},
    {"md", FileFormat::Markdown}, {"markdown", FileFormat::Markdown},
    {"rtf", FileFormat::Rtf},
    {"txt", FileFormat::Text}, {"text", FileFormat::Text}, {"log", FileFormat::Text},
    {"xls", FileFormat::Xls}, {"xlt", FileFormat::Xls}, {"et", FileFormat::Xls}, {"ett", FileFormat::Xls},
    {"xlsb", FileFormat::Xlsb},
    {"doc", FileFormat::Doc}, {"dot", FileFormat::Doc}, {"wps", FileFormat::Doc}, {"wpt", FileFormat::Doc},
    {"fods", FileFormat::FlatOds},
    {"fodt", FileFormat::FlatOdt},
    {"pdf", FileFormat::Pdf},
    {"pptx", FileFormat::Pptx}, {"pptm", FileFormat::Pptx}, {"potx", FileFormat::Pptx}, {"potm", FileFormat::Pptx},
    {"ppsx", FileFormat::Pptx}, {"ppsm", FileFormat::Pptx},
    {"odp", FileFormat::Odp}, {"otp", FileFormat::Odp},
    {"ppt", FileFormat::Ppt}, {"pps", FileFormat::Ppt}, {"pot", FileFormat::Ppt},
    {"mdb", FileFormat::AccessDatabase}, {"mde", FileFormat::AccessDatabase}, {"accdb", FileFormat::AccessDatabase},
    {"accde", FileFormat::AccessDatabase},
    {"dbf", FileFormat::DBase},
    {"eml", FileFormat::MailMessage}, {"msg", FileFormat::MailMessage},
};

constexpr std::array<std::string_view, 53> kCodeTextExtensions = {
    "json", "xml", "yaml", "yml", "toml", "ini", "cfg", "conf", "properties", "env", "html", "htm", "css", "scss",
    "js", "mjs", "cjs", "ts", "jsx", "tsx", "vue", "rs", "py", "c", "h", "cpp", "cc", "cxx", "hpp", "hh", "cs",
    "java", "kt", "kts", "go", "rb", "php", "lua", "pl", "swift", "sh", "bash", "zsh", "fish", "ps1", "bat", "cmd",
    "sql", "r", "diff", "patch", "gradle", "cmake"};

constexpr std::string_view kTemplateExtensions[] = {"ots", "ott", "xlt", "dot", "otp", "pot",
                                                    "xltx", "xltm", "dotx", "dotm", "potx", "potm"};

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

bool has_cfb_signature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kCfbSignature, 8) == 0;
}

FileFormat sniff_compound(std::span<const std::uint8_t> bytes) {
    const auto file = cfb_open(bytes);
    if (!file) return FileFormat::Unknown;
    if (cfb_is_stream(*file, "/WordDocument")) return FileFormat::Doc;
    if (cfb_is_stream(*file, "/Workbook") || cfb_is_stream(*file, "/Book")) return FileFormat::Xls;
    if (cfb_is_stream(*file, "/PowerPoint Document")) return FileFormat::Ppt;
    if (cfb_is_stream(*file, "/__properties_version1.0")) return FileFormat::MailMessage;
    return FileFormat::Unknown;
}

FileFormat sniff_zip(std::span<const std::uint8_t> bytes) {
    const auto archive = zip_read_archive(bytes);
    if (!archive) return FileFormat::Unknown;
    const auto& names = archive->exact_index;
    if (names.count("xl/workbook.xml")) return FileFormat::Xlsx;
    if (names.count("xl/workbook.bin")) return FileFormat::Xlsb;
    if (names.count("word/document.xml")) return FileFormat::Docx;
    if (names.count("ppt/presentation.xml")) return FileFormat::Pptx;
    const auto mimetype = zip_read_text(*archive, "mimetype");
    if (!mimetype) return FileFormat::Unknown;
    if (mimetype->find("spreadsheet") != std::string::npos) return FileFormat::Ods;
    if (mimetype->find("presentation") != std::string::npos) return FileFormat::Odp;
    if (mimetype->find("text") != std::string::npos) return FileFormat::Odt;
    return FileFormat::Unknown;
}

// Length of the Unicode white-space character at the start of text (0 when none).
std::size_t white_space_length(std::string_view text) {
    const auto c = static_cast<unsigned char>(text[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    static constexpr std::string_view kWide[] = {
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
        "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
        "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    for (std::string_view wide : kWide)
        if (text.substr(0, wide.size()) == wide) return wide.size();
    return 0;
}

FileFormat sniff_flat_xml(std::span<const std::uint8_t> bytes) {
    const std::string sample = utf8_lossy(bytes.first(std::min<std::size_t>(bytes.size(), 16384)));
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::string_view rest = sample;
    while (rest.substr(0, 3) == kBom) rest.remove_prefix(3);
    while (!rest.empty()) {
        const std::size_t n = white_space_length(rest);
        if (n == 0) break;
        rest.remove_prefix(n);
    }
    if (rest.empty() || rest[0] != '<') return FileFormat::Unknown;
    std::string_view source = sample;
    if (source.substr(0, 3) == kBom) source.remove_prefix(3);
    XmlReader reader{source, 0};
    while (true) {
        const XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event) || std::holds_alternative<XmlEmpty>(event)) return FileFormat::Unknown;
        const auto* start = std::get_if<XmlStart>(&event);
        if (start == nullptr) continue;
        if (start->name != "office:document") return FileFormat::Unknown;
        const std::string mimetype = xml_attr(start->attrs, "office:mimetype").value_or("");
        if (mimetype.find("spreadsheet") != std::string::npos) return FileFormat::FlatOds;
        if (mimetype.find("text") != std::string::npos) return FileFormat::FlatOdt;
        return FileFormat::Unknown;
    }
}

}  // namespace

std::optional<std::string> path_extension(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = name.substr(dot + 1);
    if (!utf8_valid(extension)) return std::nullopt;
    return sheet::ascii_lowered(extension);
}

FileFormat probe_format(std::string_view path) {
    const auto extension = path_extension(path);
    if (!extension) return FileFormat::Unknown;
    for (const auto& entry : kExtensionFormats)
        if (entry.extension == *extension) return entry.format;
    for (std::string_view code : kCodeTextExtensions)
        if (code == *extension) return FileFormat::Text;
    return FileFormat::Unknown;
}

FileFormat sniff_format(std::span<const std::uint8_t> bytes) {
    if (has_cfb_signature(bytes)) return sniff_compound(bytes);
    if (bytes.size() >= 5) {
        if (starts_with(bytes, "{\\rtf")) return FileFormat::Rtf;
        const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 1024));
        if (head.find("%PDF-") != std::string_view::npos) return FileFormat::Pdf;
    }
    if (starts_with(bytes, "PK")) return sniff_zip(bytes);
    return sniff_flat_xml(bytes);
}

bool is_encrypted_ooxml(std::span<const std::uint8_t> bytes) {
    if (!has_cfb_signature(bytes)) return false;
    const auto file = cfb_open(bytes);
    return file && cfb_is_stream(*file, "/EncryptionInfo") && cfb_is_stream(*file, "/EncryptedPackage");
}

bool is_encrypted_odf(std::span<const std::uint8_t> bytes) {
    if (!starts_with(bytes, "PK")) return false;
    const auto archive = zip_read_archive(bytes);
    if (!archive) return false;
    const auto manifest = zip_read_text(*archive, "META-INF/manifest.xml");
    return manifest && manifest->find("encryption-data") != std::string::npos;
}

bool is_password_protected(std::span<const std::uint8_t> bytes) {
    if (is_encrypted_ooxml(bytes) || is_encrypted_odf(bytes)) return true;
    if (!has_cfb_signature(bytes)) return false;
    const auto file = cfb_open(bytes);
    if (!file) return false;
    if (cfb_is_stream(*file, "/WordDocument")) {
        const auto stream = cfb_read_stream(*file, "/WordDocument");
        return stream && stream->size() >= 12 && ((*stream)[11] & 0x01) != 0;
    }
    for (const char* name : {"/Workbook", "/Book"}) {
        if (!cfb_is_stream(*file, name)) continue;
        const auto stream = cfb_read_stream(*file, name);
        return stream && find_filepass(*stream).has_value();
    }
    return false;
}

void walk_compound_entries(const CompoundFile& file, const std::function<bool(const CfbEntry&)>& visitor) {
    constexpr std::size_t kMaxVisited = 100000;
    constexpr int kMaxDepth = 8;
    std::vector<std::pair<std::string, int>> stack{{"/", 0}};
    std::size_t visited = 0;
    while (!stack.empty()) {
        auto [path, depth] = std::move(stack.back());
        stack.pop_back();
        const auto entries = cfb_list_storage(file, path);
        if (!entries) continue;
        for (const CfbEntry& entry : *entries) {
            if (visited >= kMaxVisited) return;
            ++visited;
            if (!visitor(entry)) return;
            if (entry.kind == CfbEntryKind::Storage && depth < kMaxDepth) stack.emplace_back(entry.path, depth + 1);
        }
    }
}

bool is_irm_protected(const CompoundFile& file) {
    bool found = false;
    walk_compound_entries(file, [&found](const CfbEntry& entry) {
        const std::string_view path = entry.path;
        if (path.find("DRMEncrypted") != std::string_view::npos ||
            (path.size() >= 10 && path.substr(path.size() - 10) == "DRMContent")) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

bool has_code_text_extension(std::string_view path) {
    const auto extension = path_extension(path);
    if (!extension) return false;
    for (std::string_view code : kCodeTextExtensions)
        if (code == *extension) return true;
    return false;
}

bool is_template_path(std::string_view path) {
    const auto extension = path_extension(path);
    if (!extension) return false;
    for (std::string_view name : kTemplateExtensions)
        if (name == *extension) return true;
    return false;
}

}  // namespace zorv::io
