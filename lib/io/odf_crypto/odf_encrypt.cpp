// Encrypting an ODF package entry by entry under one PBKDF2 key. The manifest is
// rebuilt from the input's file-entry elements (attributes kept byte for byte),
// each encrypted entry's element carrying its encryption-data fragment.
#include "io/odf_crypto/odf_encrypt.h"

#include <algorithm>
#include <map>

#include "io/crypto/aes.h"
#include "io/crypto/base64.h"
#include "io/text/utf8.h"
#include "io/xml/xml_escape.h"
#include "io/xml/xml_reader.h"
#include "io/zip/deflate.h"
#include "io/zip/zip_reader.h"
#include "io/zip/zip_writer.h"

namespace zorv::io {
namespace {

constexpr std::uint32_t kIterations = 100000;

// Removes a manifest:size attribute from attribute text, so that the size written
// with the fragment is the only one (a repeated attribute would make the XML invalid).
std::string without_size_attribute(std::string_view attrs) {
    std::string_view cursor = attrs;
    while (true) {
        const std::size_t before = attrs.size() - cursor.size();
        const auto attribute = xml_next_attribute(cursor);
        if (!attribute) break;
        if (xml_local_name(attribute->first) != "size") continue;
        const std::size_t end = attrs.size() - cursor.size();
        const std::size_t value_end = static_cast<std::size_t>(attribute->second.data() - attrs.data()) +
                                      attribute->second.size() + 1;  // the closing quote
        std::string out(attrs.substr(0, before));
        out.append(attrs.substr(std::min(value_end, end)));
        return out;
    }
    return std::string(attrs);
}

std::string fragment_for(std::size_t size, ByteView checksum, ByteView iv, ByteView salt) {
    std::string f = " manifest:size=\"" + std::to_string(size) + "\">";
    f += "<manifest:encryption-data manifest:checksum-type=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k\""
         " manifest:checksum=\"" + base64_encode(checksum) + "\">";
    f += "<manifest:algorithm manifest:algorithm-name=\"http://www.w3.org/2001/04/xmlenc#aes256-cbc\""
         " manifest:initialisation-vector=\"" + base64_encode(iv) + "\"/>";
    f += "<manifest:start-key-generation manifest:start-key-generation-name=\"http://www.w3.org/2000/09/xmldsig#sha256\""
         " manifest:key-size=\"32\"/>";
    f += "<manifest:key-derivation manifest:key-derivation-name=\"PBKDF2\" manifest:key-size=\"32\""
         " manifest:iteration-count=\"100000\" manifest:salt=\"" + base64_encode(salt) + "\"/>";
    f += "</manifest:encryption-data></manifest:file-entry>";
    return f;
}

std::string rebuild_manifest(std::string_view input, std::map<std::string, std::string> fragments) {
    std::string root = " xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\"";
    std::string body;
    XmlReader reader{input, 0};
    while (true) {
        const XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        const auto* start = std::get_if<XmlStart>(&event);
        const auto* empty = std::get_if<XmlEmpty>(&event);
        if (start == nullptr && empty == nullptr) continue;
        const std::string_view name = start ? start->name : empty->name;
        const std::string_view attrs = start ? start->attrs : empty->attrs;
        const std::string_view local = xml_local_name(name);
        if (local == "manifest") {
            root = std::string(attrs);
        } else if (local == "file-entry") {
            const std::string kept = utf8_lossy(attrs);
            if (start) {
                // Children (old encryption data among them) are dropped.
                for (int depth = 1; depth > 0;) {
                    const XmlEvent inner = xml_next_event(reader);
                    if (std::holds_alternative<XmlEof>(inner)) break;
                    if (std::holds_alternative<XmlStart>(inner)) ++depth;
                    if (std::holds_alternative<XmlEnd>(inner)) --depth;
                }
            }
            const std::string path = xml_attr(attrs, "full-path").value_or("");
            if (path.rfind("Thumbnails/", 0) == 0) continue;
            if (const auto found = fragments.find(path); found != fragments.end()) {
                body += "<manifest:file-entry" + without_size_attribute(kept) + found->second;
                fragments.erase(found);
            } else {
                body += "<manifest:file-entry" + kept + "/>";
            }
        }
    }
    // Entries the input manifest did not list, by name (the map is ordered by bytes).
    for (const auto& [path, fragment] : fragments)
        body += "<manifest:file-entry manifest:full-path=\"" + xml_escape(path).to_string() +
                "\" manifest:media-type=\"\"" + fragment;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest" + root + ">" + body + "</manifest:manifest>";
}

}  // namespace

Result<CryptoBytes> encrypt_odf_package(ByteView package, std::string_view password, CancelFlag cancel) {
    const ZipArchive archive = ZORV_TRY(zip_read_archive(package));
    const std::string input_manifest = zip_read_text(archive, "META-INF/manifest.xml").value_or("");

    const CryptoBytes salt = random_bytes(16);
    CryptoBytes start_key = hash_bytes(HashAlg::Sha256, as_bytes(password));
    auto derived = pbkdf2_hmac_sha1(start_key, salt, kIterations, 32, cancel);
    wipe(start_key);
    if (!derived) return make_error("cancelled");
    CryptoBytes key = std::move(*derived);

    std::vector<std::string> names;
    for (const ZipEntry& entry : archive.entries)
        if (entry.name == "mimetype") names.push_back(entry.name);
    for (const ZipEntry& entry : archive.entries)
        if (entry.name != "mimetype") names.push_back(entry.name);

    ZipWriter writer;
    std::map<std::string, std::string> fragments;
    for (const std::string& name : names) {
        if (name == "META-INF/manifest.xml" || name.rfind("Thumbnails/", 0) == 0) continue;
        const auto content = zip_read_entry(archive, name);
        if (!content) continue;
        if (name == "mimetype") {
            zip_add_entry(writer, name, *content, false);
            continue;
        }
        if ((!name.empty() && name.back() == '/') || name.rfind("META-INF/", 0) == 0) {
            zip_add_entry(writer, name, *content, true);
            continue;
        }
        CryptoBytes compressed = deflate_raw(*content);
        const CryptoBytes checksum =
            hash_bytes(HashAlg::Sha256, ByteView(compressed).first(std::min<std::size_t>(compressed.size(), 1024)));
        const std::size_t pad = 16 - compressed.size() % 16;
        compressed.insert(compressed.end(), pad, static_cast<std::uint8_t>(pad));
        const CryptoBytes iv = random_bytes(16);
        auto encrypted = aes_cbc_encrypt(key, iv, compressed);
        if (!encrypted) {
            wipe(key);
            return std::move(encrypted).error();
        }
        zip_add_entry(writer, name, *encrypted, false);
        fragments[name] = fragment_for(content->size(), checksum, iv, salt);
    }
    wipe(key);
    const std::string manifest = rebuild_manifest(input_manifest, std::move(fragments));
    zip_add_entry(writer, "META-INF/manifest.xml", std::string_view(manifest), true);
    return zip_finish(std::move(writer));
}

}  // namespace zorv::io
