// SPDX-License-Identifier: GPL-3.0-or-later
// Real runs for the records server's end-to-end tests: the autopilot's win
// of a seed after a few still steps (a run a little slower each time),
// recorded as the game records it and signed by fixed players' keys, and
// the forgeries a server must refuse. Usage: records_ghosts DIR SEED
// [--players N]; it writes DIR/NAME.ghost and prints "NAME TIME" for each,
// then "key NAME HEX" for each player. With --players, N players P1 ... PN
// instead, each a run of its own, slower by a tenth of a second each.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "core/buildid.h"
#include "game/files/ghostrecorder.h"
#include "net/ghostsignature.h"

namespace {

net::Identity keyOf(uint8_t who)
{
    std::array<uint8_t, 32> seed{};
    seed.fill(who);
    return net::Identity::fromSeed(seed);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--players")) {
        std::cerr << "usage: records_ghosts DIR SEED [--players N]" << std::endl;
        return 2;
    }
    const std::string dir = argv[1];
    const unsigned seed = static_cast<unsigned>(std::stoul(argv[2]));
    const int players = argc == 5 ? std::stoi(argv[4]) : 0;
    const net::Identity ann = keyOf(1), bob = keyOf(2), cid = keyOf(3), dan = keyOf(4);
    bool ok = true;
    const auto write = [&](const std::string& name, const std::string& text, const std::string& time) {
        std::ofstream(dir + "/" + name + ".ghost", std::ios::binary) << text;
        std::cout << name << " " << time << std::endl;
    };
    const auto run = [&](const std::string& name, long idle, const std::string& player, const net::Identity& key,
                         bool autopilot) {
        std::optional<Ghost> ghost = autopilotsGhost(seed, idle);
        if (!ghost) {
            std::cerr << "the autopilot does not win seed " << seed << std::endl;
            ok = false;
            return Ghost();
        }
        ghost->player = player;
        ghost->autopilot = autopilot;
        signGhost(*ghost, key);
        write(name, ghostText(*ghost), ghost->time);
        return *ghost;
    };
    if (players > 0) {
        for (int i = 1; i <= players && ok; ++i) {
            const std::string name = "P" + std::to_string(i);
            const net::Identity key = keyOf(static_cast<uint8_t>(16 + i));
            run(name, 6L * i, name, key, false);
            std::cout << "key " << name << " " << net::toHex(key.publicKey().data(), 32) << std::endl;
        }
        return ok ? 0 : 1;
    }
    // Three players, the fastest first, and ANN's slower run.
    run("ann", 0, "ANN", ann, false);
    const Ghost bobs = run("bob", 120, "BOB", bob, false);
    run("cid", 240, "CID", cid, false);
    run("ann-slower", 360, "ANN", ann, false);
    run("pilot", 60, "CID", cid, true);
    // Another key taking a name in other capitals.
    run("impostor", 60, "ann", dan, false);
    if (!ok)
        return 1;

    // Forgeries: a time claimed that the inputs do not give, signed by its
    // player all the same; a step changed after signing; an unsigned ghost;
    // another build's run.
    Ghost forged = bobs;
    forged.time = "10.0";
    forged.player = "DAN";
    signGhost(forged, dan);
    write("forged-time", ghostText(forged), forged.time);
    std::string edited = ghostText(bobs);
    const size_t step = edited.find("\n400000 ", edited.find("\nsteps "));
    if (step == std::string::npos)
        return 1;
    edited.replace(step + 1, 6, "1");  // W becomes A for one step
    write("edited", edited, bobs.time);
    Ghost unsignedGhost = bobs;
    unsignedGhost.format = 2;
    write("unsigned", ghostText(unsignedGhost), bobs.time);
    Ghost otherBuild = bobs;
    otherBuild.build = "quorrel-0.0 0000000 GNU-1.0 Debug z80";
    signGhost(otherBuild, bob);
    write("otherbuild", ghostText(otherBuild), bobs.time);

    for (const auto& [name, key] : {std::pair<const char*, const net::Identity*>{"ANN", &ann}, {"BOB", &bob},
                                    {"CID", &cid}, {"DAN", &dan}})
        std::cout << "key " << name << " " << net::toHex(key->publicKey().data(), 32) << std::endl;
    return 0;
}
