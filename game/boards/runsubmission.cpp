// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/boards/runsubmission.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iostream>
#include <vector>

#include "game/boards/recordsserver.h"
#include "game/files/dailyseed.h"
#include "game/files/settings.h"

namespace {

// The day's seed, and the one before it: a run begun before midnight UTC
// and won after it is of the day it was begun.
bool daysSeed(unsigned seed)
{
    // One clock reading serves both comparisons, so midnight cannot fall between them.
    const std::time_t now = std::time(nullptr);
    return seed == dailySeed(now) || seed == dailySeed(now - 24 * 60 * 60);
}

std::string capitals(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Owns the submissions that outlive their win screen, until pollCarriedOn finds them answered.
std::vector<std::unique_ptr<RunSubmission>>& carriedOn()
{
    static std::vector<std::unique_ptr<RunSubmission>> list;
    return list;
}

}  // namespace

void RunSubmission::carryOn(std::unique_ptr<RunSubmission> submission)
{
    // One already answered is destroyed on return, with its link.
    if (submission && !submission->answered)
        carriedOn().push_back(std::move(submission));
}

void RunSubmission::pollCarriedOn()
{
    auto& list = carriedOn();
    // The returned line is dropped, as no screen is left for it; poll has printed the answer
    // itself. Erasing waits until the loop is over, since it would invalidate the iteration.
    for (auto& s : list)
        s->poll();
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& s) { return s->answered; }), list.end());
}

std::string placeText(int place, int ranked)
{
    return "PLACE " + std::to_string(place) + " OF " + std::to_string(ranked);
}

std::unique_ptr<RunSubmission> RunSubmission::ifAllowed(unsigned seed, std::string ghostText)
{
    // Asked first, so that without permission no link is made and no known-hosts file is read.
    if (!gSettings.submitRuns)
        return nullptr;
    std::unique_ptr<RecordsLink> link = RecordsLink::toNamedServer();
    if (!link)
        return nullptr;
    return std::make_unique<RunSubmission>(std::move(link), seed, std::move(ghostText));
}

RunSubmission::RunSubmission(std::unique_ptr<RecordsLink> link, unsigned seed, std::string ghostText)
    : link(std::move(link)), seed(seed), ghostText(std::move(ghostText))
{
    // In this body `link` is the parameter, already moved from and null, so the member is reached
    // through this->link.
    if (daysSeed(seed))
        submit();
    else
        this->link->client.askBoard(seed);  // whether the server ranks the seed
}

RunSubmission::~RunSubmission() = default;

void RunSubmission::submit()
{
    // Besides answering sent(), this keeps a later board answer from sending the run a second
    // time.
    submitted = true;
    link->client.submit(ghostText);
}

std::optional<std::string> RunSubmission::poll()
{
    using Answer = RecordsClient::Answer;
    // Stays empty while nothing final has come; if one poll brings several final answers, the last
    // one's line is returned.
    std::optional<std::string> line;
    for (const Answer& answer : link->client.poll()) {
        const std::string where = "Records server " + link->client.hostPort + ": ";
        // A board matters only while the run is unsent and only for this seed, so on the day's
        // seed, submitted by the constructor, it is passed over.
        if (answer.kind == Answer::BoardReady && !submitted && answer.board.seed == seed) {
            if (answer.board.ranked > 0) {
                submit();
            } else {
                // Final without a line: submitted stays false, and a carried-on submission is
                // dropped after this poll.
                answered = true;
                std::cout << where << "seed " << seed << " has no board: the run is not submitted" << std::endl;
            }
        } else if (answer.kind == Answer::Submitted) {
            answered = true;
            line = placeText(answer.place, answer.board.ranked);
            std::cout << where << "the run of seed " << seed << " placed " << answer.place << " of "
                      << answer.board.ranked << (answer.kept ? "" : " (a faster run of yours is kept)")
                      << std::endl;
        } else if (answer.kind == Answer::Failed) {
            // A failure ends the submission even when it answers the board question; the run then
            // stays unsent.
            answered = true;
            std::cout << where << answer.message << std::endl;
            line = capitals(answer.message);
        }
    }
    return line;
}
