#pragma once
// What the audio device plays, captured: OpenAL Soft's wave writer sends the
// mix to a WAV file instead of a sound card, in real time.
#include <string>
#include <vector>

// Chooses the wave writer, writing to `wavPath`; call before anything opens
// the audio device.
void captureAudioTo(const std::string& wavPath);

// RMS of every window of the captured stream, in order: of all channels, or
// of one (0 left, 1 right).
std::vector<double> windowLevels(const std::string& path, double windowSeconds, int channel = -1);
