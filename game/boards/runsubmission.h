// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A won run sent to the records server, when the player allows it
// (submit_runs) and a server is named: on the day's seed at once, on any
// other seed only once the server shows a board for it (a seed it ranks).
// What the server answers becomes one line for the win screen, "PLACE 3 OF
// 12" or its refusal, and is printed too.
#include <memory>
#include <optional>
#include <string>

class RecordsLink;

class RunSubmission {
public:
    // Null (nothing is sent) unless submit_runs is on and a server is named.
    // `ghostText` is the run's signed ghost.
    static std::unique_ptr<RunSubmission> ifAllowed(unsigned seed, std::string ghostText);

    RunSubmission(std::unique_ptr<RecordsLink> link, unsigned seed, std::string ghostText);
    ~RunSubmission();

    // Takes what the server answered, never waiting: the win screen's line
    // once there is one to show (an unranked seed never gives one).
    std::optional<std::string> poll();
    // Whether the run is on its way or answered (not left unsent).
    bool sent() const { return submitted; }

    // A submission whose win screen is gone (the level left or started
    // again) goes on: its answers are printed as they come, once a frame.
    static void carryOn(std::unique_ptr<RunSubmission> submission);
    static void pollCarriedOn();

private:
    void submit();

    std::unique_ptr<RecordsLink> link;
    const unsigned seed;
    std::string ghostText;
    bool submitted = false;
    bool answered = false;  // the line is given: nothing more will come
};

// The line a placing shows as: "PLACE 3 OF 12".
std::string placeText(int place, int ranked);
