// The audio bank against OpenAL Soft's wave writer: everything the device
// plays is captured in a WAV file, so the music can be checked for sound.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <SFML/System.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "assets/audio.h"
#include "game/title.h"

namespace {

const std::string kCapture = "/tmp/quorrel-audio-capture.wav";
const std::string kConfig = "/tmp/quorrel-alsoft.conf";

// A short sine as a sound file of our own.
std::string writeBeep()
{
    const std::string path = "/tmp/quorrel-beep.wav";
    const int rate = 22050, frames = rate / 10;
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    put32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(frames * 2);
    for (int i = 0; i < frames; ++i)
        put16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
    return path;
}

// RMS of every window of the captured stereo stream, in order.
std::vector<double> windowLevels(const std::string& path, double windowSeconds)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t data = 0, dataSize = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (!std::memcmp(&bytes[at], "fmt ", 4)) {
            std::memcpy(&format, &bytes[at + 8], 2);
            std::memcpy(&channels, &bytes[at + 10], 2);
            std::memcpy(&rate, &bytes[at + 12], 4);
            std::memcpy(&bits, &bytes[at + 22], 2);
        } else if (!std::memcmp(&bytes[at], "data", 4)) {
            data = at + 8;
            dataSize = std::min<size_t>(size, bytes.size() - data);
            break;
        }
        at += 8 + size;
    }
    std::vector<double> levels;
    if (!data || !channels || !rate)
        return levels;
    const size_t sampleBytes = bits / 8, frame = sampleBytes * channels;
    const size_t window = static_cast<size_t>(windowSeconds * rate);
    double sum = 0;
    size_t n = 0;
    for (size_t f = 0; f + 1 <= dataSize / frame; ++f) {
        for (size_t c = 0; c < channels; ++c) {
            const char* p = &bytes[data + f * frame + c * sampleBytes];
            double v = 0;
            if (format == 3 && bits == 32) {
                float x;
                std::memcpy(&x, p, 4);
                v = x;
            } else if (bits == 16) {
                int16_t x;
                std::memcpy(&x, p, 2);
                v = x / 32768.0;
            } else if (bits == 8) {
                v = (static_cast<uint8_t>(*p) - 128) / 128.0;
            }
            sum += v * v;
        }
        if (++n == window) {
            levels.push_back(std::sqrt(sum / (n * channels)));
            sum = 0;
            n = 0;
        }
    }
    return levels;
}

}  // namespace

TEST(AudioBank, IdsAcrossKindsAndRemoval)
{
    ASSERT_TRUE(audioDeviceAvailable());
    AudioBank bank;
    EXPECT_EQ(bank.loadMusic("music.ogg"), 0);
    EXPECT_EQ(bank.loadMusic("no-such-music.ogg"), -1);  // consumes no id
    EXPECT_EQ(bank.loadSound(writeBeep()), 1);
    EXPECT_EQ(bank.loadSound("Font.txt"), -1);  // not audio
    EXPECT_EQ(bank.loadMusic("music.ogg"), 2);
    EXPECT_FALSE(bank.play(9));
    EXPECT_TRUE(bank.setVolume(1, 50));
    EXPECT_TRUE(bank.setPosition(2, glm::vec3(1, 2, 3)));
    EXPECT_TRUE(bank.setRelative(0, true));
    bank.remove(1);
    EXPECT_FALSE(bank.play(1));
    EXPECT_FALSE(bank.stop(1));
    EXPECT_EQ(bank.loadSound(writeBeep()), 3);
    EXPECT_TRUE(bank.play(3));
    bank.setListener(glm::vec3(0), glm::quat(1, 0, 0, 0));
    bank.clear();
    EXPECT_TRUE(bank.sounds.empty());
    EXPECT_TRUE(bank.musics.empty());
}

TEST(AudioBank, MusicSoundsWhilePlayingAndStopsOnStop)
{
    {
        AudioBank bank;
        const int id = bank.loadMusic("music.ogg");
        ASSERT_EQ(id, 0);
        ASSERT_TRUE(bank.play(id));
        EXPECT_TRUE(bank.musics[0]->music.getLoop());  // played music loops
        sf::sleep(sf::seconds(1.5f));
        ASSERT_TRUE(bank.stop(id));
        sf::sleep(sf::seconds(1.0f));
        bank.clear();  // the last audio object: the device closes and the capture is complete
    }
    const std::vector<double> levels = windowLevels(kCapture, 0.25);
    ASSERT_GE(levels.size(), 6u);
    const auto loudest = std::max_element(levels.begin(), levels.end());
    EXPECT_GT(*loudest, 0.01) << "the music was silent";
    // After the loud part comes silence: the last half second is quiet.
    EXPECT_LT(levels.back(), 1e-4);
    EXPECT_LT(levels[levels.size() - 2], 1e-4);
    EXPECT_LT(loudest - levels.begin(), static_cast<long>(levels.size()) - 2);
}

// The wave writer is chosen before the audio library starts.
// Escape from a level makes a new title screen, and the title stops the
// music the level started: what was loud falls silent.
TEST(AudioBank, TheTitleStopsTheLevelsMusic)
{
    {
        ASSERT_EQ(gAudio.loadMusic("music.ogg"), 0);
        ASSERT_TRUE(gAudio.play(0));  // as a level starts it
        sf::sleep(sf::seconds(1.5f));
        delete new GameTitle();
        sf::sleep(sf::seconds(1.0f));
        gAudio.clear();  // the device closes and the capture is complete
    }
    const std::vector<double> levels = windowLevels(kCapture, 0.25);
    ASSERT_GE(levels.size(), 6u);
    EXPECT_GT(*std::max_element(levels.begin(), levels.end() - 4), 0.01) << "the music was silent";
    EXPECT_LT(levels.back(), 1e-4);
    EXPECT_LT(levels[levels.size() - 2], 1e-4);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::ofstream(kConfig) << "[general]\ndrivers=wave\nchannels=stereo\nfrequency=44100\nsample-type=int16\n"
                           << "[wave]\nfile=" << kCapture << "\n";
    setenv("ALSOFT_CONF", kConfig.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);  // whatever the environment chose
    if (chdir(QUORREL_DATA_DIR) != 0)
        return 1;
    return RUN_ALL_TESTS();
}
