#include "sign/SigningKey.h"

#include "trust/OpenSslObjects.h"

#include <fcntl.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>

namespace {

namespace fs = std::filesystem;

std::string OpenSslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return "unknown OpenSSL error";
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

std::string PemText(const std::function<int(BIO*)>& write)
{
    const BioPointer bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) {
        throw SignError("cannot write a key: " + OpenSslError());
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Creates the file, which must not exist yet, with the permission bits given (before the umask), and
// writes the text. A key file is never replaced: an operator's old key may be the only copy.
void WriteNewFile(const std::string& path, std::string_view text, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        const int error = errno;
        throw SignError("cannot create " + path + ": " + std::strerror(error) +
                        (error == EEXIST ? " (keys are never overwritten; move the old one away first)" : ""));
    }
    bool written = true;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    written = ::fsync(fd) == 0 && written;
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        throw SignError("cannot write " + path + ": " + std::strerror(error));
    }
}

// Encrypted keys would make OpenSSL ask for a passphrase on the terminal; the tool refuses them instead.
int NoPassphrase(char*, int, int, void*)
{
    return -1;
}

} // namespace

struct SigningKey::Key
{
    PkeyPointer pkey;
};

SigningKey::SigningKey(std::unique_ptr<Key> key) : key_(std::move(key)) {}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

SigningKey SigningKey::Generate()
{
    PkeyPointer pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!pkey) {
        throw SignError("cannot make an Ed25519 key: " + OpenSslError());
    }
    return SigningKey(std::make_unique<Key>(Key{std::move(pkey)}));
}

SigningKey SigningKey::Load(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw SignError("cannot open " + path + ": " + std::strerror(errno));
    }
    PkeyPointer pkey(PEM_read_PrivateKey(file, nullptr, NoPassphrase, nullptr));
    std::fclose(file);
    if (!pkey) {
        const std::string reason = OpenSslError();
        throw SignError(path + " is no unencrypted PEM private key (\"-----BEGIN PRIVATE KEY-----\"): " + reason);
    }
    if (EVP_PKEY_get_id(pkey.get()) != EVP_PKEY_ED25519) {
        throw SignError(path + " holds a private key of another algorithm (" + OBJ_nid2sn(EVP_PKEY_get_id(pkey.get())) +
                        "), not Ed25519");
    }
    std::error_code error;
    const fs::perms perms = fs::status(path, error).permissions();
    if (!error && (perms & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none) {
        std::fprintf(stderr, "launcher-sign: warning: %s can be read by other users; keep it mode 0600\n",
                     path.c_str());
    }
    return SigningKey(std::make_unique<Key>(Key{std::move(pkey)}));
}

void SigningKey::Save(const std::string& privatePath, const std::string& publicPath) const
{
    const std::string privatePem = PemText([this](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key_->pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    const std::string publicPem = PemText([this](BIO* bio) { return PEM_write_bio_PUBKEY(bio, key_->pkey.get()); });
    std::error_code error;
    if (fs::exists(publicPath, error)) {
        throw SignError("cannot create " + publicPath +
                        ": it exists (keys are never overwritten; move the old one away first)");
    }
    WriteNewFile(privatePath, privatePem, 0600);
    try {
        WriteNewFile(publicPath, publicPem, 0644);
    } catch (const SignError&) {
        ::unlink(privatePath.c_str());
        throw;
    }
}

Ed25519PublicKey SigningKey::PublicKey() const
{
    Ed25519PublicKey key{};
    std::size_t size = key.size();
    if (EVP_PKEY_get_raw_public_key(key_->pkey.get(), key.data(), &size) != 1 || size != key.size()) {
        throw SignError("cannot read the public key: " + OpenSslError());
    }
    return key;
}

Ed25519Signature SigningKey::Sign(std::span<const std::uint8_t> bytes) const
{
    const MdContextPointer context(EVP_MD_CTX_new());
    Ed25519Signature signature{};
    std::size_t size = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_->pkey.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &size, bytes.data(), bytes.size()) != 1 ||
        size != signature.size()) {
        throw SignError("cannot sign: " + OpenSslError());
    }
    return signature;
}
