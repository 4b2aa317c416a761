#pragma once

#include "directory/DocumentResult.h"
#include "directory/Modinfo.h"
#include "directory/SecurityFiles.h"
#include "directory/ServerEnums.h"
#include "directory/ServerList.h"
#include "directory/Srvlist.h"
#include "directory/UpdateItems.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The launcher's picture of what the operator publishes: the addresses of the mod information, the
// flat server list of the JSON server list, display defaults, the options of the account forms, the
// update items and the client start options. One instance lives as long as the controller; it is
// used on the window's thread only.
class TServerInfo
{
public:
    TServerInfo() = default;
    ~TServerInfo() = default;
    TServerInfo(const TServerInfo&) = delete;
    TServerInfo& operator=(const TServerInfo&) = delete;

    // Empties the server list, the update items and the addresses and restores the display defaults;
    // the other properties keep their values.
    void Clear();

    // Parses the mod information into Modinfo and, when it loaded, takes its addresses and then the
    // operator's launcher settings of its "launcher" member (ApplyLauncherSettings).
    DocumentResult LoadModInfo(const QString& text);
    // The same from the document's bytes as they came: UTF-8 when they are valid UTF-8 (what the update
    // list tool writes), else the ANSI code page (an operator's editor on Chinese Windows).
    DocumentResult LoadModInfoBytes(const QByteArray& body);

    // Parses the JSON server list into Srvlist and appends its servers to ServerList (which is not
    // cleared first). A server whose port or state is not a decimal integer is skipped with a log line.
    // A document without one of its required parts adds nothing and says so.
    DocumentResult LoadServerListFromString(const QString& text);

    const QString& ResFolder() const { return resFolder_; }
    // An empty folder becomes "VrennResource\".
    void SetResFolder(const QString& value);

    // Update items fetched before the game can start / in the background.
    int SystemUpdateCount() const { return UpdateItems.CountOf(TutDownType::dtSystem); }
    int BackgroundUpdateCount() const { return UpdateItems.CountOf(TutDownType::dtBackground); }

    // MD5OfText of the last mod information and of the last server list loaded.
    const QString& ModInfoMd5() const { return modInfoMd5_; }
    const QString& SrvLstMd5() const { return srvLstMd5_; }

    QString LoginURL;
    QString PayURL;
    QString HomeURL;
    QString ContactURL;
    bool EnabledMini = false;
    QString MiniURL;
    QString MiniPwd;
    TServerList ServerList{this};
    TUpdateItems UpdateItems{this};
    TSecurityFiles SecurityFiles{this};
    TDisplaySize DisplaySize = TDisplaySize::ds1024;
    bool Do3D = true;
    bool VBlank = true;
    bool CreateShortCut = true;
    bool FullScreen = false;
    bool ClassicsUI = true;
    QString LoginVerURL;
    QString LoginVerFile;
    QString LoginVerMD5;
    // SHA-256 of the launcher download (for an archive, the archive itself); required by a launcher with
    // operator keys.
    QString LoginVerSha256;
    TupDownKind LoginVerKind = TupDownKind::dkHttp;
    bool LoginVerZip = false;
    bool AutoClientType = true;
    std::uint8_t ClientType = 0;
    // Most game clients running at once.
    std::uint8_t MaxClient = 3;
    std::uint8_t AssistantKind = 0;
    QString ClientFileName = QStringLiteral("Corvath.exe");

    // Options of the account forms.
    bool IDLetterNum = false;
    bool IDFirstLetter = false;
    bool IDShowName = true;
    bool IDNameReq = false;
    bool IDShowBirth = true;
    bool IDBirthReq = false;
    bool IDShowQS = true;
    bool IDQSReq = false;
    bool IDShowMail = true;
    bool IDMailReq = false;
    bool IDShowQQ = true;
    bool IDQQReq = false;
    bool IDShowID = true;
    bool IDIDReq = false;
    bool IDShowMobile = true;
    bool IDMobileReq = false;

    QString SrvListurl;
    TModinfo Modinfo;
    TSrvlist Srvlist;

private:
    QString resFolder_;
    QString modInfoMd5_;
    QString srvLstMd5_;
};
