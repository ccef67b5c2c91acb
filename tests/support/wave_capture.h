// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the audio device plays, captured: OpenAL Soft's wave writer sends the
// mix to a WAV file instead of a sound card, in real time.
#include <string>
#include <vector>

// Chooses the wave writer, writing to `wavPath`; call before anything opens
// the audio device.
void captureAudioTo(const std::string& wavPath);

// Where the capture is: seconds of sound the open device has written so far
// (the position in the file a sound played now starts at, give or take one
// mixing period), or -1 without an open device. Tests place events on this
// clock, not on a wall clock: loading, and a busy machine, shift the two apart.
double captureClock();

// Waits, stepping nothing, until the capture clock reaches `seconds`; false
// if the device never got there (none open, or stopped for minutes).
bool waitForCapture(double seconds);

// RMS of every window of the captured stream, in order: of all channels, or
// of one (0 left, 1 right).
std::vector<double> windowLevels(const std::string& path, double windowSeconds, int channel = -1);
