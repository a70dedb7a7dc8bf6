// Opening any file: extension and content together decide the reader, after
// rights management and package passwords have been dealt with. Every road out
// is a value: faults inside a reader are caught here, at the boundary.
#include "io/open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <new>
#include <span>
#include <vector>

#include "io/cfb/compound_file.h"
#include "io/crypto/ooxml_decrypt.h"
#include "io/file_descriptor.h"
#include "io/odf_crypto/odf_decrypt.h"
#include "io/probe/detect.h"
#include "io/safe_write.h"
#include "io/xlsx/read/read_xlsx.h"

namespace zorv::io {

namespace {

namespace fs = std::filesystem;

using ByteVector = std::vector<std::uint8_t>;

// Comma- and tab-separated files above this size are streamed, never held whole.
constexpr std::uint64_t kStreamedTextThreshold = 16u * 1024 * 1024;

constexpr std::uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool begins_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

Status read_exactly_prefix(int fd, std::uint8_t* out, size_t want, size_t& got) {
    got = 0;
    while (got < want) {
        ssize_t n = ::read(fd, out + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return make_error(os_error_text(errno));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return {};
}

Result<int> open_for_reading(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return make_error(os_error_text(errno));
    return fd;
}

// The whole file, read in one piece (links followed).
Result<ByteVector> read_whole_file(const fs::path& path) {
    FileDescriptor file(ZORV_TRY(open_for_reading(path)));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return make_error(os_error_text(errno));
    if (S_ISDIR(st.st_mode)) return make_error(os_error_text(EISDIR));
    ByteVector bytes;
    if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return make_error(os_error_text(errno));
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

// A delimited text file larger than the threshold whose first bytes are no
// container is read in pieces by the streaming reader rather than whole.
// Gives the answer of that road, or nothing when the file takes the whole-file road.
std::optional<Result<OpenedDocument>> open_large_delimited_text(const fs::path& path, FileFormat ext) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Result<OpenedDocument>(make_error(os_error_text(errno)));
    if (static_cast<std::uint64_t>(st.st_size) <= kStreamedTextThreshold) return std::nullopt;

    auto fd = open_for_reading(path);
    if (!fd) return Result<OpenedDocument>(std::move(fd).error());
    FileDescriptor file(*fd);
    std::uint8_t head[4] = {};
    size_t got = 0;
    if (!read_exactly_prefix(file.get(), head, sizeof head, got).ok() || got < sizeof head) return std::nullopt;
    static constexpr std::uint8_t kZipLocalHeader[4] = {0x50, 0x4B, 0x03, 0x04};
    if (begins_with(head, std::span(kCompoundSignature, 4)) || begins_with(head, kZipLocalHeader)) return std::nullopt;
    // The streaming reader of delimited text is not part of the program yet.
    return Result<OpenedDocument>(make_error(open_unsupported_text(ext)));
}

// Refuses rights-managed files and removes package passwords; on success the
// bytes hold the plain package.
Status unlock_bytes(ByteVector& bytes, std::optional<std::string_view> password) {
    if (begins_with(bytes, kCompoundSignature)) {
        // A compound file that does not open is no rights-management case;
        // the format decision deals with it.
        auto compound = cfb_open(bytes);
        if (compound && is_irm_protected(*compound))
            return make_error("the file is protected with Information Rights Management");
    }
    const bool ooxml = is_encrypted_ooxml(bytes);
    if (!ooxml && !is_encrypted_odf(bytes)) return {};
    if (!password) return make_error(std::string(kOpenNeedsPasswordText));
    auto plain = ooxml ? decrypt_ooxml_package(bytes, *password) : decrypt_odf_package(bytes, *password);
    if (!plain) return make_error(decrypt_error_text(plain.error()));
    // Only the plain package is kept from here on.
    bytes = std::move(*plain);
    return {};
}

// The format whose reader gets the bytes: the extension unless the content
// says otherwise in the cases where the content is the better witness.
Result<FileFormat> decide_format(const fs::path& path, std::span<const std::uint8_t> bytes) {
    FileFormat ext = probe_format(path.native());
    FileFormat content = sniff_format(bytes);
    if (ext == FileFormat::Unknown) ext = content;
    if (ext == FileFormat::Unknown) return make_error("unrecognized file format");

    // txt, text and log always mean plain text; a code or data name (xml,
    // json...) may hide a package.
    if (ext == FileFormat::Text)
        return is_package_format(content) && has_code_text_extension(path.native()) ? content : FileFormat::Text;
    if (content == FileFormat::Unknown) return ext;
    if (is_package_format(ext)) {
        if (is_package_format(content)) return content;
        static constexpr std::uint8_t kPk[2] = {'P', 'K'};
        return begins_with(bytes, kPk) ? ext : content;
    }
    if (is_binary_format(ext)) return content;
    return ext;
}

Result<OpenedDocument> read_with(FileFormat format, ByteVector bytes, std::optional<std::string_view> password,
                                 LoadPurpose purpose) {
    switch (format) {
        case FileFormat::Xlsx: {
            sheet::Workbook workbook = ZORV_TRY(read_xlsx(bytes, purpose));
            bytes = {};
            return OpenedDocument{format, std::make_unique<sheet::Workbook>(std::move(workbook))};
        }
        default:
            return make_error(open_unsupported_text(format));
    }
}

Result<OpenedDocument> open_unguarded(const fs::path& path, std::optional<std::string_view> password,
                                      LoadPurpose purpose) {
    const FileFormat ext = probe_format(path.native());
    if (ext == FileFormat::Csv || ext == FileFormat::Tsv) {
        if (auto streamed = open_large_delimited_text(path, ext)) return std::move(*streamed);
    }
    // Databases are opened by path through the database engine, which the
    // program does not have yet; none of the content tests apply to them.
    if (ext == FileFormat::AccessDatabase || ext == FileFormat::DBase) return make_error(open_unsupported_text(ext));

    ByteVector bytes = ZORV_TRY(read_whole_file(path));
    ZORV_TRY_STATUS(unlock_bytes(bytes, password));
    FileFormat format = ZORV_TRY(decide_format(path, bytes));
    return read_with(format, std::move(bytes), password, purpose);
}

}  // namespace

std::string_view format_kind_text(FileFormat format) {
    switch (format) {
        case FileFormat::Xlsx: return "Excel workbooks";
        case FileFormat::Ods: return "OpenDocument spreadsheets";
        case FileFormat::Csv: return "comma-separated text";
        case FileFormat::Tsv: return "tab-separated text";
        case FileFormat::Docx: return "Word documents";
        case FileFormat::Odt: return "OpenDocument text documents";
        case FileFormat::Markdown: return "Markdown documents";
        case FileFormat::Rtf: return "RTF documents";
        case FileFormat::Text: return "plain text documents";
        case FileFormat::Xls: return "Excel 97-2003 workbooks";
        case FileFormat::Xlsb: return "Excel binary workbooks";
        case FileFormat::Doc: return "Word 97-2003 documents";
        case FileFormat::FlatOds: return "flat OpenDocument spreadsheets";
        case FileFormat::FlatOdt: return "flat OpenDocument text documents";
        case FileFormat::Pdf: return "PDF files";
        case FileFormat::Pptx: return "PowerPoint presentations";
        case FileFormat::Odp: return "OpenDocument presentations";
        case FileFormat::Ppt: return "PowerPoint 97-2003 presentations";
        case FileFormat::AccessDatabase: return "Access databases";
        case FileFormat::DBase: return "dBase tables";
        case FileFormat::MailMessage: return "mail messages";
        default: return "files of unknown format";
    }
}

std::string open_unsupported_text(FileFormat format) {
    return "opening " + std::string(format_kind_text(format)) + " is not supported yet";
}

Result<OpenedDocument> open_document_file(const fs::path& path, std::optional<std::string_view> password,
                                          LoadPurpose purpose) {
    try {
        return open_unguarded(path, password, purpose);
    } catch (const std::bad_alloc&) {
        return make_error("there is not enough memory to read the file");
    } catch (const std::exception&) {
        return make_error("the file is damaged and could not be read");
    } catch (...) {
        return make_error("the file is damaged and could not be read");
    }
}

}  // namespace zorv::io
