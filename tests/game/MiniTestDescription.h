#pragma once

#include <QByteArray>

// A small resource description for the processing tests: one WZL library of three parts (images 0 and 1 in
// part 0, image 2 in part 1, image 3 in part 2), one DATA library, and plain files with sounds.
inline QByteArray MiniTestDescription()
{
    return R"({
  "NamePrefix": "res/",
  "ImageFiles": [
    {"FileName": "Data/Prguse.wzl", "LibKind": 1,
     "Parts": [{"Start": 0, "End": 100, "MD5": "00000000000000000000000000000000"},
               {"Start": 100, "End": 200, "MD5": "11111111111111111111111111111111"},
               {"Start": 200, "End": 250, "MD5": "22222222222222222222222222222222"}],
     "PartOfImage": [0, 0, 1, 2]},
    {"FileName": "Data/Objects.data", "LibKind": 0,
     "Parts": [{"Start": 0, "End": 10, "MD5": "33333333333333333333333333333333"}],
     "PartOfImage": [0]}
  ],
  "PlainFiles": [
    {"FileName": "Wav/1.wav", "Size": 3, "MD5": "44444444444444444444444444444444", "PackedSize": 11},
    {"FileName": "Wav/2.mp3", "Size": 3, "MD5": "55555555555555555555555555555555", "PackedSize": 11},
    {"FileName": "Wav/2.ogg", "Size": 3, "MD5": "66666666666666666666666666666666", "PackedSize": 11},
    {"FileName": "Map/0.map", "Size": 3, "MD5": "77777777777777777777777777777777", "PackedSize": 11}
  ]
})";
}
