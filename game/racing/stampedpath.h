// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One other player's way, as the states heard of it, each stamped by its
// sender: where it was at any stamp between two of them (on the straight
// line between), and a little beyond the newest when the next is lost or
// late: on along its last motion for at most kLongestGuess, then standing
// where that left it until a state comes.
#include <cstddef>
#include <deque>

#include <glm/glm.hpp>

class StampedPath {
public:
    static constexpr double kLongestGuess = 0.2;  // seconds past the newest state
    // Two states further apart than this tell no motion to go on with.
    static constexpr double kLongestStride = 0.5;
    static constexpr size_t kKept = 32;  // against a flood: far more than a delay holds

    // A state may come out of order; one with a stamp already heard is a copy.
    void add(double stamp, const glm::vec3& position);
    // Where it is at `stamp` (the first state before the first, which must be).
    glm::vec3 at(double stamp) const;
    // Whether `stamp` is past the newest state: at() guesses there.
    bool beyond(double stamp) const { return !states.empty() && stamp > states.back().stamp; }
    // Lets go of the states no longer needed to draw at `stamp` or later
    // (the one before it stays, to draw from).
    void forgetBefore(double stamp);

    bool empty() const { return states.empty(); }
    size_t size() const { return states.size(); }
    double newest() const { return states.empty() ? 0.0 : states.back().stamp; }
    const glm::vec3& newestPosition() const { return states.back().position; }

private:
    struct State {
        double stamp;
        glm::vec3 position;
    };
    std::deque<State> states;  // by stamp, oldest first
};
