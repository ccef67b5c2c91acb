// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/stampedpath.h"

#include <algorithm>

// Keeps one player's states sorted by stamp and works out its position at a given stamp. add()
// files each state in its place, at() reads between two states or guesses past the newest, and
// forgetBefore() drops the old end. at() reads front() unchecked, so at least one state must have
// been added first.
void StampedPath::add(double stamp, const glm::vec3& position)
{
    const auto after = std::upper_bound(states.begin(), states.end(), stamp,
                                         [](double s, const State& st) { return s < st.stamp; });
    // A copy can only sit just before the insertion point. Refusing it keeps stamps strictly
    // rising, so at() never divides by a zero gap.
    if (after != states.begin() && std::prev(after)->stamp == stamp)
        return;
    states.insert(after, {stamp, position});
    while (states.size() > kKept)
        states.pop_front();
}

glm::vec3 StampedPath::at(double stamp) const
{
    if (stamp <= states.front().stamp)
        return states.front().position;
    if (stamp > states.back().stamp) {
        const State& last = states.back();
        if (states.size() < 2)
            return last.position;
        const State& before = states[states.size() - 2];
        const double stride = last.stamp - before.stamp;
        if (stride > kLongestStride)
            return last.position;
        const double ahead = std::min(stamp - last.stamp, kLongestGuess);
        // With states at 1.0 and 1.1 and a stamp of 1.5, ahead is cut from 0.4 to 0.2, which gives
        // two strides past the newest.
        return last.position + (last.position - before.position) * static_cast<float>(ahead / stride);
    }
    const auto after = std::upper_bound(states.begin(), states.end(), stamp,
                                        [](double s, const State& st) { return s < st.stamp; });
    const State& a = *std::prev(after);
    if (after == states.end())
        return a.position;
    const State& b = *after;
    return glm::mix(a.position, b.position, static_cast<float>((stamp - a.stamp) / (b.stamp - a.stamp)));
}

void StampedPath::forgetBefore(double stamp)
{
    // Two kept at least, for the motion to go on with past the newest.
    while (states.size() > 2 && states[1].stamp <= stamp)
        states.pop_front();
}
