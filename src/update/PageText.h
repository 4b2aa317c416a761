#pragma once

#include "update/UpdateTool.h"

#include <QString>

#include <optional>

class QNetworkAccessManager;

// Fetches a page as text in the ANSI code page; nothing unless the answer is a complete 200 within the
// limits (the reason is logged).
std::optional<QString> HttpGetText(QNetworkAccessManager& network, const QString& url, const TUpdateLimits& limits);

// The text after the first `open` up to the next `close` after it; empty when either is missing.
QString ExtractBetween(const QString& text, const QString& open, const QString& close);

// The same from `position` on: when both markers are found, the text between them, with `position`
// moved just past `close`.
std::optional<QString> ExtractBetweenFrom(const QString& text, qsizetype& position, const QString& open,
                                          const QString& close);

// A piece of a page put into a request address: percent-encoded, so that it can never change what the
// address names beyond its own place.
QString AddressPiece(const QString& piece);
