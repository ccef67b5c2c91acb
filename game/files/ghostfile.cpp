// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/files/ghostfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <glm/gtc/constants.hpp>
#include <sys/stat.h>

#include "core/userdirs.h"
#include "game/files/textfile.h"

namespace {

// Turns a ghost into its text form and back, keeps it on disk, and answers where its track was at
// a given time. parseGhost takes the lines in one fixed order and ghostSignedText writes them in
// that order, so a change to a line has to be made in both. For format 3 the parsed ghost is
// written again and must match the text read byte for byte. loadGhost puts file reading and the
// seed check around the parser, readGhost adds the printed line, and writeGhost saves what
// ghostText makes. ghostSplits and ghostAt both take their times from ghostPointTime.
constexpr const char* kFormatLine = "quorrel ghost 3";
// Unsigned, naming nobody: still read.
constexpr const char* kUnsignedFormatLine = "quorrel ghost 2";
// Steps without a stick's walk: still read, walking by the keys alone.
constexpr const char* kKeysOnlyFormatLine = "quorrel ghost 1";
// W A S D, as GamePlaying records them (bits by SFML key code).
constexpr unsigned kWalkKeys = 1u << 22 | 1u << 0 | 1u << 18 | 1u << 3;
// parseGhost's refusal text spells this bound out as 60, so the two change together.
constexpr int kMostSpacePresses = 60;
constexpr float kMostMotion = 1e5f;  // pixels in one step
// A stick's walk is at most 1 long; its rounding may just pass that.
constexpr float kLongestWalk = 1.0001f;
// The level's box with a margin: its walls stand at +-256.
constexpr float kLevelHalfWidth = 260.0f, kLowest = -100.0f, kHighest = 500.0f;
// With "build " and the line end this makes 207 bytes, inside the 256 that kMaxGhostBytes allows
// such a line. The refusal text in parseGhost spells out the 200.
constexpr size_t kLongestBuild = 200;

// Copies the bits rather than formatting the number, so nothing is rounded and -0 stays apart from
// 0. 1.0 becomes "3f800000", with leading zeros kept because parseFloat takes exactly eight
// digits.
std::string floatHex(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    char text[12];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(bits));
    return text;
}

// Capitals, signs, blanks and "0x" are refused before strtoul, which would accept them. The
// callers pass 8 digits at most, so the value fits in 32 bits. On failure value is left alone.
bool parseHex(const std::string& text, size_t maxDigits, unsigned long& value)
{
    if (text.empty() || text.size() > maxDigits || text.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    value = std::strtoul(text.c_str(), nullptr, 16);
    return true;
}

// Exactly eight hex digits: a float's bits, finite.
bool parseFloat(const std::string& text, float& f)
{
    unsigned long bits = 0;
    if (text.size() != 8 || !parseHex(text, 8, bits))
        return false;
    // f is written before the check, so it holds an infinity or NaN when "7f800000" or the like is
    // refused.
    const uint32_t b = static_cast<uint32_t>(bits);
    std::memcpy(&f, &b, sizeof f);
    return std::isfinite(f);
}

bool parseDecimal(const std::string& text, unsigned long long most, unsigned long long& value)
{
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit value. Leading zeros
    // pass here: "044" reads as 44, and in format 3 the comparison at the end of parseGhost
    // refuses it.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return value <= most;
}

std::string hexOf(const uint8_t* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(2 * size, '0');
    for (size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first, as parseBytes expects: 59 becomes "3b".
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    return text;
}

// Exactly 2 * size lowercase hex digits.
bool parseBytes(const std::string& text, uint8_t* bytes, size_t size)
{
    if (text.size() != 2 * size || text.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    for (size_t i = 0; i < size; ++i) {
        // The check above leaves just 0-9 and a-f, and digits sort before letters in ASCII, so one
        // comparison tells them apart. "3b" gives 3 << 4 | 11, which is 59.
        const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        bytes[i] = static_cast<uint8_t>(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
    }
    return true;
}

// Takes the bytes 32 to 126, so a line feed or a byte outside ASCII is refused and a name or build
// cannot run over into another line of the file.
bool printable(const std::string& text, size_t longest)
{
    bool ok = !text.empty() && text.size() <= longest;
    for (const char c : text)
        ok = ok && c >= 32 && c < 127;
    return ok;
}

// The first line where two texts differ, counted from 1.
long firstDifferentLine(const std::string& a, const std::string& b)
{
    const auto differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first;
    return 1 + std::count(a.begin(), differ, '\n');
}

// Splits at single spaces and keeps empty words, so a doubled, leading or trailing space raises
// the count and the caller's check on the number of words refuses the line.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t at = 0;
    // The end itself is a valid start: after "a " one more empty word is taken, which is how a
    // trailing space is noticed.
    while (at <= line.size()) {
        const size_t space = line.find(' ', at);
        out.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
        if (space == std::string::npos)
            break;
        at = space + 1;
    }
    return out;
}

// Reads the text's lines one by one; the reason a file is refused, else empty.
class Parser {
public:
    explicit Parser(const std::string& text) : text(text) {}

    // Gives the next line without its line end. number goes up only when a line is handed out, so
    // where() names the line read last.
    bool next(std::string& line)
    {
        if (at >= text.size())
            return false;
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            at = text.size();
            return false;  // a last line without its end: cut short
        }
        line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        return true;
    }
    // "NAME VALUE" as the next line.
    bool field(const char* name, std::string& value, std::string& why)
    {
        std::string line;
        if (!next(line)) {
            why = "ends before its \"" + std::string(name) + "\" line";
            return false;
        }
        // The space belongs to the prefix and just one is removed: "seed  44" leaves " 44", which
        // parseDecimal refuses.
        const std::string prefix = std::string(name) + " ";
        if (line.compare(0, prefix.size(), prefix) != 0) {
            why = where() + "not \"" + name + " ...\"";
            return false;
        }
        value = line.substr(prefix.size());
        return true;
    }
    std::string where() const { return "line " + std::to_string(number) + ": "; }
    // True right after the last line end, so even one empty line more counts as something left
    // over.
    bool done() const { return at >= text.size(); }

private:
    // A reference, not a copy: the text has to outlive the parser.
    const std::string& text;
    size_t at = 0;
    long number = 0;
};

}  // namespace

// Reads the fields in file order and stops at the first that breaks a rule, with why set. The
// ghost is reset once the format line is accepted and filled as reading goes on, so after a
// refusal it may be half filled. Only the form of the signature is looked at here;
// ghostSignatureHolds checks it against the key.
bool parseGhost(const std::string& text, Ghost& ghost, std::string& why)
{
    Parser in(text);
    std::string line, value;
    if (!in.next(line) || line.compare(0, 14, "quorrel ghost ") != 0) {
        why = "is not a ghost file";
        return false;
    }
    if (line != kFormatLine && line != kUnsignedFormatLine && line != kKeysOnlyFormatLine) {
        // 14 is the length of "quorrel ghost ". What follows is cut to 16 characters to keep the
        // message short however long the line is.
        why = "is of format " + line.substr(14).substr(0, 16) + ", not 1, 2 or 3";
        return false;
    }
    ghost = Ghost();
    ghost.format = line == kFormatLine ? 3 : line == kUnsignedFormatLine ? 2 : 1;
    const size_t stepWords = ghost.format >= 2 ? 6 : 4;
    unsigned long long n = 0;
    if (!in.field("seed", value, why))
        return false;
    if (!parseDecimal(value, 0xffffffffull, n)) {
        why = in.where() + "not a seed from 0 to 4294967295";
        return false;
    }
    ghost.seed = static_cast<unsigned>(n);
    if (!in.field("time", value, why))
        return false;
    // The dot must have one digit after it and one to six before it: in "50.1" it is at 2 and the
    // size is 4. The limit comes to 600.05, so "600.0" passes and "600.1" does not.
    const size_t dot = value.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 2 != value.size() || dot > 6 ||
        value.find_first_not_of("0123456789.") != std::string::npos ||
        value.find('.', dot + 1) != std::string::npos || std::strtod(value.c_str(), nullptr) <= 0.0 ||
        std::strtod(value.c_str(), nullptr) > kMaxGhostSteps / 60.0 + 0.05) {
        why = in.where() + "not a time in seconds to a tenth, above 0 and at most " +
              std::to_string(kMaxGhostSteps / 60);
        return false;
    }
    // Kept as text, since replayGhost compares it as text with the time it prints itself.
    ghost.time = value;
    if (!in.field("build", value, why))
        return false;
    if (!printable(value, kLongestBuild)) {
        why = in.where() + "not a build of 1 to 200 printable characters";
        return false;
    }
    ghost.build = value;
    if (ghost.format == 3) {
        if (!in.field("player", value, why))
            return false;
        // A name made of spaces alone is printable, so it needs the second test.
        if (!printable(value, kMaxGhostPlayerName) || value.find_first_not_of(' ') == std::string::npos) {
            why = in.where() + "not a player's name of 1 to " + std::to_string(kMaxGhostPlayerName) +
                  " printable characters";
            return false;
        }
        ghost.player = value;
        if (!in.field("key", value, why))
            return false;
        std::array<uint8_t, 32> key{};
        if (!parseBytes(value, key.data(), key.size())) {
            why = in.where() + "not a key of 64 hex digits";
            return false;
        }
        ghost.playerKey = key;
        if (!in.field("by", value, why))
            return false;
        if (value != "person" && value != "autopilot") {
            why = in.where() + "not \"by person\" or \"by autopilot\"";
            return false;
        }
        ghost.autopilot = value == "autopilot";
    }
    if (!in.field("sensitivity", value, why))
        return false;
    // parseFloat has already refused NaN, which would slip through both comparisons.
    if (!parseFloat(value, ghost.sensitivity) || ghost.sensitivity <= 0.0f || ghost.sensitivity > 10.0f) {
        why = in.where() + "not a sensitivity (a float's 8 hex digits, above 0 and at most 10)";
        return false;
    }
    if (!in.field("steps", value, why))
        return false;
    if (!parseDecimal(value, static_cast<unsigned long long>(kMaxGhostSteps), n) || n == 0) {
        why = in.where() + "not a step count from 1 to " + std::to_string(kMaxGhostSteps);
        return false;
    }
    const long steps = static_cast<long>(n);
    ghost.steps.clear();
    // The count was held to kMaxGhostSteps above, so a file cannot make this reserve more than
    // that.
    ghost.steps.reserve(static_cast<size_t>(steps));
    for (long i = 0; i < steps; ++i) {
        if (!in.next(line)) {
            why = "ends after " + std::to_string(i) + " of its " + std::to_string(steps) + " steps";
            return false;
        }
        const std::vector<std::string> w = words(line);
        GhostInputs s;
        unsigned long keys = 0;
        unsigned long long presses = 0;
        // The size is tested before w[4] and w[5] are touched. In format 1 this is false and the
        // walk stays 0 0, which the condition below allows when stepWords is 4.
        const bool walks = stepWords == 6 && w.size() == 6 && parseFloat(w[4], s.walk.x) &&
                           parseFloat(w[5], s.walk.y) && glm::length(s.walk) <= kLongestWalk;
        // The word count comes first because the tests after it index w. The keys may hold just
        // the four walking bits, together hex 440009; a key word of "2" is refused.
        if (w.size() != stepWords || !parseHex(w[0], 8, keys) || (keys & ~kWalkKeys) != 0 ||
            !parseDecimal(w[1], kMostSpacePresses, presses) || !parseFloat(w[2], s.motion.x) ||
            !parseFloat(w[3], s.motion.y) || std::fabs(s.motion.x) > kMostMotion ||
            std::fabs(s.motion.y) > kMostMotion || (stepWords == 6 && !walks)) {
            why = in.where() +
                  (stepWords == 6
                       ? "not a step \"KEYS SPACE MX MY WX WY\" (W A S D bits, 0 to 60 presses, finite motion, "
                         "a walk at most 1 long)"
                       : "not a step \"KEYS SPACE MX MY\" (W A S D bits, 0 to 60 presses, finite motion)");
            return false;
        }
        s.keys = static_cast<unsigned>(keys);
        s.spacePresses = static_cast<int>(presses);
        ghost.steps.push_back(s);
    }
    if (!in.field("track", value, why))
        return false;
    // Points fall on steps 1, 4, 7 and so on, and on the last step. 3006 steps give 3007 / 3 + 1 =
    // 1003: 1002 points up to step 3004, then one for step 3006. With 3004 steps the last point is
    // already among the regular ones, and the formula gives 1002.
    const unsigned long long points = static_cast<unsigned long long>((steps + 1) / 3 + 1);
    if (!parseDecimal(value, points, n) || n != points) {
        why = in.where() + "not a track of " + std::to_string(points) + " points for " + std::to_string(steps) +
              " steps";
        return false;
    }
    ghost.track.clear();
    ghost.track.reserve(static_cast<size_t>(points));
    for (unsigned long long i = 0; i < points; ++i) {
        if (!in.next(line)) {
            why = "ends after " + std::to_string(i) + " of its " + std::to_string(points) + " track points";
            return false;
        }
        const std::vector<std::string> w = words(line);
        GhostPoint p;
        // 3.2 lies just above pi, the largest angle yawOf gives. ghostAt relies on such a range,
        // as it corrects by one full turn at most.
        if (w.size() != 4 || !parseFloat(w[0], p.position.x) || !parseFloat(w[1], p.position.y) ||
            !parseFloat(w[2], p.position.z) || !parseFloat(w[3], p.yaw) ||
            std::fabs(p.position.x) > kLevelHalfWidth || std::fabs(p.position.z) > kLevelHalfWidth ||
            p.position.y < kLowest || p.position.y > kHighest || std::fabs(p.yaw) > 3.2f) {
            why = in.where() + "not a track point \"X Y Z YAW\" inside the level";
            return false;
        }
        ghost.track.push_back(p);
    }
    if (ghost.format == 3) {
        if (!in.field("signature", value, why))
            return false;
        std::array<uint8_t, 64> signature{};
        if (!parseBytes(value, signature.data(), signature.size())) {
            why = in.where() + "not a signature of 128 hex digits";
            return false;
        }
        ghost.signature = signature;
    }
    if (!in.done()) {
        why = in.where() + (ghost.format == 3 ? "more after the signature" : "more after the track");
        return false;
    }
    // What is signed is every byte: a file that says the same in other
    // digits (a leading zero, a capital) would be signed other than its
    // ghost reads, so only the way ghosts are written is read.
    if (ghost.format == 3) {
        const std::string written = ghostText(ghost);
        if (written != text) {
            why = "line " + std::to_string(firstDifferentLine(text, written)) +
                  ": not written as ghost files are (one way of writing each number)";
            return false;
        }
    }
    return true;
}

// Seed 44 gives "44.ghost", or "44-autopilot.ghost" for the autopilot, so neither run overwrites
// the other. writeGhost takes the empty path as a failure.
std::string ghostPath(unsigned seed, bool autopilot)
{
    const std::string folder = dataFolder();
    if (folder.empty())
        return "";
    return folder + "/ghosts/" + std::to_string(seed) + (autopilot ? "-autopilot" : "") + ".ghost";
}

// Format 3 is written as itself. Formats 1 and 2 both come out as format 2, with the walk on every
// step line, so the text of a format 1 ghost differs from the file it was read from.
std::string ghostSignedText(const Ghost& ghost)
{
    const bool signs = ghost.format >= 3;
    std::string text = std::string(signs ? kFormatLine : kUnsignedFormatLine) + "\nseed " +
                       std::to_string(ghost.seed) + "\ntime " + ghost.time + "\nbuild " + ghost.build + "\n";
    if (signs) {
        const std::array<uint8_t, 32> key = ghost.playerKey.value_or(std::array<uint8_t, 32>{});
        text += "player " + ghost.player + "\nkey " + hexOf(key.data(), key.size()) + "\nby " +
                (ghost.autopilot ? "autopilot" : "person") + "\n";
    }
    text += "sensitivity " + floatHex(ghost.sensitivity) + "\nsteps " + std::to_string(ghost.steps.size()) + "\n";
    // 46 and 36 are the longest step line and the length of a track line, as in kMaxGhostBytes;
    // the 16 leave room for the track's count line.
    text.reserve(text.size() + ghost.steps.size() * 46 + ghost.track.size() * 36 + 16);
    char line[64];
    for (const GhostInputs& s : ghost.steps) {
        std::snprintf(line, sizeof line, "%x %d ", s.keys, s.spacePresses);
        text += line + floatHex(s.motion.x) + " " + floatHex(s.motion.y) + " " + floatHex(s.walk.x) + " " +
                floatHex(s.walk.y) + "\n";
    }
    text += "track " + std::to_string(ghost.track.size()) + "\n";
    for (const GhostPoint& p : ghost.track)
        text += floatHex(p.position.x) + " " + floatHex(p.position.y) + " " + floatHex(p.position.z) + " " +
                floatHex(p.yaw) + "\n";
    return text;
}

// Until a format 3 ghost has its signature this equals ghostSignedText, so the signature can be
// made over that text and set afterwards without changing a byte before it.
std::string ghostText(const Ghost& ghost)
{
    std::string text = ghostSignedText(ghost);
    if (ghost.format >= 3 && ghost.signature)
        text += "signature " + hexOf(ghost.signature->data(), ghost.signature->size()) + "\n";
    return text;
}

GhostRead loadGhost(const std::string& path, Ghost& ghost, std::optional<unsigned> expectedSeed, std::string& why)
{
    struct stat st{};
    // Only a path that leads nowhere is Missing. When stat fails for another reason, such as a
    // folder that may not be searched, the read below is left to say why, so a file that may exist
    // is not reported as absent.
    if (stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        why = "does not exist";
        return GhostRead::Missing;
    }
    std::string text;
    Ghost read;
    if (!readSmallTextFile(path, kMaxGhostBytes, text, why))
        return GhostRead::Refused;  // a folder, a pipe, too large, no permission
    if (text.empty()) {
        why = "is empty";
        return GhostRead::Refused;
    }
    if (!parseGhost(text, read, why))
        return GhostRead::Refused;
    if (expectedSeed && read.seed != *expectedSeed) {
        why = "is of seed " + std::to_string(read.seed) + ", not " + std::to_string(*expectedSeed);
        return GhostRead::Refused;
    }
    // The caller's ghost is replaced just here, after the seed check, so Missing and Refused leave
    // it as it was.
    ghost = std::move(read);
    return GhostRead::Read;
}

GhostRead readGhost(const std::string& path, Ghost& ghost, std::optional<unsigned> expectedSeed,
                    std::string* refusal)
{
    std::string why;
    const GhostRead read = loadGhost(path, ghost, expectedSeed, why);
    // Missing is neither printed nor put in *refusal; the caller sees it from the result alone.
    if (read == GhostRead::Refused && refusal)
        *refusal = why;
    if (read == GhostRead::Refused)
        std::cout << "Ghost file \"" << path << "\"" << (why.compare(0, 5, "line ") == 0 ? ", " : " ") << why
                  << ": no ghost" << std::endl;
    return read;
}

bool writeGhost(const std::string& path, const Ghost& ghost, std::string* why)
{
    // Unsigned, format 3 would be a file no reader takes, nor writes over.
    if (ghost.format >= 3 && !ghost.signature) {
        std::cout << "Ghost not kept: it is not signed" << std::endl;
        if (why)
            *why = "is not signed";
        return false;
    }
    // Stands for the empty path, where the && below skips the write that could give another
    // reason.
    std::string reason = "cannot be written (no path)";
    const bool ok = !path.empty() && writeFileAtomically(path, ghostText(ghost), &reason);
    if (!ok)
        std::cout << "Ghost not kept: cannot write \"" << path << "\"" << std::endl;
    if (!ok && why)
        *why = reason;
    return ok;
}

// GLM turns a vector on the left of a quaternion by the inverse rotation, so swapping the factors
// would flip the sign of the yaw. Straight ahead gives atan2(0, 1) = 0, and facing +x gives
// atan2(1, 0), a quarter turn.
float yawOf(const glm::quat& heading)
{
    // The play state turns vectors into the world by multiplying them on the left.
    const glm::vec3 forward = glm::vec3(0.0f, 0.0f, -1.0f) * heading;
    return std::atan2(forward.x, -forward.z);
}

double ghostPointTime(const Ghost& ghost, size_t k)
{
    // The first point is at step 1, not 0. With 3006 steps point 1001 is at step 3004, and point
    // 1002 would be at 3007 but is held to 3006, which is 50.1 s.
    const double step = std::min(3.0 * static_cast<double>(k) + 1.0, static_cast<double>(ghost.steps.size()));
    return step / 60.0;
}

std::array<std::optional<double>, kSplitHeights.size()> ghostSplits(const Ghost& ghost)
{
    std::array<std::optional<double>, kSplitHeights.size()> splits;
    for (size_t h = 0; h < kSplitHeights.size(); ++h) {
        const float height = kSplitHeights[h];
        // The scan stops at the first point at or above the height, so falling back below it later
        // changes nothing.
        for (size_t k = 0; k < ghost.track.size(); ++k) {
            const float y = ghost.track[k].position.y;
            if (y < height)
                continue;
            // There is no earlier point to interpolate from, so a track that begins above the
            // height gets the first point's time.
            if (k == 0) {
                splits[h] = ghostPointTime(ghost, 0);
            } else {
                const double y0 = ghost.track[k - 1].position.y, t0 = ghostPointTime(ghost, k - 1);
                // The point before was below the height and this one is not, so the divisor is
                // above zero. From 9.0 at step 4 to 10.5 at step 7, height 10 has f = 2/3, which
                // is step 6 or 0.1 s.
                const double f = (height - y0) / (static_cast<double>(y) - y0);
                splits[h] = t0 + f * (ghostPointTime(ghost, k) - t0);
            }
            break;
        }
    }
    return splits;
}

GhostPoint ghostAt(const Ghost& ghost, double seconds)
{
    const size_t n = ghost.track.size();
    if (n == 0)
        return GhostPoint();
    if (!(seconds > ghostPointTime(ghost, 0)))  // NaN too
        return ghost.track.front();
    if (seconds >= ghostPointTime(ghost, n - 1))
        return ghost.track.back();
    // Points are 3 steps apart but for the last: start from the even spacing.
    size_t k = static_cast<size_t>(std::max(0.0, (seconds * 60.0 - 1.0) / 3.0));
    // Leaves k + 1 a valid point. There are at least two points by now: with one, the first and
    // last times are equal and a return above was taken.
    k = std::min(k, n - 2);
    // The two loops correct the guess where rounding or the shorter last gap put it off, until
    // seconds lies between point k and the next.
    while (k + 2 < n && ghostPointTime(ghost, k + 1) <= seconds)
        ++k;
    while (k > 0 && ghostPointTime(ghost, k) > seconds)
        --k;
    const GhostPoint& a = ghost.track[k];
    const GhostPoint& b = ghost.track[k + 1];
    const double t0 = ghostPointTime(ghost, k);
    // Divides by the real gap, since the last one may be just one or two steps long.
    const float f = static_cast<float>((seconds - t0) / (ghostPointTime(ghost, k + 1) - t0));
    // From 3.0 to -3.0 the difference is -6.0, the long way round; a full turn added makes it
    // 0.283. At f = 0.75 the yaw is then 3.212, past pi, and is brought back to -3.071 below.
    float turn = b.yaw - a.yaw;
    const float pi = glm::pi<float>();
    if (turn > pi)
        turn -= 2.0f * pi;
    else if (turn < -pi)
        turn += 2.0f * pi;
    float yaw = a.yaw + f * turn;
    if (yaw > pi)
        yaw -= 2.0f * pi;
    else if (yaw < -pi)
        yaw += 2.0f * pi;
    return GhostPoint{glm::mix(a.position, b.position, f), yaw};
}
