// SPDX-License-Identifier: GPL-3.0-or-later
// Writes Quorrel's sound effects as short 16-bit mono WAV files (22050 Hz)
// into the folder given: a jump, a landing, one footstep, the win fanfare and
// the click of buttons and drop-downs. Our own synthesis only, and the same
// bytes on every run (the noise comes from a fixed generator).
// tools/make_sounds.sh builds and runs it for data/.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A fixed white-noise source, so every run writes the same files.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed) {}
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / (1 << 24) * 2 - 1;
    }

private:
    uint32_t state;
};

// A one-pole low-pass: a smaller cut-off gives a duller sound.
class LowPass {
public:
    explicit LowPass(double cutoffHz) : a(1 - std::exp(-2 * kPi * cutoffHz / kRate)) {}
    double operator()(double x) { return y += a * (x - y); }

private:
    double a;
    double y = 0;
};

std::vector<double> render(double seconds, const std::function<double(double t)>& sample)
{
    std::vector<double> out(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = sample(static_cast<double>(i) / kRate);
    return out;
}

// Scales to the peak given (of full scale) and fades the last 5 ms, so no
// sound ends in a click of its own.
void finish(std::vector<double>& s, double peak)
{
    double top = 1e-9;
    for (double v : s)
        top = std::max(top, std::abs(v));
    const size_t fade = std::min(s.size(), static_cast<size_t>(0.005 * kRate));
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] *= peak / top;
        const size_t left = s.size() - i;
        if (left <= fade)
            s[i] *= static_cast<double>(left - 1) / fade;
    }
}

bool writeWav(const std::string& path, const std::vector<double>& s)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
    auto put32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto put16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    std::fwrite("data", 1, 4, f);
    put32(dataBytes);
    for (double v : s) {
        const int16_t x = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        std::fwrite(&x, 2, 1, f);
    }
    return std::fclose(f) == 0;
}

// A rising sweep with a breath of noise: the push off the ground.
std::vector<double> jump()
{
    Noise noise(1);
    LowPass breath(2500);
    double phase = 0;
    auto s = render(0.22, [&](double t) {
        const double f = 220 + 520 * (t / 0.22);
        phase += 2 * kPi * f / kRate;
        const double e = std::min(1.0, t * 200) * std::exp(-t * 12);
        return e * (0.8 * std::sin(phase) + 0.25 * std::sin(2 * phase)) + 0.25 * std::exp(-t * 40) * breath(noise.next());
    });
    finish(s, 0.7);
    return s;
}

// A dull thump: a falling low tone under a short burst of dark noise.
std::vector<double> land()
{
    Noise noise(2);
    LowPass dark(500);
    double phase = 0;
    auto s = render(0.3, [&](double t) {
        const double f = 60 + 90 * std::exp(-t * 25);
        phase += 2 * kPi * f / kRate;
        return std::exp(-t * 14) * std::sin(phase) + 1.5 * std::exp(-t * 30) * dark(noise.next());
    });
    finish(s, 0.9);
    return s;
}

// A soft scuff on grass and stone.
std::vector<double> step()
{
    Noise noise(3);
    LowPass body(900), air(3000);
    auto s = render(0.12, [&](double t) {
        const double n = noise.next();
        const double e = std::min(1.0, t * 400) * std::exp(-t * 45);
        return e * (body(n) * 1.2 + 0.3 * air(n));
    });
    finish(s, 0.5);
    return s;
}

// A rising arpeggio to a held major chord: C E G C'.
std::vector<double> win()
{
    const double notes[4] = {523.25, 659.25, 783.99, 1046.5};
    const double starts[4] = {0.0, 0.12, 0.24, 0.36};
    auto s = render(1.6, [&](double t) {
        double v = 0;
        for (int k = 0; k < 4; ++k) {
            const double u = t - starts[k];
            if (u < 0)
                continue;
            const double hold = k == 3 ? 0.5 : 0.2;
            const double e = std::min(1.0, u * 150) * (u < hold ? 1.0 : std::exp(-(u - hold) * 4));
            const double f = notes[k];
            // A brassy tone: a few harmonics, brighter at the start.
            const double bright = 0.5 + 0.5 * std::exp(-u * 6);
            v += e * (std::sin(2 * kPi * f * u) + 0.5 * bright * std::sin(4 * kPi * f * u) +
                      0.3 * bright * std::sin(6 * kPi * f * u) + 0.15 * bright * std::sin(8 * kPi * f * u));
        }
        return v;
    });
    finish(s, 0.8);
    return s;
}

// A short, bright tick.
std::vector<double> click()
{
    auto s = render(0.04, [](double t) {
        return std::exp(-t * 180) * (std::sin(2 * kPi * 1800 * t) + 0.4 * std::sin(2 * kPi * 3700 * t));
    });
    finish(s, 0.6);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::pair<const char*, std::vector<double>> sounds[] = {
        {"jump.wav", jump()}, {"land.wav", land()}, {"step.wav", step()}, {"win.wav", win()}, {"click.wav", click()}};
    for (const auto& [name, samples] : sounds)
        if (!writeWav(folder + "/" + name, samples)) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name);
            return 1;
        }
    return 0;
}
