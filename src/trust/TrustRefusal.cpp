/*
 * Turns refusals into a status text for display and a line for the log, both taken from one table,
 * and maps the outcome of a file digest check to a refusal. The numeric order of TrustRefusal ties
 * this together: it indexes the table and separates refusals of files from those of documents.
 */
#include "trust/TrustRefusal.h"

#include <array>
#include <stdexcept>

namespace {

// Each entry's position is the numeric value of its refusal, so both orders must change together.
// Too many entries do not compile, but a missing one leaves blank texts at the end. The status
// texts about files end in a colon, ready for the file name.
constexpr std::array<TrustRefusalText, 13> kTexts = {{
    {{}, {}, {}},
    {"keys-damaged", "登陆器内的签名公钥已损坏，请重新下载登陆器",
     "the key block of the packed launcher cannot be read, so no document can be checked"},
    {"signature-missing", "更新信息缺少签名，已拒绝", "no signature at the address + \".sig\""},
    {"signature-malformed", "更新信息签名格式错误，已拒绝",
     "the \".sig\" is not base64 of a 64-byte signature on one line"},
    {"signature-invalid", "更新信息签名无效，已拒绝",
     "no key of this launcher verifies the signature over the document"},
    {"serial-missing", "更新信息缺少序号，已拒绝",
     "the document has no whole-number \"serial\" (0 to 2^53) in its top-level object"},
    {"expires-missing", "更新信息缺少有效期，已拒绝",
     "the document has no \"expires\" in the form 2027-01-31T00:00:00Z in its top-level object"},
    {"expired", "更新信息已过期，已拒绝", "the document's \"expires\" has passed"},
    {"serial-rollback", "更新信息比已使用的旧，已拒绝",
     "the document's serial is lower than the highest this launcher accepted from this address (a replay)"},
    {"sha256-missing", "文件缺少校验值，未安装：", "the signed document names no SHA-256 for the file"},
    {"sha256-malformed", "文件校验值格式错误，未安装：", "the SHA-256 named for the file is not 64 hexadecimal digits"},
    {"sha256-mismatch", "文件校验不符，未安装：", "the downloaded file's SHA-256 differs from the one named for it"},
    {"file-unreadable", "文件无法读取，未安装：", "the downloaded file cannot be read to check its SHA-256"},
}};

} // namespace

const TrustRefusalText& TextOf(TrustRefusal refusal)
{
    const auto index = static_cast<std::size_t>(refusal);
    // None passes this check and gets the blank first entry.
    if (index >= kTexts.size()) {
        throw std::out_of_range("no such trust refusal");
    }
    return kTexts[index];
}

bool IsFileRefusal(TrustRefusal refusal)
{
    // Counts DigestMissing and every later value as a file refusal, so a new document refusal has
    // to be placed before it.
    return refusal >= TrustRefusal::DigestMissing;
}

std::string RefusalStatus(TrustRefusal refusal, std::string_view fileName)
{
    std::string status(TextOf(refusal).status);
    if (IsFileRefusal(refusal)) {
        status += fileName;
    }
    return status;
}

std::string RefusalLogLine(TrustRefusal refusal, std::string_view subject, std::string_view detail)
{
    const TrustRefusalText& text = TextOf(refusal);
    std::string line =
        "签名校验拒绝 [" + std::string(text.code) + "] " + std::string(subject) + ": " + std::string(text.explanation);
    // With the detail "3 < 5" the line ends in " (3 < 5)"; without one there are no brackets.
    if (!detail.empty()) {
        line += " (" + std::string(detail) + ")";
    }
    return line;
}

TrustRefusal RefusalOf(DigestCheck check)
{
    switch (check) {
    case DigestCheck::Match:
    // A stopped check is no refusal, yet the file was not verified either. None therefore does not
    // prove a match, and callers must look at the check itself to tell the two apart.
    case DigestCheck::Cancelled:
        return TrustRefusal::None;
    case DigestCheck::Missing:
        return TrustRefusal::DigestMissing;
    case DigestCheck::Malformed:
        return TrustRefusal::DigestMalformed;
    case DigestCheck::Mismatch:
        return TrustRefusal::DigestMismatch;
    case DigestCheck::Unreadable:
        return TrustRefusal::FileUnreadable;
    }
    // Reached only by a value outside the enumerators handled above.
    throw std::logic_error("unknown digest check");
}
