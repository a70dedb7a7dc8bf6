// The password schemes of the binary Office formats. RC4 is small enough to keep
// here (OpenSSL 3 hides it in its legacy provider). The XOR obfuscation tables are
// the published ones; each XorMatrix row is a run of CRC-style doublings (x2,
// XOR 0x1021 on carry), so only the row starts are listed.
#include "io/bin_crypto/legacy_crypto.h"

#include <algorithm>
#include <cstring>

#include "io/text/little_endian.h"

namespace zorv::io {
namespace {

constexpr std::uint16_t kRecordFilepass = 0x002F;
constexpr std::uint16_t kRecordBof = 0x0809;
constexpr std::uint16_t kRecordInterfaceHdr = 0x00E1;
constexpr std::uint16_t kRecordRrdHead = 0x0138;
constexpr std::uint16_t kRecordUsrExcl = 0x0194;
constexpr std::uint16_t kRecordFileLock = 0x0195;
constexpr std::uint16_t kRecordRrdInfo = 0x0196;
constexpr std::uint16_t kRecordBoundSheet = 0x0085;
constexpr std::uint16_t kRecordEof = 0x000A;
constexpr std::uint16_t kRecordSst = 0x00FC;

constexpr std::uint16_t kInitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                            0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
constexpr std::uint16_t kXorMatrixRowStarts[15] = {0xAEFC, 0x7B61, 0x4563, 0x0375, 0xD849, 0x6F45, 0xEB23, 0x47D3,
                                                   0xB861, 0x45A0, 0xAA51, 0x76B4, 0x3730, 0x3331, 0x1021};
constexpr std::uint8_t kPadArray[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                        0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

std::array<std::uint16_t, 105> make_xor_matrix() {
    std::array<std::uint16_t, 105> matrix{};
    for (std::size_t row = 0; row < 15; ++row) {
        std::uint16_t value = kXorMatrixRowStarts[row];
        for (std::size_t col = 0; col < 7; ++col) {
            matrix[row * 7 + col] = value;
            const bool carry = (value & 0x8000) != 0;
            value = static_cast<std::uint16_t>(value << 1);
            if (carry) value ^= 0x1021;
        }
    }
    return matrix;
}

std::uint16_t xor_key_method1(const CryptoBytes& password) {
    static const std::array<std::uint16_t, 105> matrix = make_xor_matrix();
    std::uint16_t key = kInitialCode[password.size() - 1];
    std::size_t element = 0x68;
    for (auto it = password.rbegin(); it != password.rend(); ++it) {
        std::uint8_t c = *it;
        for (int bit = 0; bit < 7; ++bit) {
            if (c & 0x40) key ^= matrix[element];
            c = static_cast<std::uint8_t>(c << 1);
            --element;
        }
    }
    return key;
}

std::uint8_t xor_ror(std::uint8_t a, std::uint8_t b) {
    const std::uint8_t v = a ^ b;
    return static_cast<std::uint8_t>((v >> 1) | ((v & 1) << 7));
}

bool never_encrypted(std::uint16_t type) {
    return type == kRecordBof || type == kRecordFilepass || type == kRecordInterfaceHdr || type == kRecordRrdHead ||
           type == kRecordUsrExcl || type == kRecordFileLock || type == kRecordRrdInfo;
}

// Calls apply(position, payload_length) for every payload byte that the schemes encrypt.
template <typename Apply>
void walk_encrypted_bytes(CryptoBytes& stream, Apply apply) {
    std::size_t position = 0;
    while (position + 4 <= stream.size()) {
        const std::uint16_t type = le16(stream, position);
        const std::uint16_t length = le16(stream, position + 2);
        const std::size_t start = position + 4;
        const std::size_t end = std::min(start + length, stream.size());
        if (!never_encrypted(type)) {
            const std::size_t first = type == kRecordBoundSheet ? std::min(start + 4, end) : start;
            for (std::size_t p = first; p < end; ++p) apply(p, length);
        }
        position = start + length;
    }
}

}  // namespace

CryptoBytes md5_of_parts(std::initializer_list<ByteView> parts) { return hash_parts(HashAlg::Md5, parts); }
CryptoBytes sha1_of_parts(std::initializer_list<ByteView> parts) { return hash_parts(HashAlg::Sha1, parts); }

Rc4State rc4_init(ByteView key) {
    Rc4State state;
    for (int i = 0; i < 256; ++i) state.s[i] = static_cast<std::uint8_t>(i);
    if (key.empty()) return state;
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + state.s[i] + key[i % key.size()]);
        std::swap(state.s[i], state.s[j]);
    }
    return state;
}

void rc4_apply(Rc4State& state, std::span<std::uint8_t> bytes) {
    for (std::uint8_t& b : bytes) {
        state.i = static_cast<std::uint8_t>(state.i + 1);
        state.j = static_cast<std::uint8_t>(state.j + state.s[state.i]);
        std::swap(state.s[state.i], state.s[state.j]);
        b ^= state.s[static_cast<std::uint8_t>(state.s[state.i] + state.s[state.j])];
    }
}

CryptoBytes rc4_block_key(const Rc4KeyMaterial& material, std::uint32_t block) {
    const auto index = le32_bytes(block);
    if (const auto* rc4 = std::get_if<Rc4Key>(&material)) return md5_of_parts({rc4->key, index});
    const auto& api = std::get<CryptoApiRc4Key>(material);
    CryptoBytes h = sha1_of_parts({api.base_hash, index});
    if (api.key_bits == 40) {
        h.resize(5);
        h.resize(16, 0);
        return h;
    }
    h.resize(std::min<std::size_t>(20, api.key_bits / 8));
    return h;
}

CryptoBytes rc4_keystream(const Rc4KeyMaterial& material, std::size_t length, std::size_t block_size) {
    CryptoBytes out(length, 0);
    if (block_size == 0) return out;
    for (std::size_t offset = 0, block = 0; offset < length; offset += block_size, ++block) {
        CryptoBytes key = rc4_block_key(material, static_cast<std::uint32_t>(block));
        Rc4State state = rc4_init(key);
        rc4_apply(state, std::span(out).subspan(offset, std::min(block_size, length - offset)));
        wipe(key);
    }
    return out;
}

DecryptResult<Rc4KeyMaterial> rc4_check_password(ByteView header, std::string_view password) {
    const auto bad_header = [] { return decrypt_message("bad RC4 encryption header"); };
    if (header.size() < 4) return bad_header();
    const std::uint16_t major = le16(header, 0), minor = le16(header, 2);
    const CryptoBytes password_bytes = utf16le_bytes(password);
    if (major == 1 && minor == 1) {
        if (header.size() < 20) return bad_header();
        const ByteView salt = header.subspan(4, 16);
        CryptoBytes h0 = md5_of_parts({password_bytes});
        CryptoBytes buffer;
        buffer.reserve(336);
        for (int i = 0; i < 16; ++i) {
            buffer.insert(buffer.end(), h0.begin(), h0.begin() + 5);
            buffer.insert(buffer.end(), salt.begin(), salt.end());
        }
        const CryptoBytes h1 = md5_of_parts({buffer});
        Rc4Key key;
        std::copy_n(h1.begin(), 5, key.key.begin());
        if (header.size() < 52) return bad_header();
        CryptoBytes verifier(header.begin() + 20, header.begin() + 52);
        CryptoBytes block_key = rc4_block_key(key, 0);
        Rc4State state = rc4_init(block_key);
        rc4_apply(state, verifier);
        const CryptoBytes digest = md5_of_parts({ByteView(verifier).first(16)});
        if (!bytes_equal_secure(digest, ByteView(verifier).subspan(16, 16))) return wrong_password();
        return Rc4KeyMaterial{key};
    }
    if ((major == 2 || major == 3 || major == 4) && minor == 2) {
        if (header.size() < 32) return bad_header();
        const std::uint32_t key_size = le32(header, 28);
        if (key_size != 0 && (key_size < 40 || key_size > 128 || key_size % 8 != 0))
            return decrypt_message("RC4 key of " + std::to_string(key_size) + " bits");
        const std::uint64_t hs = le32(header, 8);
        if (header.size() < 16 + hs) return bad_header();
        const std::uint64_t ss = le32(header, 12 + hs);
        if (header.size() < 56 + hs + ss) return bad_header();
        CryptoApiRc4Key key;
        key.key_bits = key_size == 0 ? 40 : key_size;
        key.base_hash = sha1_of_parts({header.subspan(16 + hs, ss), password_bytes});
        CryptoBytes verifier(header.begin() + static_cast<std::ptrdiff_t>(16 + hs + ss),
                             header.begin() + static_cast<std::ptrdiff_t>(32 + hs + ss));
        verifier.insert(verifier.end(), header.begin() + static_cast<std::ptrdiff_t>(36 + hs + ss),
                        header.begin() + static_cast<std::ptrdiff_t>(56 + hs + ss));
        const Rc4KeyMaterial material{key};
        CryptoBytes block_key = rc4_block_key(material, 0);
        Rc4State state = rc4_init(block_key);
        rc4_apply(state, verifier);
        const CryptoBytes digest = sha1_of_parts({ByteView(verifier).first(16)});
        if (!bytes_equal_secure(digest, ByteView(verifier).subspan(16, 20))) return wrong_password();
        return material;
    }
    return decrypt_message("encryption version " + std::to_string(major) + "." + std::to_string(minor));
}

CryptoBytes xor_password_bytes(std::string_view password) {
    const CryptoBytes units = utf16le_bytes(password);
    CryptoBytes out;
    for (std::size_t i = 0; i + 1 < units.size() && out.size() < 15; i += 2)
        out.push_back(units[i] != 0 ? units[i] : units[i + 1]);
    return out;
}

std::uint16_t xor_password_verifier(std::string_view password) {
    const CryptoBytes bytes = xor_password_bytes(password);
    // The byte count is hashed last: the array is the count followed by the bytes, taken in reverse.
    std::uint16_t verifier = 0;
    auto step = [&verifier](std::uint8_t byte) {
        const std::uint16_t high = (verifier & 0x4000) ? 1 : 0;
        verifier = static_cast<std::uint16_t>((((verifier << 1) & 0x7FFF) | high) ^ byte);
    };
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) step(*it);
    step(static_cast<std::uint8_t>(bytes.size()));
    return static_cast<std::uint16_t>(verifier ^ 0xCE4B);
}

CryptoBytes xor_obfuscation_array(std::string_view password) {
    const CryptoBytes pw = xor_password_bytes(password);
    CryptoBytes out(16, 0);
    if (pw.empty()) return out;
    const std::uint16_t key = xor_key_method1(pw);
    const auto high = static_cast<std::uint8_t>(key >> 8);
    const auto low = static_cast<std::uint8_t>(key & 0xFF);
    std::size_t index = pw.size();
    if (index % 2 == 1) {
        out[index] = xor_ror(kPadArray[0], high);
        --index;
        out[index] = xor_ror(pw.back(), low);
    }
    while (index > 0) {
        --index;
        out[index] = xor_ror(pw[index], high);
        --index;
        out[index] = xor_ror(pw[index], low);
    }
    std::size_t position = 15;
    std::size_t pad = 15 - pw.size();
    while (pad > 0) {
        out[position] = xor_ror(kPadArray[pad], high);
        --position;
        --pad;
        out[position] = xor_ror(kPadArray[pad], low);
        --position;
        if (pad == 0) break;
        --pad;
    }
    return out;
}

std::optional<CryptoBytes> find_filepass(ByteView stream) {
    std::size_t position = 0;
    while (position + 4 <= stream.size()) {
        const std::uint16_t type = le16(stream, position);
        const std::uint16_t length = le16(stream, position + 2);
        if (type == kRecordEof || type == kRecordBoundSheet || type == kRecordSst) return std::nullopt;
        if (type == kRecordFilepass) {
            if (position + 4 + length > stream.size()) return std::nullopt;
            return CryptoBytes(stream.begin() + static_cast<std::ptrdiff_t>(position + 4),
                               stream.begin() + static_cast<std::ptrdiff_t>(position + 4 + length));
        }
        position += 4 + length;
    }
    return std::nullopt;
}

Result<bool> decrypt_biff_stream(CryptoBytes& stream, bool legacy, std::optional<std::string_view> password) {
    const auto payload = find_filepass(stream);
    if (!payload) return false;
    if (!password) return make_error("the file is protected with a password");
    const CryptoBytes& p = *payload;
    bool use_xor = true;
    std::uint16_t verification = 0;
    if (legacy) {
        verification = p.size() >= 4 ? le16(p, 2) : 0;
    } else if (p.size() >= 2) {
        const std::uint16_t type = le16(p, 0);
        if (type == 0) {
            verification = p.size() >= 6 ? le16(p, 4) : 0;
        } else if (type == 1) {
            use_xor = false;
        } else {
            return make_error("unsupported encryption: Excel encryption type " + std::to_string(type));
        }
    }
    if (use_xor) {
        if (xor_password_verifier(*password) != verification) return make_error("the password is not correct");
        const CryptoBytes array = xor_obfuscation_array(*password);
        walk_encrypted_bytes(stream, [&](std::size_t position, std::size_t length) {
            const std::uint8_t t = stream[position] ^ array[(position + length) % 16];
            stream[position] = static_cast<std::uint8_t>((t << 3) | (t >> 5));
        });
        return true;
    }
    const auto material = rc4_check_password(ByteView(p).subspan(2), *password);
    if (!material) return make_error(decrypt_error_text(material.error()));
    const CryptoBytes keystream = rc4_keystream(material.value(), stream.size(), 1024);
    walk_encrypted_bytes(stream, [&](std::size_t position, std::size_t) { stream[position] ^= keystream[position]; });
    return true;
}

}  // namespace zorv::io
