#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// An error of the operator's input, told as it is.
class UpdateListError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Which update class the files below a folder (or one file) get: "Data" or "Data/items.dat".
struct DownTypeRule
{
    std::string path;
    std::string downType;
};

struct UpdateListOptions
{
    std::filesystem::path folder;
    // Where the folder is published: a file's address is this + its path below the folder.
    std::string baseUrl;
    std::string defaultDownType = "dtSystem";
    // The longest matching rule decides.
    std::vector<DownTypeRule> rules;
};

// The "UpdateItems" JSON array for every file below the folder, in path order, each with its MD5 as Code
// (whether the player's copy needs the update) and its SHA-256 as Sha256 (what a launcher with operator keys
// checks the download against).
std::string MakeUpdateList(const UpdateListOptions& options);

// A download class name as the launcher reads it; throws UpdateListError for any other.
void CheckDownType(const std::string& name);
