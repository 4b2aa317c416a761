// Checking a signed 1 MB document from bytes in memory (SignatureVerifier::Verify, as the launcher checks
// every operator document: the ".sig" text read, then the signature checked over the bytes where they lie)
// against a bare EVP_DigestVerify of the same bytes with the same key object, in one run. Goal: at most
// 1.1 times the bare call, that is, no copies or second reads of the document around it.
//
// Usage: signature_verify_bench [document bytes] [rounds]

#include "CpuSeconds.h"
#include "trust/OpenSslObjects.h"
#include "trust/SignatureFile.h"
#include "trust/SignatureVerifier.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Pkey = PkeyPointer;
using Context = MdContextPointer;

// A JSON-like document of the given size.
std::vector<std::uint8_t> MakeDocument(std::size_t size)
{
    std::vector<std::uint8_t> document;
    document.reserve(size);
    const std::string entry = R"({"Url": "https://cdn.example/files/Data/map0001.dat", "Sha256": "ab12"}, )";
    // Repeats the entry byte by byte and stops exactly at the size, so the last entry is usually
    // cut short; a size of 0 gives an empty document.
    for (std::size_t i = 0; document.size() < size; ++i) {
        document.push_back(static_cast<std::uint8_t>(entry[i % entry.size()]));
    }
    return document;
}

// Signs in one shot with a null digest: Ed25519 does its own hashing and takes the whole message
// at once, so there is no digest to name and no update step. Throws on failure, so a signature
// that is returned was really made.
Ed25519Signature Sign(EVP_PKEY* key, const std::vector<std::uint8_t>& document)
{
    const Context context(EVP_MD_CTX_new());
    Ed25519Signature signature{};
    // In and out: the room in the buffer going in, the length written coming out.
    std::size_t size = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &size, document.data(), document.size()) != 1) {
        throw std::runtime_error("cannot sign");
    }
    return signature;
}

// The least a launcher could do: one verification with a key object made beforehand.
bool BareVerify(EVP_PKEY* key, const Ed25519Signature& signature, const std::vector<std::uint8_t>& document)
{
    // A new context for each call, so its allocation and set-up count in the bare time too.
    const Context context(EVP_MD_CTX_new());
    return EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
           EVP_DigestVerify(context.get(), signature.data(), signature.size(), document.data(), document.size()) == 1;
}

// Seconds for one verification, averaged over a batch.
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

// Calls fn the given number of times and divides both totals by it, so rounds must be at least 1.
// A false result throws, since the time of a failed verification would say nothing about a
// successful one.
template <typename Fn>
Timing Measure(int rounds, Fn&& fn)
{
    const double cpuStart = CpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (!fn()) {
            throw std::runtime_error("a valid signature did not verify");
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {wall / rounds, (CpuSeconds(RUSAGE_SELF) - cpuStart) / rounds};
}

// Takes its own copy because it sorts. The list must not be empty: the even branch would read
// before its start. {3, 1, 2} gives 2; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::size_t size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000 * 1000;
        // Zero, negative or non-numeric rounds become 1, which keeps the division in Measure
        // valid.
        const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
        // Odd, so each median is the time of a real batch (the fifth of nine sorted) and not a
        // mean of two.
        constexpr int kBatches = 9;

        const Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
        // The verifier is built from the raw public key, the bare call uses the key object; both
        // come from this one key pair.
        Ed25519PublicKey raw{};
        std::size_t rawSize = raw.size();
        if (!key || EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &rawSize) != 1) {
            throw std::runtime_error("cannot make a key");
        }
        const std::vector<std::uint8_t> document = MakeDocument(size);
        const Ed25519Signature signature = Sign(key.get(), document);
        const std::string sigText = FormatSignatureFile(signature);

        // Construction is timed apart from the rounds, as it happens once and not per document.
        const auto madeAt = std::chrono::steady_clock::now();
        const SignatureVerifier verifier(std::vector{raw});
        const double construction = std::chrono::duration<double>(std::chrono::steady_clock::now() - madeAt).count();

        // Ours starts from the signature's text in every round, while the bare call gets the
        // decoded bytes; that reading is part of the measured difference.
        const auto ours = [&] { return verifier.Verify(sigText, document).Valid(); };
        const auto bare = [&] { return BareVerify(key.get(), signature, document); };
        // Warm-up with the times thrown away: 200 rounds give 21 calls each, and the + 1 leaves
        // one call when rounds is below 10.
        Measure(rounds / 10 + 1, ours);
        Measure(rounds / 10 + 1, bare);
        std::vector<double> oursWall, bareWall, oursCpu, bareCpu;
        // Ours and bare take turns within each batch, so a change in the machine's speed during
        // the run falls on both.
        for (int batch = 0; batch < kBatches; ++batch) {
            const Timing a = Measure(rounds, ours);
            const Timing b = Measure(rounds, bare);
            oursWall.push_back(a.wall);
            oursCpu.push_back(a.cpu);
            bareWall.push_back(b.wall);
            bareCpu.push_back(b.cpu);
        }
        std::printf("document: %zu bytes, %d batches of %d verifications each, alternating\n", size, kBatches, rounds);
        std::printf("SignatureVerifier::Verify: median %.1f us, best %.1f us, cpu median %.1f us\n",
                    Median(oursWall) * 1e6, *std::min_element(oursWall.begin(), oursWall.end()) * 1e6,
                    Median(oursCpu) * 1e6);
        std::printf("bare EVP_DigestVerify:     median %.1f us, best %.1f us, cpu median %.1f us\n",
                    Median(bareWall) * 1e6, *std::min_element(bareWall.begin(), bareWall.end()) * 1e6,
                    Median(bareCpu) * 1e6);
        // Ratios of the two medians and of the two best times, not a median of per-batch ratios.
        // The goal is only printed: missing it does not change the exit code.
        std::printf("ratio ours / bare: wall median %.3f, wall best %.3f, cpu median %.3f (goal <= 1.10)\n",
                    Median(oursWall) / Median(bareWall),
                    *std::min_element(oursWall.begin(), oursWall.end()) /
                        *std::min_element(bareWall.begin(), bareWall.end()),
                    Median(oursCpu) / Median(bareCpu));
        std::printf("making the verifier once at start: %.1f us\n", construction * 1e6);
        return 0;
    } catch (const std::exception& error) {
        // Reached when the key, the signing or a verification fails, so exit code 1 means there is
        // no complete measurement.
        std::fprintf(stderr, "signature_verify_bench: %s\n", error.what());
        return 1;
    }
}
