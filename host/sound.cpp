#include "host/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>

#include "host/program.h"
#include "machine/clock.h"
#include "machine/front_end.h"
#include "machine/ports.h"
#include "machine/timer.h"

namespace host {
namespace {

// Channel 0's count while music plays: 1193182 / 1193, about 1000 interrupts a second.
constexpr uint32_t kMusicCount = 1193;
constexpr double kMusicHertz = static_cast<double>(machine::kTimerHertz) / kMusicCount;
constexpr size_t kQueueNotes = 32;
constexpr int32_t kLongestToneTicks = 65535;  // of 1/18.2 s: about an hour
constexpr int kLowestOctave = 0, kHighestOctave = 6;
// How much of its length a note sounds, in eighths: MN, ML, MS.
constexpr int kNormalEighths = 7, kLegatoEighths = 8, kStaccatoEighths = 6;

// One note or rest as the interrupt plays it.
struct Note {
  uint16_t divisor = 0;  // channel 2's count; 0 for a rest
  uint32_t soundTicks = 0;
  uint32_t silentTicks = 0;
};

struct Sound {
  // PLAY's settings.
  int octave = 4;
  int length = 4;
  int tempo = 120;
  int eighths = kNormalEighths;
  bool background = false;
  // What the interrupt plays: the note now, its ticks left, and the notes waiting.
  bool playing = false;
  Note current;
  std::deque<Note> queue;
};

Sound& TheSound() {
  static Sound sound;
  return sound;
}

void SpeakerOff() {
  machine::OutPort(machine::port::kSpeakerGate,
                   machine::InPort(machine::port::kSpeakerGate) & 0xFC);
}

// Channel 2 counting the divisor in square-wave mode, gated to the speaker.
void SpeakerOn(uint16_t divisor) {
  machine::OutPort(machine::port::kTimerCommand, 0xB6);
  machine::OutPort(machine::port::kTimer2, static_cast<uint8_t>(divisor & 0xFF));
  machine::OutPort(machine::port::kTimer2, static_cast<uint8_t>(divisor >> 8));
  machine::OutPort(machine::port::kSpeakerGate,
                   machine::InPort(machine::port::kSpeakerGate) | 0x03);
}

void SetChannel0(uint32_t count) {
  machine::OutPort(machine::port::kTimerCommand, 0x36);
  machine::OutPort(machine::port::kTimer0, static_cast<uint8_t>(count & 0xFF));
  machine::OutPort(machine::port::kTimer0, static_cast<uint8_t>(count >> 8 & 0xFF));
}

void StartNote(const Note& note) {
  Sound& sound = TheSound();
  sound.current = note;
  if (note.divisor != 0 && note.soundTicks > 0) {
    SpeakerOn(note.divisor);
  } else {
    SpeakerOff();
  }
}

void StopTimer() {
  machine::SetTimerRoutine(nullptr);
  SetChannel0(0);  // 65536: the BIOS's 18.2 Hz
}

// Channel 0's interrupt while music plays: one tick off the note now sounding; at the end of
// its sound the speaker goes quiet for its silent part, at its end the next note starts.
void MusicTick() {
  Sound& sound = TheSound();
  Note& note = sound.current;
  if (note.soundTicks > 0) {
    if (--note.soundTicks == 0 && note.silentTicks > 0) SpeakerOff();
  } else if (note.silentTicks > 0) {
    --note.silentTicks;
  }
  if (note.soundTicks > 0 || note.silentTicks > 0) return;
  if (sound.queue.empty()) {
    SpeakerOff();
    StopTimer();
    sound.playing = false;
    return;
  }
  StartNote(sound.queue.front());
  sound.queue.pop_front();
}

// The tone now sounding stops and the queue empties; PLAY's settings stay.
void StopMusic() {
  Sound& sound = TheSound();
  sound.playing = false;
  sound.current = Note{};
  sound.queue.clear();
  SpeakerOff();
  StopTimer();
}

// Interrupts until the note now playing has ended, and until all queued music has.
uint64_t TicksOfCurrentNote() {
  const Note& note = TheSound().current;
  return note.soundTicks + note.silentTicks;
}

uint64_t TicksOfAllMusic() {
  uint64_t ticks = TicksOfCurrentNote();
  for (const Note& note : TheSound().queue) ticks += note.soundTicks + note.silentTicks;
  return ticks;
}

// Lets machine time run for about that many interrupts (at least one); the interrupt plays on.
void WaitTicks(uint64_t ticks) {
  machine::WaitRequest request;
  const double micros =
      std::ceil(static_cast<double>(std::max<uint64_t>(ticks, 1)) * 1e6 / kMusicHertz);
  request.untilMicros = machine::NowMicros() + static_cast<uint64_t>(micros);
  machine::Wait(request);
}

// Plays the note at once when nothing plays, else queues it, waiting for room.
void Enqueue(const Note& note) {
  Sound& sound = TheSound();
  if (!sound.playing) {
    sound.playing = true;
    StartNote(note);
    SetChannel0(kMusicCount);
    machine::SetTimerRoutine(MusicTick);
    return;
  }
  while (sound.playing && sound.queue.size() >= kQueueNotes) WaitTicks(TicksOfCurrentNote());
  if (!sound.playing) {
    Enqueue(note);
    return;
  }
  sound.queue.push_back(note);
}

// In the foreground, the call returns when all its music has sounded.
void FinishInForeground() {
  Sound& sound = TheSound();
  if (sound.background) return;
  while (sound.playing) WaitTicks(TicksOfAllMusic());
}

uint32_t TicksOf(double seconds) {
  return static_cast<uint32_t>(std::lround(seconds * kMusicHertz));
}

uint16_t DivisorOf(double hertz) {
  return static_cast<uint16_t>(std::lround(machine::kTimerHertz / hertz));
}

// ----- The music string

struct MusicReader {
  std::string_view text;
  size_t at = 0;
  std::source_location where;
};

[[noreturn]] void IllegalMusic(const MusicReader& reader) {
  StopSound();
  FatalError("Illegal function call", reader.where);
}

// The next character after blanks, as a capital; 0 at the end.
char Peek(MusicReader& reader) {
  while (reader.at < reader.text.size() && reader.text[reader.at] == ' ') ++reader.at;
  if (reader.at == reader.text.size()) return 0;
  const char c = reader.text[reader.at];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char Next(MusicReader& reader) {
  const char c = Peek(reader);
  if (c != 0) ++reader.at;
  return c;
}

// A number, if one follows: its digits, held at a value past every range.
std::optional<int> ReadNumber(MusicReader& reader) {
  const char first = Peek(reader);
  if (first < '0' || first > '9') return std::nullopt;
  int value = 0;
  while (reader.at < reader.text.size() && reader.text[reader.at] >= '0' &&
         reader.text[reader.at] <= '9') {
    value = std::min(value * 10 + (reader.text[reader.at] - '0'), 100000);
    ++reader.at;
  }
  return value;
}

int RequireNumber(MusicReader& reader, int lowest, int highest) {
  const std::optional<int> value = ReadNumber(reader);
  if (!value || *value < lowest || *value > highest) IllegalMusic(reader);
  return *value;
}

// A note's length as 1/n, then its dots: seconds. Dots without end would make a note longer
// than any count holds; one longer than SOUND's longest tone is illegal.
double NoteSeconds(MusicReader& reader, int length) {
  double seconds = 4.0 / length * 60.0 / TheSound().tempo;
  while (Peek(reader) == '.') {
    ++reader.at;
    seconds *= 1.5;
    if (seconds > kLongestToneTicks / machine::kTicksPerSecond) IllegalMusic(reader);
  }
  return seconds;
}

void PlayNote(MusicReader& reader, int index, int length) {
  const Sound& sound = TheSound();
  const double seconds = NoteSeconds(reader, length);
  const uint32_t total = TicksOf(seconds);
  Note note;
  if (index >= 0) {
    note.divisor = DivisorOf(440.0 * std::pow(2.0, (index - 33) / 12.0));
    note.soundTicks = std::max<uint32_t>(1, TicksOf(seconds * sound.eighths / 8));
  }
  note.silentTicks = total > note.soundTicks ? total - note.soundTicks : 0;
  Enqueue(note);
}

// After a note letter: its sharp or flat, its length and its dots.
void PlayLetterNote(MusicReader& reader, char letter) {
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A to G
  Sound& sound = TheSound();
  int index = 12 * sound.octave + kSemitones[letter - 'A'];
  const char accidental = Peek(reader);
  if (accidental == '#' || accidental == '+' || accidental == '-') {
    ++reader.at;
    index += accidental == '-' ? -1 : 1;
  }
  if (index < 0 || index > 83) IllegalMusic(reader);
  int length = ReadNumber(reader).value_or(0);
  if (length < 0 || length > 64) IllegalMusic(reader);
  PlayNote(reader, index, length == 0 ? sound.length : length);
}

void ReadStyle(MusicReader& reader) {
  Sound& sound = TheSound();
  switch (Next(reader)) {
    case 'N':
      sound.eighths = kNormalEighths;
      break;
    case 'L':
      sound.eighths = kLegatoEighths;
      break;
    case 'S':
      sound.eighths = kStaccatoEighths;
      break;
    case 'F':
      sound.background = false;
      break;
    case 'B':
      sound.background = true;
      break;
    default:
      IllegalMusic(reader);
  }
}

void ReadCommand(MusicReader& reader, char command) {
  Sound& sound = TheSound();
  switch (command) {
    case 'N': {
      const int number = RequireNumber(reader, 0, 84);
      PlayNote(reader, number - 1, sound.length);  // N0: a rest
      break;
    }
    case 'O':
      sound.octave = RequireNumber(reader, kLowestOctave, kHighestOctave);
      break;
    case '>':
      sound.octave = std::min(sound.octave + 1, kHighestOctave);
      break;
    case '<':
      sound.octave = std::max(sound.octave - 1, kLowestOctave);
      break;
    case 'L':
      sound.length = RequireNumber(reader, 1, 64);
      break;
    case 'T':
      sound.tempo = RequireNumber(reader, 32, 255);
      break;
    case 'P':
      PlayNote(reader, -1, RequireNumber(reader, 1, 64));
      break;
    case 'M':
      ReadStyle(reader);
      break;
    default:
      if (command >= 'A' && command <= 'G') {
        PlayLetterNote(reader, command);
      } else {
        IllegalMusic(reader);
      }
  }
}

}  // namespace

void PlayMusic(std::string_view text, std::source_location where) {
  MusicReader reader{text, 0, where};
  while (const char command = Next(reader)) ReadCommand(reader, command);
  FinishInForeground();
}

void PlayTone(int32_t hertz, int32_t ticks, std::source_location where) {
  if (hertz < 37 || hertz > 32767 || ticks < 0 || ticks > kLongestToneTicks) {
    StopSound();
    FatalError("Illegal function call", where);
  }
  if (ticks == 0) {
    StopMusic();
    return;
  }
  Note note;
  note.divisor = DivisorOf(hertz);
  note.soundTicks = TicksOf(ticks / machine::kTicksPerSecond);
  Enqueue(note);
  FinishInForeground();
}

void Beep() {
  if (TheSound().queue.size() >= kQueueNotes) return;
  Note note;
  note.divisor = DivisorOf(800);
  note.soundTicks = TicksOf(0.125);
  Enqueue(note);
}

void StopSound() {
  StopMusic();
  TheSound() = Sound{};
}

}  // namespace host
