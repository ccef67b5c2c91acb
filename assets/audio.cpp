// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/audio.h"

#include <algorithm>
#include <sstream>

#include <cstdio>
#include <iostream>

#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

// Holds the game's sounds and music under numeric ids and passes play, stop, volume and position
// requests on to SFML. A loader hands out an id, and the control calls look it up through find.
// Both loaders first ask audioDeviceAvailable, so without a device they return -1 and add nothing,
// and control calls on such ids just return false.
AudioBank gAudio;

bool audioDeviceAvailable()
{
    // The static initialiser runs on the first call only, so a device plugged in later goes
    // unnoticed until the program restarts.
    static const bool available = [] {
        // The sound system's own complaints about a missing card are many lines;
        // hold them back and say it once.
        std::fflush(stderr);
        // The redirection works on the descriptor, so it also catches C libraries that bypass
        // std::cerr. This duplicate is what lets the real stderr be put back.
        const int savedStderr = dup(STDERR_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDERR_FILENO);
            close(devNull);
        }
        ALCdevice* device = alcOpenDevice(nullptr);
        if (device)
            alcCloseDevice(device);
        // Flushed before the restore, so text buffered during the probe goes to /dev/null too.
        std::fflush(stderr);
        if (savedStderr >= 0) {
            dup2(savedStderr, STDERR_FILENO);
            close(savedStderr);
        }
        if (!device)
            std::cout << "No audio device: the game runs without sound" << std::endl;
        return device != nullptr;
    }();
    return available;
}

int AudioBank::loadMusic(const std::string& path)
{
    // Checked before the entry is built, because constructing an SFML audio object opens the
    // device itself.
    if (!audioDeviceAvailable())
        return -1;
    auto entry = std::make_unique<MusicEntry>();
    entry->music.setRelativeToListener(false);
    if (!entry->music.openFromFile(path))
        return -1;
    entry->id = nextId++;
    musics.push_back(std::move(entry));
    return musics.back()->id;
}

int AudioBank::loadSound(const std::string& path)
{
    if (!audioDeviceAvailable())
        return -1;
    auto entry = std::make_unique<SoundEntry>();
    if (!entry->buffer.loadFromFile(path))
        return -1;
    // sf::Sound keeps only a pointer to its buffer. Both live in one heap entry, so the address
    // holds when the vector grows.
    entry->sound.setBuffer(entry->buffer);
    entry->sound.setRelativeToListener(false);
    entry->id = nextId++;
    sounds.push_back(std::move(entry));
    return sounds.back()->id;
}

// The pointer returned is valid until remove or clear destroys its entry.
sf::SoundSource* AudioBank::find(int id)
{
    for (auto& s : sounds)
        if (s->id == id)
            return &s->sound;
    for (auto& m : musics)
        if (m->id == id)
            return &m->music;
    return nullptr;
}

bool AudioBank::play(int id)
{
    sf::SoundSource* source = find(id);
    if (!source)
        return false;
    source->play();
    if (auto* music = dynamic_cast<sf::Music*>(source))
        music->setLoop(true);  // music loops once played; sounds never do
    return true;
}

bool AudioBank::stop(int id)
{
    sf::SoundSource* source = find(id);
    if (source)
        source->stop();
    return source != nullptr;
}

bool AudioBank::setVolume(int id, float volume)
{
    sf::SoundSource* source = find(id);
    if (source)
        source->setVolume(volume);
    return source != nullptr;
}

bool AudioBank::setPosition(int id, const glm::vec3& p)
{
    sf::SoundSource* source = find(id);
    if (source)
        source->setPosition(p.x, p.y, p.z);
    return source != nullptr;
}

bool AudioBank::setRelative(int id, bool relative)
{
    sf::SoundSource* source = find(id);
    if (source)
        source->setRelativeToListener(relative);
    return source != nullptr;
}

void AudioBank::remove(int id)
{
    const auto sound = std::find_if(sounds.begin(), sounds.end(), [id](auto& s) { return s->id == id; });
    if (sound != sounds.end()) {
        sounds.erase(sound);
        return;
    }
    const auto music = std::find_if(musics.begin(), musics.end(), [id](auto& m) { return m->id == id; });
    if (music != musics.end())
        musics.erase(music);
}

// nextId is not reset, so ids handed out earlier match no later entry.
void AudioBank::clear()
{
    sounds.clear();
    musics.clear();
}

void AudioBank::setListener(const glm::vec3& position, const glm::quat& orientation)
{
    if (!audioDeviceAvailable())
        return;
    sf::Listener::setPosition(position.x, position.y, position.z);
    sf::Listener::setUpVector(0.0f, 1.0f, 0.0f);
    // GLM's vector * quaternion applies the inverse rotation: an orientation of +90 degrees about
    // y turns the listener towards +x, not -x.
    const glm::vec3 direction = glm::vec3(0.0f, 0.0f, -1.0f) * orientation;
    sf::Listener::setDirection(direction.x, direction.y, direction.z);
}
