// SPDX-License-Identifier: GPL-3.0-or-later
// The keys kept on disk: a host's key made once, readable by its owner
// alone, and the same at every start; a file that is no key is never
// replaced; the known hosts survive a reload.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "net/keyfiles.h"
#include "support/files.h"

namespace {

// Runs the host key loader and the known hosts list against real files in a directory that is
// absent when each test starts and removed when it ends. The tests check results twice: through
// what the calls return, and through the bytes and mode left on disk. Damage is written straight
// into the files between calls, and a fresh load then shows what was really stored rather than
// what an object still had in memory.
class KeyFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's files;
        // the removal below clears what an interrupted run with the same id left behind.
        dir = std::filesystem::temp_directory_path() / ("quorrel-keys-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

}  // namespace

TEST_F(KeyFiles, AHostKeyIsMadeOnceForItsOwnerAloneAndReadBackTheSame)
{
    // Neither directory in this path exists yet, so the first call has to create both before it
    // can write the key.
    const std::string path = (dir / "state" / "server_key").string();
    bool made = false;
    std::string why;
    const auto first = loadOrMakeIdentity(path, made, why);
    ASSERT_TRUE(first) << why;
    EXPECT_TRUE(made);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner and nothing
    // to anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto again = loadOrMakeIdentity(path, made, why);
    ASSERT_TRUE(again) << why;
    EXPECT_FALSE(made);
    EXPECT_EQ(again->publicKey(), first->publicKey());
    EXPECT_EQ(readWholeFile(path).find(net::toHex(first->publicKey().data(), 32)), std::string::npos)
        << "the file keeps the seed, not the public key";

    const std::string whole = readWholeFile(path);
    for (const std::string& damaged : {std::string("not a key\n"), std::string("quorrel host key 1\n1234\n"),
                                       std::string(""), whole + "more\n", whole.substr(0, whole.size() - 2)}) {
        // The temporary stream truncates the file and closes at the end of the statement, so the
        // damage is on disk before the load reads it.
        std::ofstream(path) << damaged;
        EXPECT_FALSE(loadOrMakeIdentity(path, made, why)) << damaged;
        EXPECT_EQ(readWholeFile(path), damaged) << "never written over";
    }
}

TEST_F(KeyFiles, KnownHostsAreKeptAcrossALoadAndDamagedLinesSkipped)
{
    const std::string path = (dir / "known_hosts").string();
    const net::PublicKey a = net::Identity::generate().publicKey(), b = net::Identity::generate().publicKey();
    {
        KnownHosts hosts(path);
        std::string why;
        ASSERT_TRUE(hosts.load(why)) << "a missing file is an empty one";
        EXPECT_FALSE(hosts.find("race.example:25565"));
        ASSERT_TRUE(hosts.remember("race.example:25565", a));
        ASSERT_TRUE(hosts.remember("10.0.0.2:26000", b));
        // The same host again with another key: after the reload it must give b, not the a stored
        // first.
        ASSERT_TRUE(hosts.remember("race.example:25565", b));
    }
    std::ofstream(path, std::ios::app) << "broken line\nx:1 abcd\n";
    KnownHosts hosts(path);
    std::string why;
    ASSERT_TRUE(hosts.load(why));
    EXPECT_EQ(hosts.find("race.example:25565"), b);
    EXPECT_EQ(hosts.find("10.0.0.2:26000"), b);
    EXPECT_FALSE(hosts.find("x:1"));
}

TEST_F(KeyFiles, KnownHostsTakeOnlyWholeLinesAndAWriteKeepsWhatOthersWrote)
{
    const std::string path = (dir / "known_hosts").string();
    const net::PublicKey a = net::Identity::generate().publicKey(), b = net::Identity::generate().publicKey(),
                         c = net::Identity::generate().publicKey();
    // Two hex digits a byte, so the 32-byte key is 64 digits and substr(2) below leaves 62.
    const std::string hexA = net::toHex(a.data(), a.size());
    // An output stream makes no directories, and here the test writes the file before KnownHosts
    // does.
    std::filesystem::create_directories(dir);
    const std::vector<std::string> unreadable = {
        "x:1 " + hexA + " more",       // a word too many
        "x:2 " + hexA.substr(2),         // a key too short
        "nocolon " + hexA,               // no port
        "a line someone wrote by hand",
    };
    {
        std::ofstream file(path);
        file << "# hosts\n" << "race.example:25565 " << hexA << "\n";
        for (const std::string& line : unreadable)
            file << line << "\n";
    }
    // Both load before either writes, so neither has the other's later host in memory.
    KnownHosts game(path), other(path);
    std::string why;
    ASSERT_TRUE(game.load(why)) << why;
    ASSERT_TRUE(other.load(why)) << why;
    EXPECT_EQ(game.find("race.example:25565"), a);
    for (const char* host : {"x:1", "x:2", "nocolon"})
        EXPECT_FALSE(game.find(host)) << host;

    // Another game remembers a host meanwhile; ours remembers its own after.
    ASSERT_TRUE(other.remember("10.0.0.2:26000", b));
    ASSERT_TRUE(game.remember("10.0.0.3:26000", c));
    KnownHosts again(path);
    ASSERT_TRUE(again.load(why));
    EXPECT_EQ(again.find("race.example:25565"), a);
    EXPECT_EQ(again.find("10.0.0.2:26000"), b) << "what the other game wrote is kept";
    EXPECT_EQ(again.find("10.0.0.3:26000"), c);
    const std::string text = readWholeFile(path);
    for (const std::string& line : unreadable)
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << "kept as it was: " << line;
}
