#pragma once

#include <QImage>
#include <QRegion>

// The pixels of a picture that show anything (alpha above zero), as a region in the picture's own
// coordinates. The window takes mouse input only there; see-through pixels let clicks pass to whatever
// lies beneath it.
QRegion OpaqueRegion(const QImage& picture);
