/*
 * Turns a recorded race into bytes and back. SerializeReplay builds the body in one Writer, then
 * frames it in a second: magic, format, body length, body, and a checksum over all that precedes
 * it. ParseReplay settles that frame first, then reads the body through a Reader and stops with an
 * error text at the first thing that does not hold. The body carries no field tags, so both
 * functions must go through the same fields in the same order and widths; a change to one needs
 * the same change in the other.
 */
#include "app/replay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace zv {

namespace {

// A race lasts at most kReplayMaxRaceSeconds of game time, 50 physics steps a second (a step of the
// player's car is recorded in each), at a frame length of at least kReplayMinFrameSeconds: a file that
// claims more than such a race can hold is refused before it asks for memory or hours of racing.
constexpr std::uint32_t kStepsPerSecond = 50;
// The added kStepsPerSecond leaves one second of spare steps beyond the longest race.
constexpr std::uint32_t kMaxSteps = static_cast<std::uint32_t>(kReplayMaxRaceSeconds) * kStepsPerSecond + kStepsPerSecond;
constexpr std::uint32_t kMaxKeys = 1u << 16;
constexpr std::size_t kMaxVersion = 64;
// The two fours are the U32 format and the U32 body length that follow the magic.
constexpr std::size_t kHeaderBytes = sizeof(kReplayMagic) + 4 + 4;
constexpr std::size_t kChecksumBytes = 8;

// Bits of a step's flag byte, combined with OR: handbrake and reset together are 1 + 4 = 5. A new
// flag must also join the mask in ParseReplay, which refuses bits it does not know.
constexpr std::uint8_t kHandbrake = 1, kBoost = 2, kReset = 4;

class Writer {
 public:
  void U8(std::uint8_t v) { s_.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) { Le(v, 2); }
  void U32(std::uint32_t v) { Le(v, 4); }
  void U64(std::uint64_t v) { Le(v, 8); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v) {
    std::uint32_t bits;  // the float's IEEE-754 bits (std::bit_cast is missing from the browser's library)
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
  }
  void Str(std::string_view v) {
    // The length takes two bytes, so callers cut the string to 0xffff first: 65537 bytes would be
    // announced as 1, with all of them still appended.
    U16(static_cast<std::uint16_t>(v.size()));
    s_.append(v);
  }
  std::string& bytes() { return s_; }

 private:
  // Lowest byte first whatever the machine's own order, so files move between platforms: 0x1234 in
  // two bytes becomes 34 12.
  void Le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  std::string s_;
};

// Reads from a bounded view; every read says whether the bytes were there.
class Reader {
 public:
  // Holds only a view: the bytes must outlive the reader.
  explicit Reader(std::string_view b) : b_(b) {}
  std::size_t left() const { return b_.size() - at_; }
  bool U8(std::uint8_t& v) {
    std::uint64_t x = 0;
    if (!Le(x, 1)) return false;
    v = static_cast<std::uint8_t>(x);
    return true;
  }
  bool U16(std::uint16_t& v) {
    std::uint64_t x = 0;
    if (!Le(x, 2)) return false;
    v = static_cast<std::uint16_t>(x);
    return true;
  }
  bool U32(std::uint32_t& v) {
    std::uint64_t x = 0;
    if (!Le(x, 4)) return false;
    v = static_cast<std::uint32_t>(x);
    return true;
  }
  bool U64(std::uint64_t& v) { return Le(v, 8); }
  bool I32(std::int32_t& v) {
    std::uint32_t x = 0;
    if (!U32(x)) return false;
    v = static_cast<std::int32_t>(x);
    return true;
  }
  bool F32(float& v) {
    std::uint32_t x = 0;
    if (!U32(x)) return false;
    std::memcpy(&v, &x, sizeof v);
    return true;
  }
  bool Str(std::string& v, std::size_t max) {
    std::uint16_t n = 0;
    // A length that is refused has already been consumed, so the reader cannot go on after a
    // failure; ParseReplay gives up at the first one.
    if (!U16(n) || n > max || n > left()) return false;
    v.assign(b_.substr(at_, n));
    at_ += n;
    return true;
  }

 private:
  // On a shortage neither the value nor the position changes. Since at_ moves only after this
  // check, left() cannot wrap below zero.
  bool Le(std::uint64_t& v, int n) {
    if (left() < static_cast<std::size_t>(n)) return false;
    v = 0;
    // Through unsigned char first: where char is signed, 0x80 would widen with its sign and set
    // all the higher bits too.
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b_[at_ + i])) << (8 * i);
    at_ += static_cast<std::size_t>(n);
    return true;
  }
  std::string_view b_;
  std::size_t at_ = 0;
};

// Starts from a fresh result, so a replay read halfway is not handed out along with the error.
ReplayParse Fail(std::string why) {
  ReplayParse p;
  p.error = std::move(why);
  return p;
}

bool Finite(float v) { return std::isfinite(v); }

// %g drops trailing zeros: 0.02 reads "0.02", where std::to_string would give "0.020000".
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

}  // namespace

// Passing an earlier result as h continues that hash: hashing "ab" equals hashing "b" from the
// hash of "a". Empty input returns h unchanged.
std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t h) {
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string SerializeReplay(const Replay& r) {
  Writer body;
  // Cut to the length ParseReplay accepts; a longer version would make the file unreadable.
  body.Str(std::string_view(r.gameVersion).substr(0, kMaxVersion));
  body.U8(static_cast<std::uint8_t>(r.type));
  body.U8(static_cast<std::uint8_t>(r.level));
  body.U8(static_cast<std::uint8_t>(r.car));
  body.U32(r.seed);
  body.F32(r.frameSeconds);
  body.U32(static_cast<std::uint32_t>(r.savedKeys.size()));
  for (const auto& [k, v] : r.savedKeys) {
    body.Str(std::string_view(k).substr(0, 0xffff));
    body.I32(v);
  }
  body.U32(static_cast<std::uint32_t>(r.steps.size()));
  for (const ReplayStep& s : r.steps) {
    body.F32(s.throttle);
    body.F32(s.brake);
    body.F32(s.steer);
    body.U8(static_cast<std::uint8_t>((s.handbrake ? kHandbrake : 0) | (s.boost ? kBoost : 0) | (s.reset ? kReset : 0)));
    // The place is stored only for a reset, so a step takes 13 bytes, or 29 with one.
    if (s.reset) {
      body.F32(s.x);
      body.F32(s.y);
      body.F32(s.z);
      body.F32(s.angle);
    }
  }
  body.U32(static_cast<std::uint32_t>(r.frameHashes.size()));
  for (const std::uint64_t h : r.frameHashes) body.U64(h);

  Writer file;
  file.bytes().append(kReplayMagic, sizeof(kReplayMagic));
  file.U32(kReplayFormat);
  file.U32(static_cast<std::uint32_t>(body.bytes().size()));
  file.bytes() += body.bytes();
  // The hash is taken before U64 appends it, so it covers magic, format, length and body but not
  // itself.
  file.U64(Fnv1a64(file.bytes()));
  return std::move(file.bytes());
}

ReplayParse ParseReplay(std::string_view bytes) {
  // The size is tested first, so memcmp does not read past a shorter input.
  if (bytes.size() < sizeof(kReplayMagic) || std::memcmp(bytes.data(), kReplayMagic, sizeof(kReplayMagic)) != 0)
    return Fail("not a Zorvanta replay (it does not start with \"ZVREPLAY\")");
  Reader head(bytes.substr(sizeof(kReplayMagic)));
  std::uint32_t format = 0, length = 0;
  if (!head.U32(format) || !head.U32(length))
    return Fail("truncated: the file ends inside its header (" + std::to_string(bytes.size()) + " bytes)");
  // Checked before the length is used, since another format may lay out the rest differently.
  if (format != kReplayFormat)
    return Fail("replay format " + std::to_string(format) + " is not known to this game (it reads format " +
                std::to_string(kReplayFormat) + ")");
  const std::size_t want = kHeaderBytes + static_cast<std::size_t>(length) + kChecksumBytes;
  if (bytes.size() < want)
    return Fail("truncated: " + std::to_string(bytes.size()) + " bytes where the header promises " +
                std::to_string(want));
  if (bytes.size() > want)
    return Fail("damaged: " + std::to_string(bytes.size() - want) + " bytes after the end of the replay");
  std::uint64_t stored = 0;
  Reader tail(bytes.substr(want - kChecksumBytes));
  // The result needs no check: the size tests above leave exactly eight bytes here.
  tail.U64(stored);
  if (Fnv1a64(bytes.substr(0, want - kChecksumBytes)) != stored)
    return Fail("damaged: the checksum does not match the contents");

  // The checksum holds; what follows guards against a file written wrongly rather than damaged.
  Reader in(bytes.substr(kHeaderBytes, length));
  ReplayParse p;
  Replay& r = p.replay;
  auto bad = [](const std::string& what) { return Fail("damaged: " + what); };
  std::uint8_t type = 0, level = 0, car = 0;
  if (!in.Str(r.gameVersion, kMaxVersion)) return bad("the game version is cut short or too long");
  // It is printed when it differs from this game's: printable ASCII only, so no byte of it can steer a
  // terminal.
  for (const char c : r.gameVersion)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
      return bad("the game version holds bytes that are not printable text");
  if (!in.U8(type) || !in.U8(level) || !in.U8(car) || !in.U32(r.seed) || !in.F32(r.frameSeconds))
    return bad("the race's parameters are cut short");
  if (type > 3) return bad("race type " + std::to_string(type) + " is not one of 0..3");
  if (level > 5) return bad("level " + std::to_string(level) + " is not one of 0..5");
  if (!Finite(r.frameSeconds) || r.frameSeconds < kReplayMinFrameSeconds || r.frameSeconds > kReplayMaxFrameSeconds)
    return bad("the frame length " + Num(r.frameSeconds) + " s is outside " + Num(kReplayMinFrameSeconds) + " .. " +
               Num(kReplayMaxFrameSeconds) + " s");
  // Frames of this length that a race can last, and one more for the frame that crosses the limit.
  const double framesCanLast = std::ceil(kReplayMaxRaceSeconds / static_cast<double>(r.frameSeconds)) + 2;
  const std::uint32_t maxFrames = static_cast<std::uint32_t>(framesCanLast);
  r.type = type;
  r.level = level;
  r.car = car;

  std::uint32_t n = 0;
  // A saved key takes at least 6 bytes, two of length and four of value, so 60 bytes left can hold
  // at most 10.
  if (!in.U32(n) || n > kMaxKeys || n > in.left() / 6) return bad("the count of saved keys is wrong");
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string key;
    std::int32_t v = 0;
    if (!in.Str(key, 0xffff) || !in.I32(v)) return bad("saved key " + std::to_string(i) + " is cut short");
    // emplace keeps the first value and reports false for a repeated key, which makes the file
    // ambiguous and refused.
    if (!r.savedKeys.emplace(std::move(key), v).second) return bad("saved key " + std::to_string(i) + " is there twice");
  }

  // 13 bytes is the shortest step. This and the kMaxSteps limit must come before the resize, which
  // allocates whatever count it is given.
  if (!in.U32(n) || n > in.left() / 13) return bad("the count of steps is wrong");
  if (n > kMaxSteps)
    return bad(std::to_string(n) + " steps of the player's car, more than a race of " +
               std::to_string(static_cast<int>(kReplayMaxRaceSeconds)) + " s can have (" + std::to_string(kMaxSteps) + ")");
  r.steps.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    ReplayStep& s = r.steps[i];
    std::uint8_t flags = 0;
    if (!in.F32(s.throttle) || !in.F32(s.brake) || !in.F32(s.steer) || !in.U8(flags))
      return bad("step " + std::to_string(i) + " is cut short");
    if (flags & ~(kHandbrake | kBoost | kReset)) return bad("step " + std::to_string(i) + " has unknown flags");
    s.handbrake = flags & kHandbrake;
    s.boost = flags & kBoost;
    s.reset = flags & kReset;
    if (s.reset && (!in.F32(s.x) || !in.F32(s.y) || !in.F32(s.z) || !in.F32(s.angle)))
      return bad("the reset of step " + std::to_string(i) + " is cut short");
    // The finite tests are needed beside the range: a NaN compares false with 1 and would pass as
    // in range.
    if (!Finite(s.throttle) || !Finite(s.brake) || !Finite(s.steer) || std::abs(s.throttle) > 1 ||
        std::abs(s.brake) > 1 || std::abs(s.steer) > 1)
      return bad("step " + std::to_string(i) + " has controls outside -1..1");
    if (s.reset && (!Finite(s.x) || !Finite(s.y) || !Finite(s.z) || !Finite(s.angle)))
      return bad("the reset of step " + std::to_string(i) + " is not a place");
  }

  // The hashes end the body, so their count must use up the rest exactly: 3 need 24 bytes. This
  // also catches stray bytes after the last field.
  if (!in.U32(n) || static_cast<std::size_t>(n) * 8 != in.left())
    return bad("the count of frame hashes does not match the bytes left");
  if (n > maxFrames)
    return bad(std::to_string(n) + " frames, more than a race of " + std::to_string(static_cast<int>(kReplayMaxRaceSeconds)) +
               " s can have at this frame length (" + std::to_string(maxFrames) + ")");
  r.frameHashes.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) in.U64(r.frameHashes[i]);
  // Set only once every check has passed; callers must not use the replay without it.
  p.ok = true;
  return p;
}

}  // namespace zv
