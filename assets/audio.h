// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every sound goes through one bank of numbered entries: streamed music and
// in-memory sounds share one id counter.
#include <memory>
#include <string>
#include <vector>

#include <SFML/Audio.hpp>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

struct SoundEntry {
    int id = -1;
    sf::SoundBuffer buffer;
    sf::Sound sound;
};

struct MusicEntry {
    int id = -1;
    sf::Music music;
};

class AudioBank {
public:
    // Both return the new id, or -1 (consuming no id) when the file cannot be opened.
    int loadMusic(const std::string& path);
    int loadSound(const std::string& path);

    // Each returns false, doing nothing, for an id no entry has.
    bool play(int id);  // music loops from here on
    bool stop(int id);
    bool setVolume(int id, float volume);
    bool setPosition(int id, const glm::vec3& position);
    bool setRelative(int id, bool relative);

    void remove(int id);
    void clear();
    void setListener(const glm::vec3& position, const glm::quat& orientation);

    int nextId = 0;
    std::vector<std::unique_ptr<SoundEntry>> sounds;
    std::vector<std::unique_ptr<MusicEntry>> musics;

private:
    sf::SoundSource* find(int id);
};

extern AudioBank gAudio;

// Whether an audio output device can be opened; without one the bank stays
// silent (nothing is loaded) instead of repeating the audio library's errors.
bool audioDeviceAvailable();
