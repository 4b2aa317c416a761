/*
 * Turns the JSON resource description into a package of image libraries and plain files, or into
 * an error text. ParseMiniResDescription checks the document's size and outer form, then
 * ReadPackage reads the entries through the member helpers, which refuse a wrong type or value on
 * the spot. While reading, each entry also fills an outline, and the shared rules judge that
 * outline as a whole before anything is added to the package. A refusal travels as a
 * DescriptionError up to ParseMiniResDescription, so callers get either a complete package or a
 * null one with its reason.
 */
#include "game/MiniResDescription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Any refusal of the document, with the place it happened.
class DescriptionError : public std::runtime_error
{
public:
    explicit DescriptionError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

[[noreturn]] void Refuse(const QString& text)
{
    throw DescriptionError(text);
}

// Counts are bounded by the rules, checked once the whole document is read.
QJsonArray ArrayMember(const QJsonObject& object, const QString& name, const QString& where)
{
    const QJsonValue value = object.value(name);
    // A missing member counts as an empty list, but an explicit null is present and not an array,
    // so it is refused.
    if (value.isUndefined()) {
        return {};
    }
    if (!value.isArray()) {
        Refuse(where + QStringLiteral(": \"%1\" is not an array").arg(name));
    }
    return value.toArray();
}

// Sizes and offsets are bounded by the rules; this only makes sure the number is one that a double holds
// exactly.
inline constexpr qint64 kMaxExactInteger = 1LL << 53;

qint64 IntegerMember(const QJsonObject& object, const QString& name, qint64 max, const QString& where)
{
    const QJsonValue value = object.value(name);
    const double number = value.toDouble(-1);
    // The range is tested before the cast, because converting a double that does not fit qint64 is
    // undefined. The cast back catches fractions: 3.5 becomes 3, which differs, and is refused. A
    // missing member or a text fails the isDouble test.
    if (!value.isDouble() || number < 0 || number > static_cast<double>(max) ||
        number != static_cast<double>(static_cast<qint64>(number))) {
        Refuse(where + QStringLiteral(": \"%1\" is not a whole number from 0 to %2").arg(name).arg(max));
    }
    return static_cast<qint64>(number);
}

// The name's own rules are checked with the others once the whole document is read.
QString NameMember(const QJsonObject& object, const QString& where)
{
    const QJsonValue value = object.value(QStringLiteral("FileName"));
    if (!value.isString()) {
        Refuse(where + QStringLiteral(": \"FileName\" is not a text"));
    }
    return value.toString();
}

QByteArray Md5Member(const QJsonObject& object, const QString& where)
{
    static const QRegularExpression kHex(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    // A missing or non-text member reads as an empty string and fails the pattern, so an MD5 is
    // required wherever this is called.
    const QString text = object.value(QStringLiteral("MD5")).toString();
    if (!kHex.match(text).hasMatch()) {
        Refuse(where + QStringLiteral(": \"MD5\" is not 32 hexadecimal digits"));
    }
    // Lowered to match the digests that the download code computes.
    return text.toLower().toLatin1();
}

// An optional SHA-256: absent gives an empty text, present must be 64 hexadecimal digits.
QByteArray Sha256Member(const QJsonObject& object, const QString& name, const QString& where)
{
    const QJsonValue value = object.value(name);
    // Absence is accepted here because only a host that requires SHA-256 needs the digest;
    // Sha256Refusal then reports it as missing. A null or a number is not absence: it reads as an
    // empty text and is refused below.
    if (value.isUndefined()) {
        return {};
    }
    static const QRegularExpression kHex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!kHex.match(value.toString()).hasMatch()) {
        Refuse(where + QStringLiteral(": \"%1\" is not 64 hexadecimal digits").arg(name));
    }
    return value.toString().toLower().toLatin1();
}

std::unique_ptr<TImageFilePartInfo> ReadImageFile(const QJsonObject& entry, const QString& where,
                                                  miniresformat::LibraryOutline& outline)
{
    const QString fileName = NameMember(entry, where);
    outline.name = fileName.toStdString();
    const auto libKind = static_cast<std::uint8_t>(IntegerMember(entry, QStringLiteral("LibKind"), 255, where));
    std::vector<TPartStartEnd> ranges;
    std::vector<QByteArray> digests;
    std::vector<QByteArray> sha256;
    const QJsonArray parts = ArrayMember(entry, QStringLiteral("Parts"), where);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString partWhere = where + QStringLiteral(" part %1").arg(i);
        // An element that is not an object becomes an empty one, which is then refused for its
        // missing "Start".
        const QJsonObject part = parts.at(i).toObject();
        const qint64 start = IntegerMember(part, QStringLiteral("Start"), kMaxExactInteger, partWhere);
        const qint64 end = IntegerMember(part, QStringLiteral("End"), kMaxExactInteger, partWhere);
        // The outline keeps the full 64-bit bounds for the rules to judge: an End of 4294967301
        // would already have shrunk to 5 in the 32-bit range below.
        outline.parts.push_back({static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end)});
        // Kept only when the rules accept the bounds, which then fit 32 bits.
        ranges.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)});
        // Ranges, MD5 and SHA-256 texts each gain one entry per part, an empty one for an absent
        // SHA-256, so one part number indexes all three.
        digests.push_back(Md5Member(part, partWhere));
        sha256.push_back(Sha256Member(part, QStringLiteral("Sha256"), partWhere));
    }
    std::vector<std::int32_t> partOfImage;
    const QJsonArray images = ArrayMember(entry, QStringLiteral("PartOfImage"), where);
    partOfImage.reserve(static_cast<std::size_t>(images.size()));
    for (const QJsonValue image : images) {
        // Anything that is not a whole number in int range becomes -1 and is refused. With three
        // parts, 0 to 2 pass; with no parts, any image entry is refused.
        const int part = image.toInt(-1);
        if (part < 0 || part >= static_cast<int>(ranges.size())) {
            Refuse(where + QStringLiteral(": \"PartOfImage\" names a part that does not exist"));
        }
        partOfImage.push_back(part);
    }
    // Taken before the vector is moved into the result below.
    outline.imageCount = partOfImage.size();
    return std::make_unique<TImageFilePartInfo>(fileName, libKind, std::move(ranges), std::move(digests),
                                                std::move(partOfImage), std::move(sha256));
}

TPlainFileInfo ReadPlainFile(const QJsonObject& entry, const QString& where, miniresformat::PlainFileOutline& outline)
{
    TPlainFileInfo info;
    info.FileName = NameMember(entry, where);
    info.Size = IntegerMember(entry, QStringLiteral("Size"), kMaxExactInteger, where);
    info.PackedSize = IntegerMember(entry, QStringLiteral("PackedSize"), kMaxExactInteger, where);
    info.Md5 = Md5Member(entry, where);
    info.PackedSha256 = Sha256Member(entry, QStringLiteral("PackedSha256"), where);
    outline = {info.FileName.toStdString(), static_cast<std::uint64_t>(info.Size),
               static_cast<std::uint64_t>(info.PackedSize)};
    return info;
}

std::unique_ptr<TMiniResFilePackage> ReadPackage(const QJsonObject& root)
{
    auto package = std::make_unique<TMiniResFilePackage>();
    package->NamePrefix = root.value(QStringLiteral("NamePrefix")).toString();
    miniresformat::DescriptionOutline outline;
    const QJsonArray libraries = ArrayMember(root, QStringLiteral("ImageFiles"), QStringLiteral("document"));
    std::vector<std::unique_ptr<TImageFilePartInfo>> infos;
    // Sized up front so that each library fills the outline slot with its own index.
    outline.libraries.resize(static_cast<std::size_t>(libraries.size()));
    for (qsizetype i = 0; i < libraries.size(); ++i) {
        infos.push_back(ReadImageFile(libraries.at(i).toObject(), QStringLiteral("ImageFiles[%1]").arg(i),
                                      outline.libraries[static_cast<std::size_t>(i)]));
    }
    const QJsonArray plain = ArrayMember(root, QStringLiteral("PlainFiles"), QStringLiteral("document"));
    std::vector<TPlainFileInfo> plainInfos;
    outline.plainFiles.resize(static_cast<std::size_t>(plain.size()));
    for (qsizetype i = 0; i < plain.size(); ++i) {
        plainInfos.push_back(ReadPlainFile(plain.at(i).toObject(), QStringLiteral("PlainFiles[%1]").arg(i),
                                           outline.plainFiles[static_cast<std::size_t>(i)]));
    }
    // The rules run once over the finished outline, with both lists in it, and an empty text means
    // that they found nothing to refuse.
    const std::string problem = miniresformat::DescriptionProblem(outline);
    if (!problem.empty()) {
        Refuse(QString::fromStdString(problem));
    }
    for (auto& info : infos) {
        package->AddImageFile(std::move(info));
    }
    // NamePrefix must be set by now, as it is at the top, because AddPlainFile strips it when it
    // builds each key.
    for (TPlainFileInfo& info : plainInfos) {
        package->AddPlainFile(std::move(info));
    }
    return package;
}

} // namespace

TMiniResDescriptionResult ParseMiniResDescription(const QByteArray& document)
{
    TMiniResDescriptionResult result;
    // Tested before parsing, so an oversized document costs no JSON work; one of exactly the limit
    // is still read.
    if (static_cast<std::uint64_t>(document.size()) > miniresformat::kMaxDocumentBytes) {
        result.error = QStringLiteral("the document is larger than %1 bytes").arg(miniresformat::kMaxDocumentBytes);
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(document, &parseError);
    // False both for a failed parse and for valid JSON of another form, such as an array; the
    // parse error tells the two apart.
    if (!json.isObject()) {
        result.error =
            parseError.error != QJsonParseError::NoError
                ? QStringLiteral("not JSON: %1 at byte %2").arg(parseError.errorString()).arg(parseError.offset)
                : QStringLiteral("not a JSON object");
        return result;
    }
    try {
        result.package = ReadPackage(json.object());
    } catch (const DescriptionError& error) {
        // The assignment to the package was never reached, so it is still null, as the result type
        // promises for a refusal.
        result.error = QString::fromStdString(error.what());
    }
    return result;
}

bool IsSafeResourceName(const QString& name)
{
    return miniresformat::NameProblem(name.toStdString()).empty();
}
