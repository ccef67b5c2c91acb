// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/wave_capture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <AL/alc.h>
#include <AL/alext.h>

// Steers OpenAL Soft into a WAV file, follows the device's own clock while sound is written, and
// measures the loudness of the result. The first step only leaves a config file beside the WAV and
// sets environment variables, so it has to come before the library reads them. Waiting is done by
// polling the device clock, and the measuring works from the finished file alone, with no state
// shared between them.
void captureAudioTo(const std::string& wavPath)
{
    const std::string config = wavPath + ".conf";
    std::ofstream(config) << "[general]\ndrivers=wave\nchannels=stereo\nfrequency=44100\nsample-type=int16\n"
                          << "[wave]\nfile=" << wavPath << "\n";
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);  // whatever the environment chose
}

double captureClock()
{
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
    if (!device)
        return -1.0;
    // Looked up once, on the first call that finds a device, and kept; if that lookup gives null,
    // later calls return -1 too.
    static auto getInteger64 =
        reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
    if (!getInteger64)
        return -1.0;
    ALCint64SOFT nanoseconds = 0;
    getInteger64(device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
    return static_cast<double>(nanoseconds) * 1e-9;
}

bool waitForCapture(double seconds)
{
    // Bounded by a count of polls: a device whose clock stopped fails the wait
    // instead of hanging the test.
    for (int i = 0; i < 60000; ++i) {
        const double now = captureClock();
        if (now < 0)
            return false;
        if (now >= seconds)
            return true;
        // 60000 polls at least 5 ms apart put the limit at 300 s or more.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Walks the file's chunks for the format and the samples, then takes the root of the mean square
// per window. A file that can't be read gives an empty list.
std::vector<double> windowLevels(const std::string& path, double windowSeconds, int channel)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t data = 0, dataSize = 0;
    // The first chunk follows the 12 bytes of RIFF, size and WAVE.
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
            // Cut to the bytes present, so a header claiming more than the file holds can't lead
            // the reads past its end.
            dataSize = std::min<size_t>(size, bytes.size() - data);
            break;
        }
        at += 8 + size;
    }
    std::vector<double> levels;
    if (!data || !channels || !rate)
        return levels;
    const size_t sampleBytes = bits / 8, frame = sampleBytes * channels;
    // Counted in frames, not samples: 0.5 s at 44100 Hz is 22050.
    const size_t window = static_cast<size_t>(windowSeconds * rate);
    double sum = 0;
    size_t n = 0;
    for (size_t f = 0; f + 1 <= dataSize / frame; ++f) {
        for (size_t c = 0; c < channels; ++c) {
            if (channel >= 0 && c != static_cast<size_t>(channel))
                continue;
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
            // With both stereo channels mixed, 22050 frames are divided by 44100 samples; with one
            // channel chosen, by 22050. Frames left over after the last full window are dropped.
            levels.push_back(std::sqrt(sum / static_cast<double>(n * (channel >= 0 ? 1 : channels))));
            sum = 0;
            n = 0;
        }
    }
    return levels;
}
