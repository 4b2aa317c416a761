#pragma once

// How the client window is sized by default.
enum class TDisplaySize
{
    dsNormal,
    ds1024,
    ds800,
};

// Where an update file is fetched from.
enum class TupDownKind
{
    dkHttp,
    dkBAIDUNetDisk,
    dt360NetDisk,
    dkFtp,
    dkAlbum,
};

// When an update file is fetched: before the game can start, in the background, or when the game asks.
enum class TutDownType
{
    dtSystem,
    dtBackground,
    dtDownIfNeed,
};
