/*
 * Runs openssl, directly or in a bash pipeline, and turns a nonzero exit into a test failure that
 * carries the program's error text. Key pairs live as files, and both signing and reading the
 * public key start from those files.
 */
#include "common/OpenSslTool.h"

#include "common/RunProgram.h"
#include "common/TestPaths.h"

#include <gtest/gtest.h>

namespace openssltool {

std::string Run(const std::vector<std::string>& arguments)
{
    const ProgramRun run = RunProgram("openssl", arguments);
    EXPECT_EQ(run.exitCode, 0) << "openssl " << (arguments.empty() ? "" : arguments.front()) << ": " << run.err;
    return run.exitCode == 0 ? run.out : std::string();
}

std::string Shell(const std::string& commandLine)
{
    // Without pipefail the status would be that of the last command alone, and a failed signing
    // would be hidden by a successful base64.
    const ProgramRun run = RunProgram("bash", {"-o", "pipefail", "-c", commandLine});
    EXPECT_EQ(run.exitCode, 0) << commandLine << ": " << run.err;
    return run.exitCode == 0 ? run.out : std::string();
}

std::string Quoted(const std::filesystem::path& path)
{
    std::string quoted = "'";
    for (const char c : path.string()) {
        // Nothing can be escaped inside single quotes, so a quote closes the text, adds an escaped
        // quote and opens it again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

KeyPair MakeEd25519Key(const std::filesystem::path& folder, const std::string& name)
{
    KeyPair pair{folder / (name + ".key"), folder / (name + ".pub")};
    Run({"genpkey", "-algorithm", "ed25519", "-out", pair.privateKey.string()});
    Run({"pkey", "-in", pair.privateKey.string(), "-pubout", "-out", pair.publicKey.string()});
    return pair;
}

Ed25519PublicKey PublicKeyOf(const KeyPair& key)
{
    std::string error;
    const auto raw = ParsePublicKeyPem(testpaths::ReadAll(key.publicKey), error);
    EXPECT_TRUE(raw.has_value()) << key.publicKey << ": " << error;
    return raw.value_or(Ed25519PublicKey{});
}

std::string SignatureOf(const KeyPair& key, const std::filesystem::path& file)
{
    return Shell("openssl pkeyutl -sign -rawin -inkey " + Quoted(key.privateKey) + " -in " + Quoted(file) +
                 " | base64 -w0");
}

} // namespace openssltool
