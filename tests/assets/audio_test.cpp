// SPDX-License-Identifier: GPL-3.0-or-later
// The audio bank against OpenAL Soft's wave writer: everything the device
// plays is captured in a WAV file, so the music can be checked for sound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <SFML/System.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "assets/audio.h"
#include "game/files/settings.h"
#include "game/sound/soundeffects.h"
#include "game/screens/options.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/dropdown.h"
#include "support/wave_capture.h"

namespace {

const std::string kCapture = "/tmp/quorrel-audio-capture-" + std::to_string(getpid()) + ".wav";
constexpr double kWindow = 0.25;  // seconds a level of the capture covers

// The loudest level of the windows that lie wholly within [from, to) of the capture.
double loudestWithin(const std::vector<double>& levels, double from, double to)
{
    double top = 0;
    for (size_t i = 0; i < levels.size(); ++i)
        if (static_cast<double>(i) * kWindow >= from && static_cast<double>(i + 1) * kWindow <= to)
            top = std::max(top, levels[i]);
    return top;
}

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

// Times are read off the capture's own clock: what the device had written
// when the music was stopped, and how far it went on.
TEST(AudioBank, MusicSoundsWhilePlayingAndStopsOnStop)
{
    double stoppedAt = -1;
    {
        AudioBank bank;
        const int id = bank.loadMusic("music.ogg");
        ASSERT_EQ(id, 0);
        ASSERT_TRUE(bank.play(id));
        EXPECT_TRUE(bank.musics[0]->music.getLoop());  // played music loops
        ASSERT_TRUE(waitForCapture(1.5));
        stoppedAt = captureClock();
        ASSERT_TRUE(bank.stop(id));
        ASSERT_TRUE(waitForCapture(stoppedAt + 1.0));
        bank.clear();  // the last audio object: the device closes and the capture is complete
    }
    const std::vector<double> levels = windowLevels(kCapture, kWindow);
    ASSERT_GE(static_cast<double>(levels.size()) * kWindow, stoppedAt + 0.75);
    EXPECT_GT(loudestWithin(levels, 0.0, stoppedAt), 0.01) << "the music was silent";
    EXPECT_LT(loudestWithin(levels, stoppedAt + 0.1, stoppedAt + 1.0), 1e-4) << "the music went on";
}

// Escape from a level makes a new title screen, and the title stops the
// music the level started: what was loud falls silent.
TEST(AudioBank, TheTitleStopsTheLevelsMusic)
{
    double titleAt = -1;
    {
        ASSERT_EQ(gAudio.loadMusic("music.ogg"), 0);
        ASSERT_TRUE(gAudio.play(0));  // as a level starts it
        ASSERT_TRUE(waitForCapture(1.5));
        titleAt = captureClock();
        delete new GameTitle();
        ASSERT_TRUE(waitForCapture(titleAt + 1.0));
        gAudio.clear();  // the device closes and the capture is complete
    }
    const std::vector<double> levels = windowLevels(kCapture, kWindow);
    ASSERT_GE(static_cast<double>(levels.size()) * kWindow, titleAt + 0.75);
    EXPECT_GT(loudestWithin(levels, 0.0, titleAt), 0.01) << "the music was silent";
    EXPECT_LT(loudestWithin(levels, titleAt + 0.1, titleAt + 1.0), 1e-4) << "the title left the music on";
}

// Each effect's file that cannot be used is named once; the others play.
TEST(SoundEffects, AMissingOrBrokenFileIsSaidOnceAndStaysSilent)
{
    const std::string data = QUORREL_DATA_DIR;
    const std::string folder = "/tmp/quorrel-effects-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(data + "/click.wav", folder + "/click.wav");
    std::ofstream(folder + "/jump.wav") << "RIFF garbage";
    ASSERT_EQ(chdir(folder.c_str()), 0);
    SoundEffects effects;
    testing::internal::CaptureStdout();
    effects.load();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(chdir(data.c_str()), 0);
    for (const char* name : {"jump.wav", "land.wav", "step.wav", "win.wav"})
        EXPECT_NE(out.find("Sound effect \"" + std::string(name) + "\" cannot be used: the game plays on without it\n"),
                  std::string::npos)
            << name << "\n"
            << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;
    EXPECT_EQ(effects.ids[static_cast<int>(Effect::Jump)], -1);
    EXPECT_GE(effects.ids[static_cast<int>(Effect::Click)], 0);
    effects.play(Effect::Jump);  // silently nothing
    effects.play(Effect::Click);
    gAudio.clear();
    std::filesystem::remove_all(folder);
}

// A volume chosen on the options screen is heard at once, at that volume:
// the effects' by a jump, the music's by the fanfare; at 0, nothing. The
// settings themselves change only when the screen is left.
TEST(SoundEffects, AVolumeChosenPlaysASoundAtIt)
{
    const Settings saved = gSettings;
    gSettings.volume = 100;
    gSettings.effects = 100;
    gEffects.load();  // opens the device: the capture's time 0
    auto options = std::make_unique<GameOptions>();
    ASSERT_TRUE(waitForCapture(0.5));
    // Each choice stepped down by Left from the one above it; then the
    // capture goes on for as long as the sound lasts.
    const auto choose = [](GDropDown* d, const char* above, double seconds) {
        d->selected = above;
        d->navigated(gHandler, GNav::Left);
        const double at = captureClock();
        EXPECT_TRUE(waitForCapture(at + seconds));
        return at;
    };
    const double at75 = choose(options->effects, "100", 0.6);
    const double at25 = choose(options->effects, "50", 0.6);
    const double at0 = choose(options->effects, "25", 0.6);
    const double music = choose(options->volume, "100", 1.8);
    EXPECT_EQ(options->effects->getSelected(), "0");
    EXPECT_EQ(options->volume->getSelected(), "75");
    EXPECT_EQ(gSettings.effects, 100);
    EXPECT_EQ(gSettings.volume, 100);
    options.reset();
    gAudio.clear();  // the device closes and the capture is complete
    gEffects = SoundEffects();
    gSettings = saved;

    constexpr double kFine = 0.05;  // seconds a level covers here
    const std::vector<double> levels = windowLevels(kCapture, kFine);
    const auto loudest = [&](double from, double to) {
        double top = 0;
        for (size_t i = static_cast<size_t>(std::max(0.0, from / kFine));
             i < levels.size() && static_cast<double>(i) * kFine < to; ++i)
            top = std::max(top, levels[i]);
        return top;
    };
    EXPECT_LT(loudest(0.1, at75 - 0.1), 1e-4) << "sound before a choice";
    const double loud = loudest(at75, at75 + 0.3), soft = loudest(at25, at25 + 0.3);
    EXPECT_GT(soft, 0.01);
    EXPECT_NEAR(loud / soft, 3.0, 0.3) << "a jump at 75 % against one at 25 %";
    EXPECT_LT(loudest(at25 + 0.5, music - 0.1), 1e-4) << "at 0, or after the jump";
    EXPECT_LT(loudest(at0, at0 + 0.5), 1e-4);
    EXPECT_GT(loudest(music, music + 1.5), 0.01) << "no fanfare for the music's volume";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    captureAudioTo(kCapture);
    if (chdir(QUORREL_DATA_DIR) != 0)
        return 1;
    return RUN_ALL_TESTS();
}
