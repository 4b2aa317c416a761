#pragma once

#include <QString>

// What became of an operator document handed to a parser.
enum class DocumentStatus
{
    Empty,      // no text: nothing was touched
    NotJson,    // not a JSON object: nothing was read
    Loaded,     // read completely
    Incomplete, // a required part is missing or of the wrong type: what came before it was kept
};

struct DocumentResult
{
    DocumentStatus status = DocumentStatus::Empty;
    // Why the document was not loaded (empty when it was).
    QString error;

    bool Loaded() const { return status == DocumentStatus::Loaded; }
};
