/*
 * Builds the payload of a login-server account request: an encoded header carrying the identifier,
 * then the fields that a layout names. ChangePasswordPayload and GetBackPasswordPayload hand the
 * deployment's identifiers and layouts to AccountRequestPayload, which looks up each name in
 * kFieldNames. The same table backs the static_asserts, so an unusable separator, layout or
 * identifier in the deployment settings stops the build.
 */
#include "accounts/AccountRequest.h"

#include "accounts/MessageCoder.h"
#include "deployment/DeploymentSettings.h"
#include "support/EDcode.h"

#include <array>
#include <stdexcept>
#include <string>

namespace {

// The separator must never occur inside a coded field nor end the frame.
constexpr bool SeparatorIsSafe()
{
    constexpr std::string_view separator = deployment::kAccountFieldSeparator;
    // Exactly one character, because AccountRequestPayload appends only the first one.
    if (separator.size() != 1) {
        return false;
    }
    const char c = separator[0];
    // A '!' would end the frame early, and a character of the alphabet could not be told from
    // coded field text.
    return deployment::kCodingAlphabet.find(c) == std::string_view::npos && c != '#' && c != '!' && c != '=' &&
           c != '\r' && c != '\n';
}
static_assert(SeparatorIsSafe(), "AccountFieldSeparator must be one character outside the coding alphabet");

struct TFieldName
{
    std::string_view name;
    QString TAccountRequestFields::*field;
};

// Serves both the build-time layout check and the run-time lookup, so a new request field needs an
// entry here. The array size must match the entries: a spare slot would hold an empty name and a
// null member pointer.
constexpr std::array<TFieldName, 8> kFieldNames{{
    {"account", &TAccountRequestFields::account},
    {"oldpassword", &TAccountRequestFields::oldPassword},
    {"newpassword", &TAccountRequestFields::newPassword},
    {"birthday", &TAccountRequestFields::birthday},
    {"question1", &TAccountRequestFields::question1},
    {"answer1", &TAccountRequestFields::answer1},
    {"question2", &TAccountRequestFields::question2},
    {"answer2", &TAccountRequestFields::answer2},
}};

constexpr bool IsFieldName(std::string_view name)
{
    for (const TFieldName& entry : kFieldNames) {
        if (entry.name == name) {
            return true;
        }
    }
    return false;
}

// Every comma-separated name of a layout is a field name.
constexpr bool LayoutIsValid(std::string_view layout)
{
    // A leading, trailing or doubled comma leaves an empty name, which matches no entry and fails
    // the check.
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = layout.find(',', start);
        if (!IsFieldName(layout.substr(start, comma == std::string_view::npos ? layout.npos : comma - start))) {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        start = comma + 1;
    }
}
static_assert(LayoutIsValid(deployment::kChangePasswordFields), "ChangePasswordFields names an unknown field");
static_assert(LayoutIsValid(deployment::kGetBackPasswordFields), "GetBackPasswordFields names an unknown field");
static_assert(deployment::kChangePasswordIdent >= 0 && deployment::kChangePasswordIdent <= 0xFFFF &&
                  deployment::kGetBackPasswordIdent >= 0 && deployment::kGetBackPasswordIdent <= 0xFFFF,
              "account request identifiers are 16-bit");

// Returns a reference into fields, valid only as long as they are. The throw can be reached only
// with a layout that did not pass LayoutIsValid.
const QString& FieldByName(const TAccountRequestFields& fields, std::string_view name)
{
    for (const TFieldName& entry : kFieldNames) {
        if (entry.name == name) {
            return fields.*entry.field;
        }
    }
    throw std::invalid_argument("unknown field in an account request layout: " + std::string(name));
}

} // namespace

QByteArray AccountRequestPayload(int ident, std::string_view layout, const TAccountRequestFields& fields,
                                 const TMessageCoder& coder)
{
    if (ident < 0 || ident > 0xFFFF) {
        throw std::invalid_argument("account request identifier outside 0 .. 65535");
    }
    std::array<std::uint8_t, TMessageCoder::kHeaderSize> header{};
    // Low byte first: 1000 (0x03E8) is stored as 0xE8, 0x03. The other header bytes stay zero.
    header[0] = static_cast<std::uint8_t>(ident & 0xFF);
    header[1] = static_cast<std::uint8_t>(ident >> 8);
    QByteArray payload = QByteArray::fromStdString(coder.EncodeHeader(header));

    std::size_t start = 0;
    bool first = true;
    // With "account,birthday" (16 characters) the first comma is at 7 and start becomes 8; then no
    // comma is found, the minimum gives 16, and start becomes 17, which ends the loop.
    while (start <= layout.size()) {
        const std::size_t comma = std::min(layout.find(',', start), layout.size());
        const std::string_view name = layout.substr(start, comma - start);
        if (!first) {
            payload += deployment::kAccountFieldSeparator[0];
        }
        first = false;
        // Coded field by field, so a separator typed by the user cannot split a value.
        payload += QByteArray::fromStdString(EncodeText(FieldByName(fields, name).toStdString()));
        start = comma + 1;
    }
    return payload;
}

QByteArray ChangePasswordPayload(const TAccountRequestFields& fields, const TMessageCoder& coder)
{
    return AccountRequestPayload(deployment::kChangePasswordIdent, deployment::kChangePasswordFields, fields, coder);
}

QByteArray GetBackPasswordPayload(const TAccountRequestFields& fields, const TMessageCoder& coder)
{
    return AccountRequestPayload(deployment::kGetBackPasswordIdent, deployment::kGetBackPasswordFields, fields, coder);
}
